/*
 * Tests what the observer of a GridStore is told about writes, above all how writes inside a batch
 * are held back and joined until it closes. A table of cases runs its steps inside one batch and
 * compares the lines a Recorder noted with the expected ones; further tests cover nesting, an
 * exception and writes outside a batch. The last two tests drive SetCells and ChangedCells with
 * random input beside a plain model. Their seeds are fixed, so a failure comes back on the next
 * run.
 */
#include "grid/changedcells.h"
#include "grid/gridobserver.h"
#include "grid/gridstore.h"
#include "tests/grid/recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_grid::Recorder;
using Step = void (*)(GridStore&);

struct BatchCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores, as GoogleTest demands.
    const char* name;
    int rowCount;
    std::vector<Step> steps;  // run inside one batch
    // One string per call heard. "changed 2-4: 3,2=d 5,2=b 3,4=c" gives the first and last row,
    // then each cell as column,row=text, row by row.
    std::vector<std::string> calls;
};

// GoogleTest finds this by the argument's type and prints the name in a failure instead of the
// object's bytes.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

GridStore::RowTexts Texts(const char* text) {
    GridStore::RowTexts texts{};
    // Every column gets the text; the mask passed to SetCells decides which columns are written.
    texts.fill(text);
    return texts;
}

// Rows count from 0, so with 3 rows a write to row 3 is hidden and not told. In
// HigherCountsToldOnceFirst the count grows to 9, is told first as one 3->9, and the write to row
// 3 then counts as visible. A lower count can't be joined that way: in LowerCountToldInOrder the
// write to row 8 must be told while there are 12 rows, before the count falls to 5. Moves and
// shifts also push out earlier writes first, because those name cells by their old places.
const BatchCase BatchCases[] = {
    {"WritesToldOnceAtTheEnd",
     10,
     {[](GridStore& g) { g.SetCell(3, 2, "a"); }, [](GridStore& g) { g.SetCell(5, 2, "b"); },
      [](GridStore& g) { g.SetCell(3, 4, "c"); }, [](GridStore& g) { g.SetCell(3, 2, "d"); }},
     {"changed 2-4: 3,2=d 5,2=b 3,4=c"}},
    {"HiddenRowsNotTold",
     3,
     {[](GridStore& g) { g.SetCell(1, 2, "a"); }, [](GridStore& g) { g.SetCell(1, 3, "b"); },
      [](GridStore& g) { g.SetCells(5, Texts("r"), 1); }},
     {"changed 2-2: 1,2=a"}},
    {"OneColumnOfARowTold", 10, {[](GridStore& g) { g.SetCells(1, Texts("r"), 0b100); }}, {"changed 1-1: 2,1=r"}},
    {"SetCellsToldByColumn",
     10,
     {[](GridStore& g) { g.SetCells(1, Texts("x"), 0b1001000); }},
     {"changed 1-1: 3,1=x 6,1=x"}},
    {"HigherCountsToldOnceFirst",
     3,
     {[](GridStore& g) { g.SetRowCount(4); }, [](GridStore& g) { g.SetCell(1, 3, "a"); },
      [](GridStore& g) { g.SetRowCount(9); }},
     {"count 3->9 (store 9)", "changed 3-3: 1,3=a"}},
    {"LowerCountToldInOrder",
     10,
     {[](GridStore& g) { g.SetCell(1, 8, "a"); }, [](GridStore& g) { g.SetRowCount(12); },
      [](GridStore& g) { g.SetRowCount(5); }, [](GridStore& g) { g.SetCell(1, 2, "b"); },
      [](GridStore& g) { g.SetRowCount(6); }},
     {"count 10->12 (store 12)", "changed 8-8: 1,8=a", "count 12->5 (store 5)", "count 5->6 (store 6)",
      "changed 2-2: 1,2=b"}},
    {"MoveToldAfterEarlierWrites",
     10,
     {[](GridStore& g) { g.SetCell(1, 2, "a"); }, [](GridStore& g) { g.MoveColumn(1, 3); },
      [](GridStore& g) { g.SetCell(0, 2, "b"); }},
     {"changed 2-2: 1,2=a", "move 1->3", "changed 2-2: 0,2=b"}},
    {"RowPutInToldAfterEarlierWrites",
     10,
     {[](GridStore& g) { g.SetCell(1, 2, "a"); }, [](GridStore& g) { g.SetRowCount(12); },
      [](GridStore& g) { g.InsertRow(2); }, [](GridStore& g) { g.SetCell(0, 2, "b"); }},
     {"count 10->12 (store 12)", "changed 2-2: 1,2=a", "shift 2 +1 12->13 (store 13)", "changed 2-2: 0,2=b"}},
    {"RowTakenOutToldAfterEarlierWrites",
     10,
     {[](GridStore& g) { g.SetCell(1, 3, "a"); }, [](GridStore& g) { g.DeleteRow(2); }},
     {"changed 3-3: 1,3=a", "shift 2 -1 10->9 (store 9)"}},
    {"NothingWrittenNothingTold", 10, {[](GridStore& g) { (void)g.Cell(1, 1); }}, {}},
};

class GridStoreBatch : public testing::TestWithParam<BatchCase> {};

TEST_P(GridStoreBatch, TellsWhatWasWritten) {
    const BatchCase& c = GetParam();
    GridStore store(c.rowCount);
    Recorder recorder(store);
    store.SetObserver(&recorder);
    {
        // The batch tells what it holds when it is destroyed, so this block has to end before the
        // calls are compared.
        GridStore::Batch batch(store);
        for (Step step : c.steps) step(store);
    }
    EXPECT_EQ(recorder.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, GridStoreBatch, testing::ValuesIn(BatchCases),
                         [](const testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

// Inside a batch a write is not told as it is made; once the batch is
// closed, it is.
TEST(GridStoreBatch, EachWriteIsToldOnlyOutsideABatch) {
    GridStore store(10);
    Recorder recorder(store);
    store.SetObserver(&recorder);
    {
        GridStore::Batch batch(store);
        store.SetCell(1, 1, "a");
        EXPECT_TRUE(recorder.calls.empty());
    }
    store.SetCell(1, 2, "b");
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"changed 1-1: 1,1=a", "changed 2-2: 1,2=b"}));
}

