/*
 * Tests the undo and redo history of a GridStore. Random operations are compared with a plain
 * model first; tables of small cases then cover how a step is named and placed, repeated writes to
 * a row, joined typing, the bound on the history's bytes and what an observer hears on replay. A
 * change outside any step is a step of its own, while a Step object gathers all changes until it
 * is destroyed. That is why steps sit in blocks or helper functions here: Undo and Redo throw
 * while one is open. Many tests clear the history after their setup, so that undo stops at the
 * prepared cells.
 */
#include "grid/gridjournal.h"
#include "grid/gridstore.h"
#include "grid/stepdescription.h"
#include "tests/grid/historymodel.h"
#include "tests/grid/recorder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using historymodel::HistoryDriver;
using testing_grid::Recorder;

// Random changes, steps, merges, undos and redos against the plain model,
// compared after every operation: each cell, the row count, the steps to
// undo and redo, and what a view hears. With a bound of a few kilobytes the
// store drops steps all the time, which the model follows.
struct RandomCase {
    const char* name;
    unsigned seed;
    // The most bytes the history may hold.
    std::size_t limit;
    // Set for the cases whose limit is small enough that steps get dropped, and handed to the
    // driver with the limit.
    bool bounded;
};

void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

const RandomCase RandomCases[] = {
    {"Unbounded", 20250101, GridJournal::DefaultLimit, false},
    {"UnboundedOtherSeed", 77, GridJournal::DefaultLimit, false},
    {"BoundOfAFewSteps", 4242, 3000, true},
    {"BoundBelowOneLongText", 99, 700, true},
};

class GridHistoryModel : public testing::TestWithParam<RandomCase> {};

TEST_P(GridHistoryModel, MatchesPlainModel) {
    const RandomCase& c = GetParam();
    std::mt19937 random(c.seed);
    // The generator is captured by reference, so all draws advance the same one. A given round
    // therefore depends on the rounds before it and can't be rerun alone with the seed.
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 25; ++round) {
        // Each round starts with a new store and model, so a mismatch can't stem from an earlier
        // round's cells.
        HistoryDriver driver(pick(1, historymodel::Rows), c.limit, c.bounded);
        for (int operation = 0; operation < 400; ++operation) {
            historymodel::RandomOperation(driver, pick);
            const std::string mismatch = driver.Mismatch();
            // Stops at the first mismatch, since operations after it would only carry the same
            // difference along.
            ASSERT_EQ(mismatch, "") << "round " << round << ", operation " << operation;
        }
        // Everything undone, then redone, in one go at the end as well.
        ASSERT_EQ(driver.UndoAndRedoAll(), "") << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GridHistoryModel, testing::ValuesIn(RandomCases),
                         [](const testing::TestParamInfo<RandomCase>& info) { return info.param.name; });

// ---- what a step is called, and where undo puts the current cell ----

GridStore::RowTexts Texts(std::initializer_list<const char*> texts) {
    // Columns without a text stay empty, and a mask that includes them writes them as empty. Pass
    // at most ColCount texts.
    GridStore::RowTexts row{};
    std::size_t col = 0;
    for (const char* text : texts) row[col++] = text;
    return row;
}

struct DescriptionCase {
    const char* name;
    void (*prepare)(GridStore&);  // before the history begins
    void (*change)(GridStore&);
    std::optional<StepDescription> step;  // none: no step kept
    // Either index is -1 when undo gives none: a row put in has no column, a moved column no row,
    // and a changed row count has neither.
    int col;                              // where Undo places the current cell
    int row;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.name; }

void Nothing(GridStore&) {}

void FiveRows(GridStore& g) {
    // The mask covers all eight columns, so columns 3 and 5 to 7 are written as empty. Row 0 is
    // left alone.
    for (int row = 1; row <= 5; ++row) g.SetCells(row, Texts({"IBM", "100", "12,5", "", "13"}), 0xFF);
}

