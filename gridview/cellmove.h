#pragma once

#include "gridview/gridgeometry.h"

#include <Qt>

// What a navigation key or a notch of the wheel does to the current cell
// (col, row) in the view that geometry describes: the cell it lands on and
// the first row and column in view afterwards. Every outcome holds the cell
// and the view as they are after it, changed or not.
struct CellMove {
    enum class Kind {
        Ignored,  // not a key of the grid's
        Stay,     // taken, and nothing changes
        Scroll,   // only the view moves, to topRow
        Move,     // the current cell goes to (col, row), the view to (topRow, leftCol)
    };

    Kind kind = Kind::Ignored;
    int col = 0;
    int row = 1;
    int topRow = 1;
    int leftCol = 0;
    // Shift: the selected range stretches from where it began to the new cell.
    bool extend = false;

    static CellMove ForKey(const GridGeometry& geometry, int col, int row, int key, Qt::KeyboardModifiers modifiers);
    // step: -1 for a notch up, 1 for a notch down.
    static CellMove ForWheelNotch(const GridGeometry& geometry, int col, int row, int step);

    friend bool operator==(const CellMove&, const CellMove&) = default;
};
