// GridStore under a random sequence of edits against a plain model: cell and
// row writes of every length around the one- and two-byte length prefixes,
// writes of a text taken from the store itself (the same row included),
// row counts and column moves; rows written whole and cell by cell, with texts
// from the row itself. Every text must read back as the model says,
// and the observer must hear of every change.

#include "fuzzcheck.h"

#include "grid/gridobserver.h"
#include "grid/gridstore.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzzcheck::Escaped;
using Row = std::array<std::string, GridStore::ColCount>;

// Rows the steps may address, whatever the row count is at the time. Cells at or past the current
// count are written and read back too.
constexpr int Rows = 48;

// Each callback overwrites last, so a step compares its final notification as one string and needs
// no separate fields for the kind of change.
struct Heard : GridObserver {
    std::string last;
    // "cells 2:10" for columns 1 and 3 of row 2 (the bits of the columns).
    void CellsChanged(const ChangedCells& cells) override {
        unsigned mask = 0;
        for (int col = 0; col < GridStore::ColCount; ++col)
            if (cells.Contains(col, cells.FirstRow())) mask |= 1u << col;
        last = "cells " + std::to_string(cells.FirstRow()) + ":" + std::to_string(mask);
        // The steps below expect one-row changes only, so a notification that spans several rows
        // gets a suffix no expected text has and fails the check.
        if (cells.FirstRow() != cells.LastRow()) last += " to " + std::to_string(cells.LastRow());
    }
    void RowCountChanged(int oldCount, int newCount) override {
        last = "count " + std::to_string(oldCount) + "," + std::to_string(newCount);
    }
    void ColumnMoved(int from, int to) override { last = "move " + std::to_string(from) + "," + std::to_string(to); }
    // No step here inserts or removes rows, so hearing a shift at all is a mismatch.
    void RowsShifted(int row, int by, int, int) override {
        last = "shift " + std::to_string(row) + "," + std::to_string(by);
    }
};

// Five of the eight choices give short texts of 1 to 24 bytes; the others give the empty text and
// lengths just below, at and above the two prefix boundaries.
std::string Text(FuzzedDataProvider& input) {
    std::size_t length = 0;
    switch (input.ConsumeIntegralInRange(0, 7)) {
        case 0:
            length = 0;
            break;
        case 1:
            length = input.ConsumeIntegralInRange<std::size_t>(120, 136);  // around 128
            break;
        case 2:
            length = input.ConsumeIntegralInRange<std::size_t>(16376, 16392);  // around 16384
            break;
        default:
            length = input.ConsumeIntegralInRange<std::size_t>(1, 24);
            break;
    }
    // One fill byte and one first byte make the whole text, so even 16 KB costs little of the
    // input. The differing first byte shows up a text that is read back shifted.
    const char fill = input.ConsumeIntegral<char>();
    std::string text(length, fill);
    if (length > 0) text.front() = input.ConsumeIntegral<char>();
    return text;
}

void MoveInModel(std::vector<Row>& model, int from, int to) {
    for (Row& texts : model) {
        // The loops overwrite the source column first, so its text has to be copied out
        // beforehand. Moving 1 to 3 turns a b c d into a c d b; with from equal to to, neither
        // loop runs and the text goes back where it was.
        std::string moved = texts[static_cast<std::size_t>(from)];
        if (from < to) {
            for (int c = from; c < to; ++c) texts[static_cast<std::size_t>(c)] = texts[static_cast<std::size_t>(c + 1)];
        } else {
            // Runs downwards so that each text is read before its place is overwritten: moving 3
            // to 1 turns a b c d into a d b c.
            for (int c = from; c > to; --c) texts[static_cast<std::size_t>(c)] = texts[static_cast<std::size_t>(c - 1)];
        }
        texts[static_cast<std::size_t>(to)] = moved;
    }
}

