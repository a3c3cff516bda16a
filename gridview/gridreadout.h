#pragma once

#include "gridview/gridgeometry.h"

#include <QRect>
#include <QString>

#include <string_view>

class QLineEdit;
class QWidget;

// The grid view as its accessibility sees it. The accessible classes keep
// nothing of their own but a cache of cell objects: they read the view here
// whenever a client asks, and the view (StringGrid) answers. Reads only, but
// for one request: a client's edit of a cell's text, which the view takes
// down the same path as the user's typing.
//
// Assistive technology numbers the cells row by row from the header row.
class GridReadout {
public:
    static constexpr int ChildIndex(int col, int row) { return row * GridGeometry::ColCount + col; }

    virtual QWidget* Widget() const = 0;
    virtual int RowCount() const = 0;
    // The current cell; never in row 0.
    virtual int Col() const = 0;
    virtual int Row() const = 0;
    // The first position row in view.
    virtual int TopRow() const = 0;
    // Whether the grid or its editor holds the keyboard focus.
    virtual bool HasGridFocus() const = 0;
    // The part of cell (col, row) in view, in the widget's coordinates;
    // empty when it is out of view or hidden.
    virtual QRect CellRect(int col, int row) const = 0;
    // The column and row at x and y in the widget's coordinates, -1 outside
    // the cells; row 0 is the header row.
    virtual int ColumnAt(int x) const = 0;
    virtual int RowAt(int y) const = 0;
    // A cell's bytes, valid until its row changes.
    virtual std::string_view CellBytes(int col, int row) const = 0;
    // The cell editor while it is open over position cell (col, row), else
    // null: its text, caret and selection are the cell's.
    virtual QLineEdit* EditorOver(int col, int row) const = 0;

    // The stretch from `start` to `end` of a position cell's text replaced
    // by `text`, as if the user had selected it and pasted: the file's
    // separators are dropped and nothing is evaluated.
    virtual void EditCell(int col, int row, int start, int end, const QString& text) = 0;

protected:
    GridReadout() = default;
    ~GridReadout() = default;
    GridReadout(const GridReadout&) = default;
    GridReadout& operator=(const GridReadout&) = default;
};
