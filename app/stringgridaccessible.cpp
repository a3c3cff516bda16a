/*
 * Presents the grid to assistive technology as a table whose children are the cells, numbered row
 * by row from the header row, with the open editor as one more child at the end. Cell() makes a
 * cell's interface when it is first asked for and keeps its id in cells_, which the destructor and
 * modelChange() clear. The child functions count the header as row 0, while the table functions
 * count from the first position row, so the two differ by one.
 */
#include "app/stringgridaccessible.h"

#include "app/celltext.h"
#include "app/stringgrid.h"
#include "app/stringgridcellaccessible.h"
#include "grid/gridstore.h"

#include <QLineEdit>

namespace {

constexpr int Columns = GridStore::ColCount;

}  // namespace

StringGridAccessible::StringGridAccessible(StringGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

StringGridAccessible::~StringGridAccessible() {
    // Registered interfaces belong to Qt's accessibility cache, so they are deleted there by id
    // and not with delete.
    for (const auto& [index, id] : cells_) QAccessible::deleteAccessibleInterface(id);
}

// With 8 columns, column 2 of row 3 has index 3 * 8 + 2 = 26; child() reverses it with 26 % 8 = 2
// and 26 / 8 = 3.
int StringGridAccessible::ChildIndex(int col, int row) { return row * Columns + col; }

StringGrid* StringGridAccessible::Grid() const { return static_cast<StringGrid*>(widget()); }

int StringGridAccessible::childCount() const {
    return Grid()->Store().RowCount() * Columns + (Grid()->IsEditorOpen() ? 1 : 0);
}

QAccessibleInterface* StringGridAccessible::child(int index) const {
    const int cells = Grid()->Store().RowCount() * Columns;
    if (index >= 0 && index < cells) return Cell(index % Columns, index / Columns);
    // The editor's index is the number of cells, so it moves whenever rows are added or removed.
    if (index == cells && Grid()->IsEditorOpen()) return QAccessible::queryAccessibleInterface(Grid()->Editor());
    return nullptr;
}

int StringGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    // The editor is recognised by its QObject. Cells return null from object(), so they pass on to
    // the checks below.
    if (child->object() && child->object() == Grid()->Editor())
        return Grid()->IsEditorOpen() ? Grid()->Store().RowCount() * Columns : -1;
    if (child->role() != QAccessible::Cell && child->role() != QAccessible::ColumnHeader) return -1;
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    // A cell of some other table has a matching role too; only the table it names tells it apart.
    if (!cell || cell->table() != this) return -1;
    // rowIndex() gives 0 for a header and for the first position row alike, so the role has to
    // decide. Position rows get back the one that rowIndex() took off.
    const int row = child->role() == QAccessible::ColumnHeader ? 0 : cell->rowIndex() + 1;
    return ChildIndex(cell->columnIndex(), row);
}

QAccessibleInterface* StringGridAccessible::childAt(int x, int y) const {
    const QPoint pos = Grid()->mapFromGlobal(QPoint(x, y));
    // The editor is tested first because it lies over the grid, where the position would otherwise
    // find the cell beneath it.
    if (Grid()->IsEditorOpen() && Grid()->Editor()->geometry().contains(pos))
        return QAccessible::queryAccessibleInterface(Grid()->Editor());
    const int col = Grid()->ColumnAt(pos.x());
    const int row = Grid()->RowAt(pos.y());
    return col >= 0 && row >= 0 ? Cell(col, row) : nullptr;
}

QAccessibleInterface* StringGridAccessible::focusChild() const {
    // While the user types, the focus is reported on the editor and not on the current cell.
    if (Grid()->Editor()->hasFocus()) return QAccessible::queryAccessibleInterface(Grid()->Editor());
    return Grid()->HasGridFocus() ? Cell(Grid()->Col(), Grid()->Row()) : nullptr;
}

void* StringGridAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Takes grid coordinates, where row 0 is the header, and gives null outside the grid. Repeated
// calls for a cell return the same interface until modelChange() drops it.
QAccessibleInterface* StringGridAccessible::Cell(int col, int row) const {
    if (col < 0 || col >= Columns || row < 0 || row >= Grid()->Store().RowCount()) return nullptr;
    const int index = ChildIndex(col, row);
    const auto known = cells_.find(index);
    if (known != cells_.end()) return QAccessible::accessibleInterface(known->second);
    auto* cell = new StringGridCellAccessible(Grid(), col, row);
    // Registering hands the new cell over to Qt's cache; the id kept here is what finds and
    // deletes it later.
    cells_.emplace(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface* StringGridAccessible::caption() const { return nullptr; }

QAccessibleInterface* StringGridAccessible::summary() const { return nullptr; }

QAccessibleInterface* StringGridAccessible::cellAt(int row, int column) const { return Cell(column, row + 1); }

// Only the current cell counts as selected: the range Shift draws is read by
// nothing.
int StringGridAccessible::selectedCellCount() const { return rowCount() > 0 ? 1 : 0; }

QList<QAccessibleInterface*> StringGridAccessible::selectedCells() const {
    // With the header alone there is no position row that could hold a current cell.
    if (rowCount() == 0) return {};
    return {Cell(Grid()->Col(), Grid()->Row())};
}

QString StringGridAccessible::columnDescription(int column) const {
    if (column < 0 || column >= Columns) return {};
    return DecodeCell(Grid()->Store().Cell(column, 0));
}

QString StringGridAccessible::rowDescription(int) const { return {}; }

int StringGridAccessible::selectedColumnCount() const { return 0; }

int StringGridAccessible::selectedRowCount() const { return 0; }

int StringGridAccessible::columnCount() const { return Columns; }

// The header row is not counted: a store of 5 rows makes a table of 4.
int StringGridAccessible::rowCount() const { return Grid()->Store().RowCount() - 1; }

QList<int> StringGridAccessible::selectedColumns() const { return {}; }

QList<int> StringGridAccessible::selectedRows() const { return {}; }

bool StringGridAccessible::isColumnSelected(int) const { return false; }

bool StringGridAccessible::isRowSelected(int) const { return false; }

bool StringGridAccessible::selectRow(int) { return false; }

bool StringGridAccessible::selectColumn(int) { return false; }

bool StringGridAccessible::unselectRow(int) { return false; }

bool StringGridAccessible::unselectColumn(int) { return false; }

void StringGridAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    // Other changes need no work here, since cells read their text from the store when asked and
    // new ones are made on demand.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::RowsRemoved) return;
    // Cells of rows gone from view are dropped; asked for again, they are made anew.
    const int firstGone = ChildIndex(0, Grid()->Store().RowCount());
    // The store must already have shrunk when the event arrives. With 8 columns and 5 rows left,
    // the entries from index 40 on go.
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (it->first >= firstGone) {
            QAccessible::deleteAccessibleInterface(it->second);
            // erase() returns the next entry, so the loop steps forward itself only when it keeps
            // one.
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
}
