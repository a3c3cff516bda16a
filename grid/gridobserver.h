#pragma once

#include "grid/changedcells.h"

// Told about every change of a GridStore, so a view can repaint without the
// store knowing anything about the view.
class GridObserver {
public:
    virtual ~GridObserver() = default;
    virtual void CellChanged(int col, int row) = 0;
    // Several cells of rows first..last changed at once (a load writes whole rows).
    virtual void RowsChanged(int first, int last) = 0;
    virtual void RowCountChanged(int oldCount, int newCount) = 0;
    virtual void ColumnMoved(int from, int to) = 0;
    // A row was put in at `row`, or taken out there, and the rows below moved
    // by one; the row count went from oldCount to newCount. By default, as a
    // new count and new texts from `row` down.
    virtual void RowInserted(int row, int oldCount, int newCount) { RowsShifted(row, oldCount, newCount); }
    virtual void RowDeleted(int row, int oldCount, int newCount) { RowsShifted(row, oldCount, newCount); }
    // The cells of shown rows written while a GridStore::Batch was open, told
    // once when it closes instead of cell by cell. By default, as rows.
    virtual void CellsChanged(const ChangedCells& cells) { RowsChanged(cells.FirstRow(), cells.LastRow()); }

private:
    void RowsShifted(int row, int oldCount, int newCount) {
        if (oldCount != newCount) RowCountChanged(oldCount, newCount);
        if (row < newCount) RowsChanged(row, newCount - 1);
    }
};
