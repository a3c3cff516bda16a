#pragma once

#include "grid/changedcells.h"

// Told about every change of a GridStore, so a view can repaint without the
// store knowing anything about the view. Four kinds of change, as a view
// handles them: texts that changed in place, rows shown or hidden at the
// bottom, a column moved, and rows moved up or down under the view.
class GridObserver {
public:
    virtual ~GridObserver() = default;
    // Cells written: one write as it is made, or those of shown rows written
    // while a GridStore::Batch was open, once it closes.
    virtual void CellsChanged(const ChangedCells& cells) = 0;
    virtual void RowCountChanged(int oldCount, int newCount) = 0;
    virtual void ColumnMoved(int from, int to) = 0;
    // A row was put in at `row` (by 1) or the row there taken out (by -1):
    // the rows below moved by `by` and the row count went from oldCount to
    // newCount, in one step, so that a view can keep its current cell where
    // it stands instead of following first a new count, then new texts.
    virtual void RowsShifted(int row, int by, int oldCount, int newCount) = 0;
};
