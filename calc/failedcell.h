#pragma once

// Where in the grid an evaluation stood when it failed: the cell whose text
// it was reading, or the cell whose result it was working out.
struct FailedCell {
    enum class Cause {
        NotANumber,  // the cell's text does not convert
        NotAPrice,   // a fraction in the cell's price text does not work out
        Result,      // the result for the cell can't be had (division by zero, out of range)
    };

    // The commission box, which is no cell of the grid.
    static constexpr int Commission = -1;

    int col = Commission;
    int row = 0;
    Cause cause = Cause::NotANumber;

    friend bool operator==(const FailedCell&, const FailedCell&) = default;
};
