#pragma once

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
};