// Texts are cut to 40 bytes in the message while the full lengths are printed, so a difference
// further along a long text may show only in the lengths or not at all.
void CheckRow(const GridStore& store, const std::vector<Row>& model, int row, int step) {
    for (int col = 0; col < GridStore::ColCount; ++col) {
        const std::string& expected = model[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
        FUZZ_CHECK(store.Cell(col, row) == expected,
                   "step " + std::to_string(step) + ": cell (" + std::to_string(col) + ", " + std::to_string(row) +
                       ") holds " + Escaped(store.Cell(col, row).substr(0, 40)) + " of length " +
                       std::to_string(store.Cell(col, row).size()) + ", expected " + Escaped(expected.substr(0, 40)) +
                       " of length " + std::to_string(expected.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    GridStore store(input.ConsumeIntegralInRange(1, Rows));
    Heard heard;
    store.SetObserver(&heard);
    // Keeps its full height throughout: a smaller row count removes nothing here, so the store
    // must still return the texts of rows beyond the count.
    std::vector<Row> model(Rows);
    int rowCount = store.RowCount();

    // When the bytes run out in the middle of a step, the provider returns the lower bound of each
    // range, so that step still completes and is checked.
    for (int step = 0; input.remaining_bytes() > 0 && step < 200; ++step) {
        // Cleared for each step, so that an empty expectation means the observer must hear
        // nothing.
        heard.last.clear();
        std::string expectedHeard;
        const int row = input.ConsumeIntegralInRange(0, Rows - 1);
        const int col = input.ConsumeIntegralInRange(0, GridStore::ColCount - 1);
        const int kind = input.ConsumeIntegralInRange(0, 5);
        // Kind 5 is folded into 2, which gives whole-row writes two chances in six.
        switch (kind == 5 ? 2 : kind) {
            case 0: {
                const std::string text = Text(input);
                store.SetCell(col, row, text);
                model[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
                // Expected even when the new text equals the old one. Column 3 of row 2 gives
                // "cells 2:8".
                expectedHeard = "cells " + std::to_string(row) + ":" + std::to_string(1u << col);
                break;
            }
            case 1: {
                // The text handed in is a view into the store, often of the row written.
                const int fromRow = input.ConsumeBool() ? row : input.ConsumeIntegralInRange(0, Rows - 1);
                const int fromCol = input.ConsumeIntegralInRange(0, GridStore::ColCount - 1);
                store.SetCell(col, row, store.Cell(fromCol, fromRow));
                // The model copies from its own strings, so its result does not depend on what the
                // write does to the store's memory.
                model[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] =
                    model[static_cast<std::size_t>(fromRow)][static_cast<std::size_t>(fromCol)];
                expectedHeard = "cells " + std::to_string(row) + ":" + std::to_string(1u << col);
                break;
            }
            case 2: {
                // One bit per column; a set bit at or beyond ColCount would be expected below but
                // could not be heard.
                const unsigned mask = input.ConsumeIntegral<std::uint8_t>();
                std::array<std::string, GridStore::ColCount> owned;
                GridStore::RowTexts texts{};
                for (int c = 0; c < GridStore::ColCount; ++c) {
                    if (input.ConsumeBool()) {
                        owned[static_cast<std::size_t>(c)] = Text(input);
                        texts[static_cast<std::size_t>(c)] = owned[static_cast<std::size_t>(c)];
                    } else {
                        const int fromCol = input.ConsumeIntegralInRange(0, GridStore::ColCount - 1);
                        texts[static_cast<std::size_t>(c)] = store.Cell(fromCol, row);
                        // Takes the text as it was before the write, because the model is updated
                        // only after SetCells. With mask 3, column 0 taken from 1 and column 1
                        // from 0, the two must swap.
                        owned[static_cast<std::size_t>(c)] =
                            model[static_cast<std::size_t>(row)][static_cast<std::size_t>(fromCol)];
                    }
                }
                store.SetCells(row, texts, mask);
                for (int c = 0; c < GridStore::ColCount; ++c)
                    if (mask & (1u << c))
                        model[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] =
                            owned[static_cast<std::size_t>(c)];
                // An empty mask changes nothing and must stay silent, although texts were passed
                // for all columns.
                if (mask != 0) expectedHeard = "cells " + std::to_string(row) + ":" + std::to_string(mask);
                break;
            }
            case 3: {
                const int count = input.ConsumeIntegralInRange(-1, Rows);
                store.SetRowCount(count);
                // Counts of 0 and -1 must end up as 1: from 5 rows, setting 0 gives "count 5,1".
                // Setting the present count must not notify.
                const int expected = std::max(count, 1);
                if (expected != rowCount)
                    expectedHeard = "count " + std::to_string(rowCount) + "," + std::to_string(expected);
                rowCount = expected;
                FUZZ_CHECK(store.RowCount() == rowCount,
                           "RowCount " + std::to_string(store.RowCount()) + " after setting " + std::to_string(count));
                break;
            }
            case 4: {
                const int to = input.ConsumeIntegralInRange(0, GridStore::ColCount - 1);
                store.MoveColumn(col, to);
                MoveInModel(model, col, to);
                if (col != to) expectedHeard = "move " + std::to_string(col) + "," + std::to_string(to);
                // A column move touches every row, so all are compared at once.
                for (int r = 0; r < Rows; ++r) CheckRow(store, model, r, step);
                break;
            }
        }
        FUZZ_CHECK(heard.last == expectedHeard, "step " + std::to_string(step) + ": the observer heard \"" +
                                                    heard.last + "\", expected \"" + expectedHeard + "\"");
        // Also runs after a row count change, where the drawn row must have kept its texts.
        CheckRow(store, model, row, step);
    }
    // Most steps compare only the row they drew, so this sweep finds damage done to other rows.
    // Step -1 marks it in the message.
    for (int r = 0; r < Rows; ++r) CheckRow(store, model, r, -1);
    return 0;
}
