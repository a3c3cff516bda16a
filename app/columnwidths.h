#pragma once

// The share of the grid's width each column gets: column 0 takes 23 units and
// each of the seven others 11, a unit being a whole hundredth of the width.
// The remainder (width mod 100) is left over; below 100 pixels every column
// is 0 wide.
struct ColumnWidths {
    int first = 0;
    int other = 0;

    static ColumnWidths ForGridWidth(int width);

    friend bool operator==(const ColumnWidths&, const ColumnWidths&) = default;
};
