/*
 * Turns a press, pointer moves and a release in the header row into a column resize or move.
 * ForPress picks the drag, the widget updates x as the pointer moves, and Release only reports an
 * Outcome for the widget to apply. Marker and Release share MoveTarget, so the bar appears only
 * where letting go would move the column.
 */
#include "gridview/headerdrag.h"

namespace {

// The column a move onto x would go to, -1 for none.
int MoveTarget(const GridGeometry& geometry, int col, int x) {
    const int target = geometry.ColumnAt(x);
    return target >= 0 && target != col ? target : -1;
}

}  // namespace

HeaderDrag HeaderDrag::ForPress(const GridGeometry& geometry, int x) {
    // Asked before ColumnAt, since a point near a right edge can also lie on a column and would
    // start a move.
    const int sizing = geometry.SizingColumnAt(x);
    if (sizing >= 0) return {Kind::Sizing, sizing, x, x};
    const int col = geometry.ColumnAt(x);
    if (col < 0) return {};
    return {Kind::Moving, col, x, x};
}

HeaderDrag::Outcome HeaderDrag::Release(const GridGeometry& geometry, int at) const {
    if (kind == Kind::Sizing) {
        // Only the pointer's travel counts: a 64 pixel column pressed at 100 and released at 130
        // becomes 94.
        const int width = geometry.widths[static_cast<std::size_t>(col)] + (at - startX);
        if (width > 1) return {Outcome::Kind::Width, col, width};
    } else if (kind == Kind::Moving) {
        const int target = MoveTarget(geometry, col, at);
        if (target >= 0) return {Outcome::Kind::Move, col, target};
    }
    return {};
}

QRect HeaderDrag::Marker(const GridGeometry& geometry) const {
    const QRect& view = geometry.view;
    if (kind == Kind::Sizing) return {x, view.top(), 1, view.height()};
    if (kind != Kind::Moving) return {};
    const int target = MoveTarget(geometry, col, x);
    if (target < 0) return {};
    // The edge on the far side of the target: where the column would land.
    const int left = geometry.ColLeft(target);
    // Moving right, the columns passed shift left, so the column lands after the target; moving
    // left, it lands before it.
    const int edge =
        target > col ? left + geometry.widths[static_cast<std::size_t>(target)] : left - GridGeometry::GridLine;
    return {edge - 1, view.top(), 3, view.height()};
}
