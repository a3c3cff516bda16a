#pragma once

#include "gridview/gridgeometry.h"

#include <QRect>

// A drag begun with a press in the header row, in the view that geometry
// describes: sizing the column whose right edge was pressed, or moving the
// pressed column to where the pointer lets go. x is in the grid's
// coordinates; the drag only ever reads the view, the widget does the rest.
struct HeaderDrag {
    enum class Kind {
        None,    // no drag: the press was beside the columns, or none began
        Sizing,  // col's width follows the pointer from startX
        Moving,  // col goes to the column under the pointer
    };

    // What letting go at a point does.
    struct Outcome {
        enum class Kind { Nothing, Width, Move };
        Kind kind = Kind::Nothing;
        int col = -1;
        // Width: col's new width; Move: the index col goes to.
        int value = 0;

        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    Kind kind = Kind::None;
    int col = -1;
    int startX = 0;
    // Where the pointer is now.
    int x = 0;

    // The drag a press at x in the header row begins: near a right edge it
    // sizes that column, elsewhere on a column it moves it.
    static HeaderDrag ForPress(const GridGeometry& geometry, int x);

    bool Active() const { return kind != Kind::None; }

    // Letting go at x: a width of 1 pixel or less is refused, as is a move
    // onto the column itself or beside the columns.
    Outcome Release(const GridGeometry& geometry, int x) const;

    // Where the drag shows while the pointer is at x: a line at the pointer
    // for sizing, a bar on the far edge of the target column for a move; an
    // empty rect when there is nothing to show.
    QRect Marker(const GridGeometry& geometry) const;

    friend bool operator==(const HeaderDrag&, const HeaderDrag&) = default;
};