const DescriptionCase DescriptionCases[] = {
    {"WriteOutsideAStep", Nothing, [](GridStore& g) { g.SetCell(2, 3, "x"); }, StepDescription{StepKind::Edit, 2, 3}, 2,
     3},
    {"RowWriteNamedByItsFirstChangedCell", FiveRows,
     [](GridStore& g) {
         // Column 0 already holds "IBM", so the first text that differs is "200" over "100", in
         // column 1. The step is named 1,4 and not 0,4.
         g.SetCells(4, Texts({"IBM", "200", "12"}), 0b111);
     },
     StepDescription{StepKind::Edit, 1, 4}, 1, 4},
    {"SameTextIsNoStep", FiveRows, [](GridStore& g) { g.SetCell(2, 2, "12,5"); }, std::nullopt, -1, -1},
    {"EmptyTextBelowTheRowsIsNoStep", Nothing, [](GridStore& g) { g.SetCell(1, 50, ""); }, std::nullopt, -1, -1},
    {"SameRowCountIsNoStep", Nothing, [](GridStore& g) { g.SetRowCount(10); }, std::nullopt, -1, -1},
    {"MoveOntoItselfIsNoStep", FiveRows, [](GridStore& g) { g.MoveColumn(3, 3); }, std::nullopt, -1, -1},
    {"InsertRow", FiveRows, [](GridStore& g) { g.InsertRow(3); }, StepDescription{StepKind::InsertRow, -1, 3}, -1, 3},
    {"DeleteRow", FiveRows, [](GridStore& g) { g.DeleteRow(5); }, StepDescription{StepKind::DeleteRow, -1, 5}, -1, 5},
    {"ColumnMoveUndonePlacesItsOldIndex", FiveRows, [](GridStore& g) { g.MoveColumn(2, 5); },
     StepDescription{StepKind::ColumnMove, 5, -1}, 2, -1},
    {"RowCountAlone", Nothing, [](GridStore& g) { g.SetRowCount(20); }, StepDescription{StepKind::Other}, -1, -1},
    {"StepPlacedAtItsTopLeftCell", FiveRows,
     [](GridStore& g) {
         // The lowest row wins, then the lowest column in it. Row 2 has changes in columns 6 and
         // 3, which gives 3,2; column 0 is further left but only in row 7, and the order of the
         // writes doesn't count.
         const GridStore::Step step(g, {StepKind::Evaluation});
         g.SetCell(3, 5, "a");
         g.SetCell(6, 2, "b");
         g.SetCell(3, 2, "c");
         g.SetCell(0, 7, "d");
     },
     StepDescription{StepKind::Evaluation}, 3, 2},
    {"OutermostStepDefinesIt", Nothing,
     [](GridStore& g) {
         // The inner step joins the one already open, so the kind and cell of the outer step are
         // the ones kept.
         const GridStore::Step typing(g, {StepKind::Typing, 2, 1});
         const GridStore::Step inner(g, {StepKind::Evaluation});
         g.SetCell(2, 1, "a");
     },
     StepDescription{StepKind::Typing, 2, 1}, 2, 1},
    {"StepThatChangedNothingIsNotKept", FiveRows,
     [](GridStore& g) {
         // Each call here repeats what the store holds: the text "100", the count of 10 and the
         // first two texts of row 2. An open step alone must not leave an entry to undo.
         const GridStore::Step step(g, {StepKind::Evaluation});
         g.SetCell(1, 1, "100");
         g.SetRowCount(10);
         g.SetCells(2, Texts({"IBM", "100"}), 0b11);
     },
     std::nullopt, -1, -1},
    {"RowPutInPlacesAStepOfWrites", FiveRows,
     [](GridStore& g) {
         // A row put in decides the place even with writes around it: the result is row 4 without
         // a column, not cell 0,2.
         const GridStore::Step step(g, {StepKind::Other});
         g.SetCell(0, 2, "a");
         g.InsertRow(4);
         g.SetCell(0, 6, "b");
     },
     StepDescription{StepKind::Other}, -1, 4},
    {"ReloadPlacedAtItsFirstCell", FiveRows,
     [](GridStore& g) {
         // The first three texts of row 1 are the same as before. Column 3 goes from empty to
         // "1259,99", so the first changed cell is 3,1, though the row count was changed earlier.
         const GridStore::Step step(g, {StepKind::Reload});
         g.SetRowCount(3);
         g.SetCells(1, Texts({"IBM", "100", "12,5", "1259,99"}), 0xFF);
         g.SetCells(2, Texts({"SAP", "7"}), 0xFF);
     },
     StepDescription{StepKind::Reload}, 3, 1},
};

