#pragma once

#include "grid/gridstore.h"

#include <QRect>

#include <array>

// Where the position grid's cells are on screen, for a given view: the area
// inside the frame, the column widths, the row count and the first row and
// column in view. x and y are in the grid's coordinates.
//
// Row 0 is the fixed header row at the top of the view; below it the rows
// from topRow on, each RowHeight pixels and a grid line. Columns run from
// leftCol on, each its width and a grid line. The view scrolls by whole rows
// and columns only, so every answer costs at most a walk over the columns,
// never over the rows.
struct GridGeometry {
    static constexpr int RowHeight = 24;
    static constexpr int GridLine = 1;
    static constexpr int Pitch = RowHeight + GridLine;
    // Cell texts stand this far in from the cell's left and top edges, drawn
    // or in the editor; assistive technology finds their characters there.
    static constexpr int TextInset = 2;
    static constexpr int ColCount = GridStore::ColCount;
    using Widths = std::array<int, ColCount>;

    // A run of rows, empty when last < first.
    struct Rows {
        int first = 0;
        int last = -1;

        bool IsEmpty() const { return last < first; }
    };

    QRect view;
    Widths widths{};
    int rowCount = 1;
    int topRow = 1;
    int leftCol = 0;

    // The top of the first position row in view, just below the header row.
    int DataTop() const;
    // Left edges; columns left of leftCol lie to the left of the view.
    int ColLeft(int col) const;
    int RowTop(int row) const;

    // The part of cell (col, row) in view, without its grid lines: the header
    // row in its band at the top, the others below it. Empty when the cell is
    // out of view or does not exist.
    QRect CellRect(int col, int row) const;

    // The column and row at x and y, -1 outside the cells; row 0 is the
    // header row.
    int ColumnAt(int x) const;
    int RowAt(int y) const;
    bool InHeader(int y) const;
    // The column whose right edge x is on, within 3 pixels left of it to 4
    // right of it; -1 if none.
    int SizingColumnAt(int x) const;

    // Rows and columns in view with their right and bottom edges, grid
    // lines aside; what a page or a view of columns is counted in.
    int FullyVisibleRows() const;
    int FullyVisibleCols() const;
    bool ColFullyVisible(int col) const;
    // The last top row that still fills the view, where there are enough rows.
    int MaxTopRow() const;

    // The rows of first..last that can show: the fully visible ones and the
    // one cut off below them.
    Rows RowsInView(int first, int last) const;

    // Scrolls the least, by whole rows and columns, that shows cell (col, row)
    // fully, or as much of it as fits from its top and left.
    void ScrollIntoView(int col, int row);
};
