/*
 * Turns each call of the observer into one line of text in calls, in the order heard, so that a
 * test can compare a whole course of events with a list of strings. Counts and cell texts are read
 * from the store during the call and so show what a view would find at that moment.
 */
#pragma once

#include "grid/changedcells.h"
#include "grid/gridobserver.h"
#include "grid/gridstore.h"

#include <string>
#include <vector>

namespace testing_grid {

// Everything the observer hears, a batch's cells listed row by row.
class Recorder : public GridObserver {
public:
    explicit Recorder(const GridStore& store) : store_(store) {}
    // The count in brackets shows whether the store already has its new size when it tells of it.
    void RowCountChanged(int oldCount, int newCount) override {
        calls.push_back("count " + std::to_string(oldCount) + "->" + std::to_string(newCount) + " (store " +
                        std::to_string(store_.RowCount()) + ")");
    }
    void ColumnMoved(int from, int to) override {
        calls.push_back("move " + std::to_string(from) + "->" + std::to_string(to));
    }
    void CellsChanged(const ChangedCells& cells) override {
        std::string call = "changed ";
        call += std::to_string(cells.FirstRow());
        call += '-';
        call += std::to_string(cells.LastRow());
        call += ':';
        // Looks from row 0 to one row past the last, not just within the range told, so a cell
        // wrongly outside it is listed too. Cells 0,1 and 3,2 give "changed 1-2: 0,1=a 3,2=b".
        for (int row = 0; row <= cells.LastRow() + 1; ++row)
            for (int col = 0; col < GridStore::ColCount; ++col)
                if (cells.Contains(col, row)) {
                    call += ' ';
                    call += Cell(col, row);
                }
        calls.push_back(call);
    }
    void RowsShifted(int row, int by, int oldCount, int newCount) override {
        // A minus comes with the number itself, so only a plus has to be added: "shift 3 +1 5->6
        // (store 6)".
        calls.push_back("shift " + std::to_string(row) + (by > 0 ? " +" : " ") + std::to_string(by) + " " +
                        std::to_string(oldCount) + "->" + std::to_string(newCount) + " (store " +
                        std::to_string(store_.RowCount()) + ")");
    }

    std::vector<std::string> calls;

private:
    std::string Cell(int col, int row) const {
        return std::to_string(col) + "," + std::to_string(row) + "=" + std::string(store_.Cell(col, row));
    }

    const GridStore& store_;
};

}  // namespace testing_grid
