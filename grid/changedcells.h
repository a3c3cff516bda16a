#pragma once

#include <vector>

// The cells of a GridStore written in one step (a write, or all those made
// while a GridStore::Batch was open), as runs of rows that had the same
// columns written: a load or an evaluation of like rows is one run, however
// many rows it wrote.
class ChangedCells {
public:
    bool Empty() const { return runs_.empty(); }
    // The rows holding every written cell; FirstRow() > LastRow() when empty.
    int FirstRow() const { return firstRow_; }
    int LastRow() const { return lastRow_; }
    bool Contains(int col, int row) const;

    // The columns whose bit is set in `mask` (bit c for column c) of `row`.
    void Add(int row, unsigned mask);

private:
    struct Run {
        int first;
        int last;
        unsigned mask;
    };

    std::vector<Run> runs_;
    int firstRow_ = 1;
    int lastRow_ = 0;
};
