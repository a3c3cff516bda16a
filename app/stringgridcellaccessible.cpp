/*
 * Describes one grid cell to assistive technology. It holds just the grid and a fixed column and
 * row, and reads text, position and state from the grid at each request, so it has nothing to
 * refresh after an edit. Its grid or its row may go while a client still holds it, which is why
 * the functions that read the store or the geometry ask isValid() first. Parent and table are both
 * the grid's own interface.
 */
#include "app/stringgridcellaccessible.h"

#include "app/celltext.h"
#include "app/stringgrid.h"
#include "app/stringgridaccessible.h"
#include "grid/gridstore.h"

#include <QWidget>
#include <QWindow>

StringGridCellAccessible::StringGridCellAccessible(StringGrid* grid, int col, int row)
    : grid_(grid), col_(col), row_(row) {}

// The QPointer turns null when the grid is destroyed; the row is compared because the store can
// shrink below it.
bool StringGridCellAccessible::isValid() const { return grid_ && row_ < grid_->Store().RowCount(); }

// A cell is no QObject of its own, and StringGridAccessible::indexOfChild relies on the null to
// tell it from the editor.
QObject* StringGridCellAccessible::object() const { return nullptr; }

QWindow* StringGridCellAccessible::window() const { return grid_ ? grid_->window()->windowHandle() : nullptr; }

QAccessibleInterface* StringGridCellAccessible::childAt(int, int) const { return nullptr; }

QAccessibleInterface* StringGridCellAccessible::parent() const { return table(); }

QAccessibleInterface* StringGridCellAccessible::child(int) const { return nullptr; }

int StringGridCellAccessible::childCount() const { return 0; }

int StringGridCellAccessible::indexOfChild(const QAccessibleInterface*) const { return -1; }

QString StringGridCellAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name || !isValid()) return {};
    return DecodeCell(grid_->Store().Cell(col_, row_));
}

void StringGridCellAccessible::setText(QAccessible::Text, const QString&) {}

QRect StringGridCellAccessible::rect() const {
    if (!isValid()) return {};
    const QRect cell = grid_->CellRect(col_, row_);
    // Clients expect screen coordinates. An empty rectangle means the cell is not in view, and
    // state() reports it so.
    return cell.isEmpty() ? QRect() : QRect(grid_->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role StringGridCellAccessible::role() const {
    return IsHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State StringGridCellAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // A cell scrolled out of view stays valid and keeps its text; it is merely marked as not
    // visible.
    if (grid_->CellRect(col_, row_).isEmpty()) {
        state.invisible = true;
        state.offscreen = true;
    }
    // Headers leave here, so they are never offered as focusable, selectable or editable.
    if (IsHeader()) return state;
    state.focusable = true;
    state.selectable = true;
    state.editable = true;
    if (isSelected()) {
        state.selected = true;
        state.active = true;
        // The current cell stays selected when the focus is elsewhere, but is focused only while
        // the grid has it.
        state.focused = grid_->HasGridFocus();
    }
    return state;
}

void* StringGridCellAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast comes before the conversion to void* because the second base class lies at another
    // address within the object.
    if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

bool StringGridCellAccessible::isSelected() const {
    return isValid() && !IsHeader() && grid_->Col() == col_ && grid_->Row() == row_;
}

QList<QAccessibleInterface*> StringGridCellAccessible::columnHeaderCells() const {
    if (!isValid() || IsHeader()) return {};
    // The cast relies on the interface registered for a StringGrid being a StringGridAccessible,
    // whose Cell() takes grid rows, hence row 0 for the header.
    auto* grid = static_cast<StringGridAccessible*>(table());
    return {grid->Cell(col_, 0)};
}

QList<QAccessibleInterface*> StringGridCellAccessible::rowHeaderCells() const { return {}; }

int StringGridCellAccessible::columnIndex() const { return col_; }

// The header row stands above the table's rows; the first position row is row 0.
int StringGridCellAccessible::rowIndex() const { return IsHeader() ? 0 : row_ - 1; }

int StringGridCellAccessible::columnExtent() const { return 1; }

int StringGridCellAccessible::rowExtent() const { return 1; }

// Qt keeps one interface per object, so this yields the same pointer each time, and indexOfChild()
// can compare it with its own address.
QAccessibleInterface* StringGridCellAccessible::table() const {
    return grid_ ? QAccessible::queryAccessibleInterface(grid_.data()) : nullptr;
}