TEST(GridStoreBatch, FailureStillTellsWhatWasWritten) {
    GridStore store(10);
    Recorder recorder(store);
    store.SetObserver(&recorder);
    // Closing the inner batch tells nothing while the outer one is open. The write to column 8
    // then throws, and unwinding destroys the outer batch, which must still tell of cell 2,1,
    // since that text is already in the store.
    EXPECT_THROW(
        {
            GridStore::Batch outer(store);
            {
                GridStore::Batch inner(store);
                store.SetCell(2, 1, "a");
            }
            EXPECT_TRUE(recorder.calls.empty()) << "told before the outer batch closed";
            store.SetCell(8, 1, "b");
        },
        std::out_of_range);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"changed 1-1: 2,1=a"});
}

TEST(GridStore, SetCellsOutsideABatchTellsItsCellsAtOnce) {
    GridStore store(10);
    Recorder recorder(store);
    store.SetObserver(&recorder);
    // Bits 1 and 7 of the mask are set, so two cells are written, and both arrive in a single
    // call.
    store.SetCells(2, Texts("y"), 0b10000010);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"changed 2-2: 1,2=y 7,2=y"}));
    // Empty texts store no row, as with SetCell.
    store.SetCells(30, Texts(""), 0b10);
    // Row 2 is the last row with a text, which makes three stored rows, 0 to 2.
    EXPECT_EQ(store.StoredRows(), 3);
}

// SetCells rewrites a row in its own block when the texts fit, with texts
// that may be views into that block; random rows of every size catch a slip.
TEST(GridStore, SetCellsMatchesPlainModel) {
    std::mt19937 random(7);
    GridStore store(20);
    std::vector<std::array<std::string, GridStore::ColCount>> model(20);
    const int lengths[] = {0, 1, 3, 9, 20, 127, 128, 300};
    for (int step = 0; step < 3000; ++step) {
        const int row = static_cast<int>(random() % model.size());
        const unsigned mask = static_cast<unsigned>(random() % 256);
        std::array<std::string, GridStore::ColCount> fresh;
        GridStore::RowTexts texts{};
        for (int col = 0; col < GridStore::ColCount; ++col) {
            if (random() % 3 == 0) {
                // Another cell's text of the same row, read from the store.
                const int from = static_cast<int>(random() % GridStore::ColCount);
                // This is a view into the row that SetCells is about to rewrite. With "a" in
                // column 0 and "b" in column 1, each given the other's view, the result must be
                // "b" and "a", not the same text twice. The expected text comes from the model
                // before it is updated, so it is the old one too.
                texts[col] = store.Cell(from, row);
                fresh[col] = model[row][from];
            } else {
                fresh[col].assign(lengths[random() % std::size(lengths)], static_cast<char>('a' + random() % 26));
                // A view of the string in fresh, which therefore has to live until SetCells
                // returns.
                texts[col] = fresh[col];
            }
        }
        store.SetCells(row, texts, mask);
        // Columns outside the mask were given texts as well, and those must be ignored.
        for (int col = 0; col < GridStore::ColCount; ++col)
            if (mask & (1u << col)) model[row][col] = fresh[col];
        for (int col = 0; col < GridStore::ColCount; ++col)
            ASSERT_EQ(std::string(store.Cell(col, row)), model[row][col]) << "step " << step << " col " << col;
    }
}

// ChangedCells against a plain set of cells, with rows coming in order, back
// to an earlier one and cell by cell, as loads and evaluations write them.
TEST(ChangedCells, ContainsWhatWasAdded) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        ChangedCells cells;
        std::set<std::pair<int, int>> model;
        int row = 1 + static_cast<int>(random() % 5);
        for (int step = 0; step < 60; ++step) {
            // Of eight equally likely moves, three go to the next row, one jumps to a row from 1
            // to 40, and four stay, so that masks for one row add up.
            const int move = static_cast<int>(random() % 8);
            if (move < 3) ++row;
            if (move == 3) row = 1 + static_cast<int>(random() % 40);
            // Mostly the same few masks, so runs form and split.
            const unsigned masks[] = {0b11101000, 0b11101000, 0b11111110, 1u << (random() % 8), 0};
            const unsigned mask = masks[random() % std::size(masks)];
            cells.Add(row, mask);
            for (int col = 0; col < GridStore::ColCount; ++col)
                if (mask & (1u << col)) model.insert({col, row});
        }
        for (int r = 0; r <= 80; ++r)
            for (int col = 0; col < GridStore::ColCount; ++col)
                ASSERT_EQ(cells.Contains(col, r), model.count({col, r}) == 1)
                    << "round " << round << " " << col << "," << r;
        // If only empty masks were added, there is no first or last row to compare.
        if (model.empty()) {
            EXPECT_TRUE(cells.Empty());
            continue;
        }
        // The set is sorted by column before row, so its first element need not have the lowest
        // row: of {1,9} and {3,2} it is the first. Hence the search through all cells.
        int first = model.begin()->second, last = first;
        for (const auto& cell : model) {
            first = std::min(first, cell.second);
            last = std::max(last, cell.second);
        }
        EXPECT_EQ(cells.FirstRow(), first);
        EXPECT_EQ(cells.LastRow(), last);
    }
}

}  // namespace