class GridHistoryDescription : public testing::TestWithParam<DescriptionCase> {};

TEST_P(GridHistoryDescription, NamesTheStepAndPlacesItsUndo) {
    const DescriptionCase& c = GetParam();
    GridStore store(10);
    c.prepare(store);
    // Takes the setup out of the history, so the change can leave at most one step and NextUndo
    // must be empty after one Undo.
    store.ClearHistory();
    c.change(store);

    const std::optional<GridStore::HistoryStep> next = store.NextUndo();
    // Has to stop the test on a difference, because the lines below read through next.
    ASSERT_EQ(next.has_value(), c.step.has_value());
    if (!c.step) {
        // With nothing to undo the result is empty; it is no error.
        EXPECT_FALSE(store.Undo());
        return;
    }
    EXPECT_EQ(next->description, *c.step);
    const std::optional<GridStore::Replayed> undone = store.Undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->step.description, *c.step);
    // The id must stay the same from NextUndo through Undo and NextRedo to Redo, so that a caller
    // can recognise the step.
    EXPECT_EQ(undone->step.id, next->id);
    EXPECT_EQ(undone->col, c.col);
    EXPECT_EQ(undone->row, c.row);
    // Several writes in one change must have become one step; a second entry left here would mean
    // they were split.
    EXPECT_FALSE(store.NextUndo());
    ASSERT_TRUE(store.NextRedo());
    EXPECT_EQ(store.NextRedo()->id, next->id);
    const std::optional<GridStore::Replayed> redone = store.Redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->step.id, next->id);
    EXPECT_EQ(redone->step.description, *c.step);
}

INSTANTIATE_TEST_SUITE_P(Table, GridHistoryDescription, testing::ValuesIn(DescriptionCases),
                         [](const testing::TestParamInfo<DescriptionCase>& info) { return info.param.name; });

// ---- runs of writes to one row ----

// Rows 1 to 6 with a text in every cell, each its own.
void DistinctRows(GridStore& g) {
    for (int row = 1; row <= 6; ++row)
        for (int col = 0; col < GridStore::ColCount; ++col)
            g.SetCell(col, row, std::to_string(col) + "," + std::to_string(row));
}

std::vector<std::string> Snapshot(const GridStore& g) {
    // The texts are copied into strings, so the snapshot doesn't change with the store. Rows up to
    // 9 are read whatever the row count, which also shows texts lost or left behind in hidden
    // rows.
    std::vector<std::string> cells;
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < GridStore::ColCount; ++col) cells.emplace_back(g.Cell(col, row));
    cells.push_back(std::to_string(g.RowCount()));
    return cells;
}

