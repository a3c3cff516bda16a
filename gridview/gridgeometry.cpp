/*
 * Works out cell rectangles, hit tests and scrolling from the view, the column widths and the
 * first row and column shown. ColLeft and RowTop give positions without clipping, and CellRect
 * cuts them to the visible band. ColumnAt and RowAt go the other way and count a grid line as part
 * of the cell before it. QRect's right() and bottom() are the last pixels inside, hence the + 1
 * where an edge is compared.
 */
#include "gridview/gridgeometry.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The sizing zone around a column's right edge.
constexpr int SizeZoneLeft = 3;
constexpr int SizeZoneRight = 4;

}  // namespace

int GridGeometry::DataTop() const { return view.top() + Pitch; }

int GridGeometry::ColLeft(int col) const {
    int x = view.left();
    for (int c = leftCol; c < col; ++c) x += widths[c] + GridLine;
    for (int c = col; c < leftCol; ++c) x -= widths[c] + GridLine;
    return x;
}

int GridGeometry::RowTop(int row) const {
    if (row == 0) return view.top();
    return DataTop() + (row - topRow) * Pitch;
}

QRect GridGeometry::CellRect(int col, int row) const {
    if (col < 0 || col >= ColCount || row < 0 || row >= rowCount) return {};
    const QRect cell(ColLeft(col), RowTop(row), widths[col], RowHeight);
    QRect band = view;
    if (row == 0) {
        band.setHeight(std::min(view.height(), Pitch));
    } else {
        // Rows scrolled above topRow would lie over the header row; the band cuts them away.
        band.setTop(DataTop());
    }
    return cell & band;
}

int GridGeometry::ColumnAt(int x) const {
    if (x < view.left() || x > view.right()) return -1;
    int left = view.left();
    for (int c = leftCol; c < ColCount; ++c) {
        // A column of width 0 still answers for the one pixel of its grid line.
        left += widths[c] + GridLine;
        if (x < left) return c;
    }
    return -1;
}

int GridGeometry::RowAt(int y) const {
    if (y < view.top() || y > view.bottom()) return -1;
    if (y < DataTop()) return 0;
    const int row = topRow + (y - DataTop()) / Pitch;
    return row < rowCount ? row : -1;
}

bool GridGeometry::InHeader(int y) const { return y >= view.top() && y <= view.bottom() && y < DataTop(); }

int GridGeometry::SizingColumnAt(int x) const {
    // Narrow columns have overlapping zones: the nearest edge wins, and of
    // equal ones the rightmost, so a column shrunk to nothing can be pulled
    // out again.
    int best = -1;
    int bestDistance = 0;
    int edge = view.left();
    for (int c = leftCol; c < ColCount; ++c) {
        edge += widths[c];
        if (x >= edge - SizeZoneLeft && x <= edge + SizeZoneRight) {
            const int distance = std::abs(x - edge);
            // Edges at 50 and 52 are equally far from x = 51; the <= gives it to the later column.
            if (best < 0 || distance <= bestDistance) {
                best = c;
                bestDistance = distance;
            }
        }
        edge += GridLine;
    }
    return best;
}

int GridGeometry::FullyVisibleRows() const {
    const int room = view.bottom() + 1 - DataTop();
    // The last row needs no grid line below it: 49 pixels hold two rows, 48 only one.
    return std::max(0, (room + GridLine) / Pitch);
}

bool GridGeometry::ColFullyVisible(int col) const {
    return col >= leftCol && ColLeft(col) + widths[col] <= view.right() + 1;
}

int GridGeometry::FullyVisibleCols() const {
    int count = 0;
    for (int c = leftCol; c < ColCount && ColFullyVisible(c); ++c) ++count;
    return count;
}

// rowCount includes the header: with 11 rows and 4 fully visible, the last top row is 7, showing 7
// to 10.
int GridGeometry::MaxTopRow() const { return std::max(1, rowCount - std::max(1, FullyVisibleRows())); }

GridGeometry::Rows GridGeometry::RowsInView(int first, int last) const {
    return {std::max(first, topRow), std::min({last, rowCount - 1, topRow + FullyVisibleRows()})};
}

void GridGeometry::ScrollIntoView(int col, int row) {
    const int rows = FullyVisibleRows();
    // With no full row in view, the other branch would set topRow to row + 1, past the row asked
    // for.
    if (row < topRow || rows == 0) {
        topRow = row;
    } else if (row > topRow + rows - 1) {
        topRow = row - rows + 1;
    }
    // Stopping at `col` itself leaves a column wider than the view showing from its left edge.
    if (col < leftCol) leftCol = col;
    while (leftCol < col && !ColFullyVisible(col)) ++leftCol;
}
