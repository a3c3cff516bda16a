#pragma once

#include <cstdint>

// What a step of a GridStore's history was, for a menu to name it ("Undo
// typing in Buy, row 3"): its kind and, where it has one, its cell, row or
// column (-1 where not).
enum class StepKind : std::uint8_t {
    Typing,     // the typing in one cell: col, row
    Edit,       // one write made outside any step: the first cell it changed
    InsertRow,  // row
    DeleteRow,  // row
    Evaluation,
    Reload,
    ColumnMove,  // col: where the moved column stands
    Other,
};

struct StepDescription {
    StepKind kind = StepKind::Other;
    int col = -1;
    int row = -1;

    friend bool operator==(const StepDescription&, const StepDescription&) = default;
};