struct RunCase {
    const char* name;
    void (*writes)(GridStore&);  // inside one step
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

const RunCase RunCases[] = {
    {"AColumnKeptThenChanged",
     [](GridStore& g) {
         g.SetCell(0, 3, "a");
         // Column 1 already holds "1,3", so this write keeps it and changes only column 2. The
         // next write does change column 1, and undo must bring back "1,3" for it and "0,3" for
         // column 0, not the "a" written in between.
         g.SetCells(3, Texts({"a", "1,3", "b"}), 0b111);
         g.SetCell(1, 3, "c");
     }},
    {"RowWrittenAgainAfterAnother",
     [](GridStore& g) {
         g.SetCell(0, 3, "a");
         g.SetCell(0, 4, "b");
         // Row 3 comes up again after row 4. Undo has to end at its text from before the step, and
         // redo at "c".
         g.SetCell(0, 3, "c");
     }},
    {"RowPutInAbove",
     [](GridStore& g) {
         g.SetCell(0, 3, "a");
         g.InsertRow(2);
         // The row that got "a" has moved down to row 4, so this write reaches the former row 2.
         // The two writes to row 3 are not to the same row and must be undone separately.
         g.SetCell(0, 3, "b");
     }},
    {"RowTakenOutThere",
     [](GridStore& g) {
         g.SetCell(0, 3, "a");
         g.DeleteRow(3);
         // Row 3 was taken out with its "a", and this write lands on the former row 4. Undo has to
         // restore both.
         g.SetCell(0, 3, "b");
     }},
    {"ColumnMovedInBetween",
     [](GridStore& g) {
         g.SetCell(2, 3, "a");
         g.MoveColumn(2, 0);
         // After the move, index 2 is the former column 1, so the same indices name another cell
         // than in the first write.
         g.SetCell(2, 3, "b");
     }},
    {"CountLoweredAndRaised",
     [](GridStore& g) {
         g.SetRowCount(2);
         // With the count at 2 this row is hidden, yet its old text has to come back on undo.
         g.SetCell(0, 3, "a");
         g.SetRowCount(9);
         g.DeleteRow(1);
         g.SetRowCount(4);
     }},
};

class GridHistoryRun : public testing::TestWithParam<RunCase> {};

TEST_P(GridHistoryRun, UndoneAndRedoneExactly) {
    GridStore store(8);
    DistinctRows(store);
    const std::vector<std::string> before = Snapshot(store);
    {
        const GridStore::Step step(store, {StepKind::Other});
        GetParam().writes(store);
    }
    const std::vector<std::string> after = Snapshot(store);
    // The setup's writes are still in the history as earlier steps. One Undo must take back the
    // whole step and none of them.
    ASSERT_TRUE(store.Undo());
    EXPECT_EQ(Snapshot(store), before);
    ASSERT_TRUE(store.Redo());
    EXPECT_EQ(Snapshot(store), after);
}

INSTANTIATE_TEST_SUITE_P(Table, GridHistoryRun, testing::ValuesIn(RunCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// ---- typing in one cell is one step ----

// Typing as the view does it: each key in a step that may join the newest.
void Type(GridStore& g, int col, int row, const char* text) {
    // The step needs a name: a temporary would be destroyed at the end of this line, before the
    // write. It closes on return, so each call is one key.
    const GridStore::Step step(g, {StepKind::Typing, col, row}, GridStore::Merge::WithNewest);
    g.SetCell(col, row, text);
}

struct MergeCase {
    const char* name;
    void (*actions)(GridStore&);
    int steps;  // undos until none is left
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

const MergeCase MergeCases[] = {
    {"KeysInOneCellAreOneStep",
     [](GridStore& g) {
         Type(g, 1, 1, "1");
         Type(g, 1, 1, "12");
         Type(g, 1, 1, "125");
     },
     1},
    {"LeavingTheCellEndsTheStep",
     [](GridStore& g) {
         Type(g, 1, 1, "1");
         // The next key is in the same cell, but the step before it is now closed to joining.
         g.EndMerging();
         Type(g, 1, 1, "12");
     },
     2},
    {"LeavingTheCellWhileItsStepIsOpen",
     [](GridStore& g) {
         {
             const GridStore::Step step(g, {StepKind::Typing, 1, 1}, GridStore::Merge::WithNewest);
             g.SetCell(1, 1, "1");
             // Called while the step is still open, this must hold after it closes as well, or the
             // next key would join.
             g.EndMerging();
         }
         Type(g, 1, 1, "12");
     },
     2},
    {"AnotherCellIsAnotherStep",
     [](GridStore& g) {
         Type(g, 1, 1, "1");
         Type(g, 2, 1, "1");
         // The cell is the first one again, but the newest step belongs to column 2. Joining looks
         // at the newest step only, so this is a third.
         Type(g, 1, 1, "12");
     },
     3},
    {"AWriteInBetweenIsAStepInBetween",
     [](GridStore& g) {
         Type(g, 1, 1, "1");
         // A plain edit becomes the newest step and keeps the next key from joining the first,
         // which would otherwise put changes out of order.
         g.SetCell(5, 5, "x");
         Type(g, 1, 1, "12");
     },
     3},
    {"AStepThatChangedNothingDoesNotPart",
     [](GridStore& g) {
         Type(g, 1, 1, "1");
         {
             const GridStore::Step evaluation(g, {StepKind::Evaluation});
             // The text is the same, so this step is not kept, the typing step stays the newest
             // and the next key joins it.
             g.SetCell(1, 1, "1");
         }
         Type(g, 1, 1, "12");
     },
     1},
    {"AKeyThatChangedNothingDoesNotPart",
     [](GridStore& g) {
         Type(g, 1, 1, "1");
         Type(g, 1, 1, "1");
         Type(g, 1, 1, "12");
     },
     1},
    {"UndoAndRedoPart",
     [](GridStore& g) {
         Type(g, 1, 1, "1");
         Type(g, 1, 1, "12");
         g.Undo();
         g.Redo();
         // Redo has made the typing step the newest again, but a step that was replayed takes no
         // more keys. The first two keys are one step and this one is the second.
         Type(g, 1, 1, "123");
     },
     2},
    {"WithoutMergingEachIsAStep",
     [](GridStore& g) {
         for (const char* text : {"1", "12"}) {
             // Without the merge argument a step stays apart, even with the same kind and cell as
             // the newest.
             const GridStore::Step step(g, {StepKind::Typing, 1, 1});
             g.SetCell(1, 1, text);
         }
     },
     2},
};

class GridHistoryMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(GridHistoryMerge, StepsUntilTheStart) {
    const MergeCase& c = GetParam();
    GridStore store(10);
    // The text that all undos together must lead back to. Clearing the history keeps this write
    // from being counted as a step.
    store.SetCell(1, 1, "old");
    store.ClearHistory();
    c.actions(store);
    int steps = 0;
    while (store.Undo()) ++steps;
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(store.Cell(1, 1), "old");
    EXPECT_EQ(store.Cell(2, 1), "");
    EXPECT_EQ(store.Cell(5, 5), "");
}

INSTANTIATE_TEST_SUITE_P(Table, GridHistoryMerge, testing::ValuesIn(MergeCases),
                         [](const testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

// A joined step keeps its id; a new one gets a new id, kept through undo
// and redo.
TEST(GridHistory, StepIdsStayWithTheirSteps) {
    GridStore store(10);
    std::uint64_t typed = 0;
    for (const char* text : {"1", "12"}) {
        const GridStore::Step step(store, {StepKind::Typing, 1, 1}, GridStore::Merge::WithNewest);
        store.SetCell(1, 1, text);
        // Zero stands for no id seen yet. The first turn stores the id, and the second must report
        // the same one, since its step joined the first.
        if (typed == 0) typed = step.Id();
        EXPECT_EQ(step.Id(), typed);
    }
    std::uint64_t evaluated = 0;
    {
        const GridStore::Step step(store, {StepKind::Evaluation});
        store.SetCell(3, 1, "133,74");
        evaluated = step.Id();
    }
    EXPECT_NE(evaluated, typed);
    EXPECT_EQ(store.Undo()->step.id, evaluated);
    EXPECT_EQ(store.Undo()->step.id, typed);
    EXPECT_EQ(store.Redo()->step.id, typed);
    // Looking at the next step must name the same id that the Redo below then returns.
    EXPECT_EQ(store.NextRedo()->id, evaluated);
    EXPECT_EQ(store.Redo()->step.id, evaluated);
    EXPECT_EQ(store.Cell(3, 1), "133,74");
}

// ---- the bound ----

const std::string Old(100, 'o');
const std::string New(100, 'n');

// 100 writes over texts of 100 bytes, one step each or all in one.
void HundredWrites(GridStore& g, std::size_t limit, bool oneStep) {
    // The optional lets the step be opened only on request and keeps it open until the function
    // returns. A failed assertion in the loop returns from here only, not from the calling test.
    std::optional<GridStore::Step> step;
    if (oneStep) step.emplace(g, StepDescription{StepKind::Evaluation});
    for (int row = 1; row <= 100; ++row) {
        g.SetCell(2, row, New);
        // Never past the bound, not even within a step.
        ASSERT_LE(g.HistoryBytes(), limit) << "row " << row;
    }
}

struct BoundCase {
    const char* name;
    std::size_t limit;
    bool oneStep;
    int undone;    // how many steps undo gets back: 0, some (-1) or all (100 or 1)
    bool dropped;  // HistoryDropped
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

// The hundred replaced texts alone come to 10000 bytes, which fit in 64 KiB but not in 4096. As
// single steps, the oldest go and some remain. As one step nothing remains, because half a step
// can't be undone.
const BoundCase BoundCases[] = {
    {"AllStepsFit", GridJournal::DefaultLimit, false, 100, false},
    {"OldestStepsGoFirst", 4096, false, -1, true},
    {"StepWithinTheBoundKept", 64 * 1024, true, 1, false},
    {"StepBeyondTheBoundNotKept", 4096, true, 0, true},
};

class GridHistoryBound : public testing::TestWithParam<BoundCase> {};

TEST_P(GridHistoryBound, KeepsWhatFitsAndSaysWhatWent) {
    const BoundCase& c = GetParam();
    GridStore store(200);
    for (int row = 1; row <= 100; ++row) store.SetCell(2, row, Old);
    store.ClearHistory();
    store.SetHistoryLimit(c.limit);
    // A step from before, which a step beyond the bound takes with it.
    store.SetCell(0, 1, "before");
    HundredWrites(store, c.limit, c.oneStep);
    EXPECT_EQ(store.HistoryDropped(), c.dropped);

    int undone = 0;
    while (store.Undo()) {
        ++undone;
        ASSERT_LE(store.HistoryBytes(), c.limit);
    }
    // How many steps fit depends on what the store keeps beside the texts, so only a range is
    // checked.
    if (c.undone < 0) {
        EXPECT_GT(undone, 3);
        EXPECT_LT(undone, 100);
    } else {
        // All of them with the step from before, which goes with the rest.
        EXPECT_EQ(undone, c.undone == 0 ? 0 : c.undone + 1);
    }
    // This cell was written by the oldest step. If steps were dropped, undo can't reach it and its
    // text stays; otherwise it is undone to empty.
    EXPECT_EQ(store.Cell(0, 1), c.dropped ? "before" : "");
    // The newest writes were taken back, and no other.
    const int undoneWrites = c.oneStep ? (undone > 0 ? 100 : 0) : undone - (c.dropped ? 0 : 1);
    // If 30 single steps could be undone after a drop, rows 71 to 100 hold the old text and rows 1
    // to 70 the new one. Without a drop, 101 undos include the step from before, which leaves 100
    // writes and the old text in every row.
    for (int row = 1; row <= 100; ++row)
        EXPECT_EQ(store.Cell(2, row), row > 100 - undoneWrites ? Old : New) << "row " << row;

    // The history goes on after a drop, and begins anew when cleared.
    store.SetCell(4, 4, "x");
    EXPECT_TRUE(store.Undo());
    // A later step and its undo leave the mark as it was; it tells of the whole history since the
    // last clear.
    EXPECT_EQ(store.HistoryDropped(), c.dropped);
    store.ClearHistory();
    EXPECT_FALSE(store.HistoryDropped());
}

INSTANTIATE_TEST_SUITE_P(Table, GridHistoryBound, testing::ValuesIn(BoundCases),
                         [](const testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

// Undo completes even when what it replaces, kept for redo, is beyond the
// bound: the texts written over empty cells are small to keep and large to
// bring back.
TEST(GridHistory, UndoWhoseRedoExceedsTheBoundStillUndoes) {
    GridStore store(200);
    store.SetHistoryLimit(4096);
    {
        const GridStore::Step step(store, {StepKind::Evaluation});
        // Redo would need these 60 texts of 100 bytes, 6000 in all, against a bound of 4096. The
        // cells must still be emptied, and the redo step is given up instead.
        for (int row = 1; row <= 60; ++row) store.SetCell(2, row, std::string(100, 'x'));
    }
    ASSERT_TRUE(store.Undo());
    for (int row = 1; row <= 60; ++row) ASSERT_EQ(store.Cell(2, row), "") << row;
    EXPECT_LE(store.HistoryBytes(), 4096u);
    EXPECT_FALSE(store.NextRedo());
}

// A step of megabytes, as an evaluation of many rows makes: undone and
// redone over and over, it comes back to the same bytes, the history to the
// same size, and an emptied history holds nothing.
TEST(GridHistory, LargeStepKeepsItsSizeThroughUndoAndRedo) {
    GridStore store(10);
    // The row number in front makes each row's text different, so a text brought back to the wrong
    // row is noticed.
    const auto text = [](int row, char fill) { return std::to_string(row) + std::string(500, fill); };
    for (int row = 1; row <= 12000; ++row) store.SetCell(3, row, text(row, 'o'));
    store.ClearHistory();
    {
        const GridStore::Step step(store, {StepKind::Evaluation});
        for (int row = 1; row <= 12000; ++row) store.SetCell(3, row, text(row, 'n'));
    }
    const std::size_t held = store.HistoryBytes();
    // The replaced texts are 501 to 505 bytes long, about 6.05 million together, which is just
    // under 6 MiB. The size must therefore count more than these texts alone.
    EXPECT_GT(held, std::size_t{6} << 20);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(store.Undo());
        // Every 997th row is enough of a sample: 13 rows from 1 to 11965, spread over the whole
        // step.
        for (int row = 1; row <= 12000; row += 997) ASSERT_EQ(store.Cell(3, row), text(row, 'o')) << row;
        ASSERT_TRUE(store.Redo());
        EXPECT_EQ(store.HistoryBytes(), held) << "round " << round;
    }
    for (int row = 1; row <= 12000; row += 997) EXPECT_EQ(store.Cell(3, row), text(row, 'n')) << row;
    store.ClearHistory();
    EXPECT_EQ(store.HistoryBytes(), 0u);
}

// A lower bound drops the oldest steps at once.
TEST(GridHistory, LowerBoundDropsTheOldestSteps) {
    GridStore store(200);
    for (int row = 1; row <= 50; ++row) store.SetCell(1, row, std::string(100, 'x'));
    store.SetHistoryLimit(2000);
    EXPECT_LE(store.HistoryBytes(), 2000u);
    EXPECT_TRUE(store.HistoryDropped());
    // The last write must survive, being the newest step.
    EXPECT_EQ(store.NextUndo()->description, (StepDescription{StepKind::Edit, 1, 50}));
}

// ---- what the observer hears ----

struct HeardCase {
    const char* name;
    void (*change)(GridStore&);
    std::vector<std::string> undo;
    std::vector<std::string> redo;
};

void PrintTo(const HeardCase& c, std::ostream* os) { *os << c.name; }

// Undoing a deleted row is heard as a shift and then its texts, here the two cells of row 2 that
// weren't empty. Taking out a row again needs only the shift, since the texts go with it. In the
// first case row 3 had no text before, so undo tells its cell as changed to empty.
const HeardCase HeardCases[] = {
    {"CellsOfManyRowsHeardOnce",
     [](GridStore& g) {
         const GridStore::Step step(g, {StepKind::Evaluation});
         for (int row = 1; row <= 3; ++row) g.SetCell(3, row, "b");
     },
     {"changed 1-3: 3,1=a 3,2=a 3,3="},
     {"changed 1-3: 3,1=b 3,2=b 3,3=b"}},
    {"RowTakenOutComesBackWithItsTexts",
     [](GridStore& g) { g.DeleteRow(2); },
     {"shift 2 +1 9->10 (store 10)", "changed 2-2: 0,2=x 3,2=a"},
     {"shift 2 -1 10->9 (store 9)"}},
    {"RowPutInGoesAgain",
     [](GridStore& g) { g.InsertRow(3); },
     {"shift 3 -1 11->10 (store 10)"},
     {"shift 3 +1 10->11 (store 11)"}},
    {"ColumnMovesBack", [](GridStore& g) { g.MoveColumn(1, 4); }, {"move 4->1"}, {"move 1->4"}},
    {"RowCountBack", [](GridStore& g) { g.SetRowCount(4); }, {"count 4->10 (store 10)"}, {"count 10->4 (store 4)"}},
};

class GridHistoryHeard : public testing::TestWithParam<HeardCase> {};

TEST_P(GridHistoryHeard, ReplayHeardAsTheChangesItMakes) {
    const HeardCase& c = GetParam();
    GridStore store(10);
    // These writes remain in the history as three steps, but the single Undo below only reaches
    // the change made after them.
    store.SetCell(0, 2, "x");
    store.SetCell(3, 1, "a");
    store.SetCell(3, 2, "a");
    c.change(store);
    Recorder recorder(store);
    // Attached after the change, so the recorder hears the replay alone.
    store.SetObserver(&recorder);
    store.Undo();
    EXPECT_EQ(recorder.calls, c.undo);
    recorder.calls.clear();
    store.Redo();
    EXPECT_EQ(recorder.calls, c.redo);
    // The recorder was declared after the store and is destroyed before it, so the store lets go
    // of the pointer here.
    store.SetObserver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, GridHistoryHeard, testing::ValuesIn(HeardCases),
                         [](const testing::TestParamInfo<HeardCase>& info) { return info.param.name; });

// ---- recording off, and calls that a step does not allow ----

TEST(GridHistory, RecordingOffKeepsNothing) {
    GridStore store(10);
    store.SetCell(1, 1, "a");
    store.SetRecording(false);
    // Turning recording off also discards the step already kept for "a".
    EXPECT_FALSE(store.NextUndo());
    {
        const GridStore::Step step(store, {StepKind::Evaluation});
        // A step opened while recording is off has the id 0.
        EXPECT_EQ(step.Id(), 0u);
        store.SetCell(1, 1, "b");
    }
    // Moves the "b" from row 1 down to row 2, where the write below replaces it. That is why its
    // undo must give "b" back.
    store.InsertRow(1);
    EXPECT_FALSE(store.NextUndo());
    EXPECT_FALSE(store.Undo());
    EXPECT_EQ(store.HistoryBytes(), 0u);
    store.SetRecording(true);
    store.SetCell(1, 2, "c");
    ASSERT_TRUE(store.Undo());
    // Nothing done while recording was off has become a step, so one undo is all there is.
    EXPECT_FALSE(store.Undo());
    EXPECT_EQ(store.Cell(1, 2), "b");
}

TEST(GridHistory, InsideAStepHistoryStaysAsItIs) {
    GridStore store(10);
    store.SetCell(1, 1, "a");
    // Open until the end of the test. Each call below would replay or discard history that the
    // step is still adding to, so each must throw and leave the cells as they are.
    const GridStore::Step step(store, {StepKind::Other});
    EXPECT_THROW(store.Undo(), std::logic_error);
    EXPECT_THROW(store.Redo(), std::logic_error);
    EXPECT_THROW(store.ClearHistory(), std::logic_error);
    EXPECT_THROW(store.SetRecording(false), std::logic_error);
    EXPECT_EQ(store.Cell(1, 1), "a");
}

}  // namespace
