/*
 * Presents the grid to accessibility clients as a Qt table whose cell objects are created on
 * demand. Two numberings meet here: grid rows and child indexes count the header as row 0, while
 * the table calls start at the row below it and shift by one. Calls that hand out a cell end in
 * Cell(), which checks the position and looks in cells_ before making and registering a new
 * object. The destructor and modelChange() delete what was registered there. Row counts, texts and
 * the current cell are read from the view on each call.
 */
#include "gridview/stringgridaccessible.h"

#include "gridview/celltext.h"
#include "gridview/gridreadout.h"
#include "gridview/stringgridcellaccessible.h"

#include <QWidget>

namespace {

constexpr int Columns = GridGeometry::ColCount;

int ChildIndex(int col, int row) { return GridReadout::ChildIndex(col, row); }

}  // namespace

StringGridAccessible::StringGridAccessible(QWidget* widget, GridReadout& view)
    : QAccessibleWidget(widget, QAccessible::Table), view_(view) {}

StringGridAccessible::~StringGridAccessible() {
    // The map holds only ids, so dropping it would leave the cell objects registered; Qt deletes
    // each one by its id.
    for (const auto& [index, id] : cells_) QAccessible::deleteAccessibleInterface(id);
}

// ---- the tree ----

int StringGridAccessible::childCount() const { return view_.RowCount() * Columns; }

QAccessibleInterface* StringGridAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    // With 8 columns, index 19 is column 3 of grid row 2, as 2 * 8 + 3 = 19. This must stay the
    // inverse of ChildIndex().
    return Cell(index % Columns, index / Columns);
}

int StringGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    // The interface may belong to some other object, so its role, cell interface and owning table
    // are checked before its position is used.
    if (child->role() != QAccessible::Cell && child->role() != QAccessible::ColumnHeader) return -1;
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (!cell || cell->table() != this) return -1;
    // A header and the first row below it both report rowIndex() 0; the role tells them apart,
    // giving grid row 0 or 1.
    const int row = child->role() == QAccessible::ColumnHeader ? 0 : cell->rowIndex() + 1;
    return ChildIndex(cell->columnIndex(), row);
}

QAccessibleInterface* StringGridAccessible::childAt(int x, int y) const {
    // Clients ask in screen coordinates, while the view looks up columns and rows in the widget's
    // own.
    const QPoint pos = widget()->mapFromGlobal(QPoint(x, y));
    const int col = view_.ColumnAt(pos.x());
    const int row = view_.RowAt(pos.y());
    return col >= 0 && row >= 0 ? Cell(col, row) : nullptr;
}

QAccessibleInterface* StringGridAccessible::focusChild() const {
    if (!view_.HasGridFocus() || rowCount() < 1) return nullptr;
    return Cell(view_.Col(), view_.Row());
}

void* StringGridAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast picks the table base's part of the object; a plain this would give the wrong
    // address through void*.
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* StringGridAccessible::Cell(int col, int row) const {
    if (col < 0 || col >= Columns || row < 0 || row >= view_.RowCount()) return nullptr;
    const int index = ChildIndex(col, row);
    const auto known = cells_.find(index);
    if (known != cells_.end()) return QAccessible::accessibleInterface(known->second);
    auto* cell = new StringGridCellAccessible(widget(), view_, col, row);
    // Registering makes Qt the keeper of the object until its id is deleted, and the stored id
    // makes later calls return this same cell.
    cells_.emplace(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

// ---- the table ----

QAccessibleInterface* StringGridAccessible::caption() const { return nullptr; }

QAccessibleInterface* StringGridAccessible::summary() const { return nullptr; }

// The arguments swap order and the row skips the header: cellAt(0, 3) is Cell(3, 1), child 11 with
// 8 columns.
QAccessibleInterface* StringGridAccessible::cellAt(int row, int column) const { return Cell(column, row + 1); }

// Only the current cell counts as selected: the range Shift draws is read by
// nothing.
int StringGridAccessible::selectedCellCount() const { return rowCount() > 0 ? 1 : 0; }

QList<QAccessibleInterface*> StringGridAccessible::selectedCells() const {
    if (rowCount() == 0) return {};
    // The view's position already counts the header row, so nothing is added here.
    return {Cell(view_.Col(), view_.Row())};
}

// The header as it reads: without the blanks that set it off on screen.
QString StringGridAccessible::columnDescription(int column) const {
    if (column < 0 || column >= Columns) return {};
    return DecodeCell(view_.CellBytes(column, 0)).trimmed();
}

QString StringGridAccessible::rowDescription(int) const { return {}; }

int StringGridAccessible::selectedColumnCount() const { return 0; }

int StringGridAccessible::selectedRowCount() const { return 0; }

int StringGridAccessible::columnCount() const { return Columns; }

int StringGridAccessible::rowCount() const { return view_.RowCount() - 1; }

QList<int> StringGridAccessible::selectedColumns() const { return {}; }

QList<int> StringGridAccessible::selectedRows() const { return {}; }

bool StringGridAccessible::isColumnSelected(int) const { return false; }

bool StringGridAccessible::isRowSelected(int) const { return false; }

// A client never moves the current cell: that would evaluate the rows, which
// only the user's own presses and keys do.
bool StringGridAccessible::selectRow(int) { return false; }

bool StringGridAccessible::selectColumn(int) { return false; }

bool StringGridAccessible::unselectRow(int) { return false; }

bool StringGridAccessible::unselectColumn(int) { return false; }

// The view must report its new row count before this event arrives, as the cut is taken from it:
// with 5 rows left and 8 columns, indexes from 40 on go. Other changes need no work, since a cell
// holds only its place.
void StringGridAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::RowsRemoved) return;
    // Cells of rows gone from view are dropped; asked for again, they are made anew.
    const int firstGone = ChildIndex(0, view_.RowCount());
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (it->first >= firstGone) {
            QAccessible::deleteAccessibleInterface(it->second);
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
}
