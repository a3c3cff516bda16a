#include "grid/changedcells.h"

#include <algorithm>

bool ChangedCells::Contains(int col, int row) const {
    if (row < firstRow_ || row > lastRow_) return false;
    const unsigned bit = 1u << col;
    // Rows may come back in any order, so every run is asked.
    return std::any_of(runs_.begin(), runs_.end(),
                       [row, bit](const Run& run) { return row >= run.first && row <= run.last && (run.mask & bit); });
}

void ChangedCells::Add(int row, unsigned mask) {
    if (!mask) return;
    if (runs_.empty()) {
        firstRow_ = lastRow_ = row;
        runs_.push_back({row, row, mask});
        return;
    }
    firstRow_ = std::min(firstRow_, row);
    lastRow_ = std::max(lastRow_, row);
    Run& back = runs_.back();
    if (back.last == row) {
        if ((back.mask | mask) == back.mask) return;
        if (back.first == back.last) {
            back.mask |= mask;
            // A row written cell by cell joins the run before it once it has
            // the same columns.
            if (runs_.size() >= 2) {
                Run& before = runs_[runs_.size() - 2];
                if (before.last + 1 == row && before.mask == back.mask) {
                    before.last = row;
                    runs_.pop_back();
                }
            }
            return;
        }
        const unsigned widened = back.mask | mask;
        --back.last;
        runs_.push_back({row, row, widened});
        return;
    }
    if (back.last + 1 == row && back.mask == mask) {
        back.last = row;
        return;
    }
    runs_.push_back({row, row, mask});
}
