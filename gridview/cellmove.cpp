#include "gridview/cellmove.h"

#include <algorithm>

namespace {

CellMove Staying(const GridGeometry& geometry, int col, int row) {
    return {CellMove::Kind::Stay, col, row, geometry.topRow, geometry.leftCol};
}

// To (toCol, toRow) clamped to the position cells, the view first scrolled
// by `scroll` rows, then as little as keeps the new cell in sight.
CellMove Towards(const GridGeometry& geometry, int col, int row, int toCol, int toRow, int scroll, bool extend) {
    const int last = geometry.rowCount - 1;
    if (last < 1) return Staying(geometry, col, row);
    toCol = std::clamp(toCol, 0, GridGeometry::ColCount - 1);
    toRow = std::clamp(toRow, 1, last);
    if (toCol == col && toRow == row) return Staying(geometry, col, row);
    GridGeometry after = geometry;
    if (scroll) after.topRow = std::clamp(after.topRow + scroll, 1, geometry.MaxTopRow());
    after.ScrollIntoView(toCol, toRow);
    return {CellMove::Kind::Move, toCol, toRow, after.topRow, after.leftCol, extend};
}

}  // namespace

CellMove CellMove::ForKey(const GridGeometry& geometry, int col, int row, int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int step = key == Qt::Key_Up ? -1 : 1;
            if (!ctrl) return Towards(geometry, col, row, col, row + step, 0, shift);
            // The view alone moves, and may leave the current cell out of it.
            const int top = std::clamp(geometry.topRow + step, 1, geometry.MaxTopRow());
            if (top == geometry.topRow) return Staying(geometry, col, row);
            return {Kind::Scroll, col, row, top, geometry.leftCol};
        }
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            const int rows = geometry.FullyVisibleRows();
            const bool down = key == Qt::Key_PageDown;
            if (ctrl) {
                const int toRow = down ? geometry.topRow + std::max(1, rows) - 1 : geometry.topRow;
                return Towards(geometry, col, row, col, toRow, 0, shift);
            }
            // A page is the fully visible rows less one: the row at its edge stays in sight.
            const int scroll = (down ? 1 : -1) * std::max(1, rows - 1);
            return Towards(geometry, col, row, col, row + scroll, scroll, shift);
        }
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const int step = ctrl ? std::max(1, geometry.FullyVisibleCols() - 1) : 1;
            return Towards(geometry, col, row, key == Qt::Key_Left ? col - step : col + step, row, 0, shift);
        }
        case Qt::Key_Home:
            return Towards(geometry, col, row, 0, ctrl ? 1 : row, 0, shift);
        case Qt::Key_End: {
            const int toRow = ctrl ? geometry.rowCount - 1 : row;
            return Towards(geometry, col, row, GridGeometry::ColCount - 1, toRow, 0, shift);
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Taken here, so that they go no further up to the window.
            return Staying(geometry, col, row);
        default:
            return {Kind::Ignored, col, row, geometry.topRow, geometry.leftCol};
    }
}

CellMove CellMove::ForWheelNotch(const GridGeometry& geometry, int col, int row, int step) {
    return Towards(geometry, col, row, col, row + step, 0, false);
}
