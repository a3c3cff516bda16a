#pragma once

#include "grid/changedcells.h"

class GridStore;

// Told about every change of a GridStore, so a view can repaint without the
// store knowing anything about the view. Four kinds of change, as a view
// handles them: texts that changed in place, rows shown or hidden at the
// bottom, a column moved, and rows moved up or down under the view.
//
// The link to the store is safe whichever ends first: an observer leaves its
// store when it ends, and a store that ends first lets go of its observer
// and says so (StoreEnded), so a window may own its store and its view in
// any order.
class GridObserver {
public:
    GridObserver() = default;
    GridObserver(const GridObserver&) = delete;
    GridObserver& operator=(const GridObserver&) = delete;
    virtual ~GridObserver();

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
    // The store heard ends before this observer; nothing is told any more.
    virtual void StoreEnded() {}

private:
    friend class GridStore;
    // The store this observer hears, kept by GridStore::SetObserver.
    GridStore* heard_ = nullptr;
};
