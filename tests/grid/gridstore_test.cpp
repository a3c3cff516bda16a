/*
 * Exercises GridStore in three ways. Scripted edits from a table run on a fresh store with an
 * observer attached, then the texts, the row count and the recorded notifications are compared
 * with the table. A long run of random edits is applied both to a store and to a plain array of
 * strings, and the two must read the same at the end. A last table makes one change while a
 * SharedReading is alive, and expects either a debug-build death or an untouched number of stored
 * rows. The tables are built from the constants and helper functions above them, so those
 * definitions must stay first.
 */
#include "grid/changedcells.h"
#include "grid/gridobserver.h"
#include "grid/gridstore.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Turns each notification into one string, in order of arrival, so a whole conversation can be
// compared as a list. StoreEnded is not overridden, so the end of a store leaves no entry here.
class RecordingObserver : public GridObserver {
public:
    // "cell 3,2", or "cell 0,3 1,3" for several cells told at once.
    void CellsChanged(const ChangedCells& cells) override {
        std::string call = "cell";
        // Both row bounds are inclusive. The scan goes row by row and then by column, so the
        // string has a fixed order whatever order the cells were written in.
        for (int row = cells.FirstRow(); row <= cells.LastRow(); ++row)
            for (int col = 0; col < GridStore::ColCount; ++col)
                if (cells.Contains(col, row)) {
                    call += ' ';
                    call += std::to_string(col) + "," + std::to_string(row);
                }
        // One entry for each notification, not for each cell: a SetCells call that reports four
        // cells at once must not look like four SetCell calls.
        calls.push_back(call);
    }
    void RowCountChanged(int oldCount, int newCount) override {
        calls.push_back("count " + std::to_string(oldCount) + "->" + std::to_string(newCount));
    }
    void ColumnMoved(int from, int to) override {
        calls.push_back("move " + std::to_string(from) + "->" + std::to_string(to));
    }
    void RowsShifted(int row, int by, int oldCount, int newCount) override {
        // The sign of the shift picks the word, and its size is added only when it is not one row.
        // A shift of -1 at row 2 gives "delete 2 5->4", while a shift of 2 would give "insert 2
        // 4->6 by 2".
        calls.push_back((by > 0 ? "insert " : "delete ") + std::to_string(row) + " " + std::to_string(oldCount) + "->" +
                        std::to_string(newCount) + (by == 1 || by == -1 ? "" : " by " + std::to_string(by)));
    }

    std::vector<std::string> calls;
};

// One scripted edit. All kinds share these fields, and Apply reads just the ones its kind needs;
// the rest keep their defaults. The helpers below fill the fields by position, so reordering them
// would silently change what the helpers mean.
struct Op {
    enum Kind { Set, Count, Move, SetRow, Copy, Insert, Delete } kind;
    // The target column for Set and Copy, but the source index for Move.
    int col = 0;
    int row = 0;
    std::string text;
    // Count: the new count; Move: the target index; Copy: source column and row.
    int arg = 0;
    int arg2 = 0;
    GridStore::RowTexts rowTexts{};
    // Bit c selects column c for SetRow. 0b10111 writes columns 0, 1, 2 and 4 and leaves 3, 5, 6
    // and 7 as they were.
    unsigned mask = 0;
};

Op SetOp(int col, int row, std::string text) { return {Op::Set, col, row, std::move(text)}; }
Op CountOp(int count) { return {Op::Count, 0, 0, {}, count}; }
Op MoveOp(int from, int to) { return {Op::Move, from, 0, {}, to}; }
// The two zeros stand for arg and arg2, which SetRow does not use, so that the texts and the mask
// land in their own fields.
Op RowOp(int row, GridStore::RowTexts texts, unsigned mask) { return {Op::SetRow, 0, row, {}, 0, 0, texts, mask}; }
// Writes a cell with a view of another cell's text, possibly in the same row's block.
Op CopyOp(int fromCol, int fromRow, int col, int row) { return {Op::Copy, col, row, {}, fromCol, fromRow}; }
Op InsertOp(int row) { return {Op::Insert, 0, row, {}}; }
Op DeleteOp(int row) { return {Op::Delete, 0, row, {}}; }

// What one cell must hold after the edits. The text is checked for hidden rows too, since a row
// beyond the count keeps its text and can still be read.
struct Expect {
    int col;
    int row;
    std::string text;
    // Compared with row < RowCount(), so it states which side of the count the row lies on and not
    // whether the cell has text.
    bool visible;
};

// One script with its expected outcome. The name becomes part of the test's name, so it must be
// unique in the table and made of letters, digits or underscores.
struct StoreCase {
    const char* name;
    int initialRows;
    std::vector<Op> ops;
    int rowCount;
    std::vector<Expect> cells;
    // The complete list of notifications in order; an extra, missing or swapped one fails the
    // case.
    std::vector<std::string> calls;
};

void Apply(GridStore& store, const Op& op) {
    switch (op.kind) {
        case Op::Set:
            store.SetCell(op.col, op.row, op.text);
            break;
        case Op::Count:
            store.SetRowCount(op.arg);
            break;
        case Op::Move:
            store.MoveColumn(op.col, op.arg);
            break;
        case Op::SetRow:
            store.SetCells(op.row, op.rowTexts, op.mask);
            break;
        case Op::Copy:
            // The result of Cell goes straight into SetCell with no string of its own in between.
            // The store therefore has to cope with a source text that lies in the row it is about
            // to rewrite.
            store.SetCell(op.col, op.row, store.Cell(op.arg, op.arg2));
            break;
        case Op::Insert:
            store.InsertRow(op.row);
            break;
        case Op::Delete:
            store.DeleteRow(op.row);
            break;
    }
}

// The s suffix keeps the full length of seven bytes; built from a plain literal, the string would
// end at the NUL after "a".
const std::string Binary = "a\0b\x80\xff\xe9z"s;  // NUL and bytes >= 0x80
// A varint carries seven bits in each byte, so one byte reaches 127 and two reach 16383. 200 is
// thus past the first limit and 20000 past the second.
const std::string Long(200, 'L');                 // length needs a two-byte varint
const std::string Longer(20000, 'M');             // and a three-byte one

// Header-like texts in every column of row 1, so an edit that corrupts a
// neighbour's length or bytes shows up.
std::string Numbered(int col) { return std::string{'c', static_cast<char>('0' + col)}; }

std::vector<Op> FullRow(int row) {
    std::vector<Op> ops;
    for (int c = 0; c < GridStore::ColCount; ++c) ops.push_back(SetOp(c, row, Numbered(c)));
    return ops;
}

// The first argument is taken by value and extended, so the caller's vector is unchanged. Its type
// also picks between this overload and the one for strings, which lets the second argument be a
// bare braced list.
std::vector<Op> Concat(std::vector<Op> a, const std::vector<Op>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The counterpart of FullRow: the texts it wrote, with at most one column replaced. The default of
// -1 matches no column, so nothing is replaced.
std::vector<Expect> FullRowExpect(int row, bool visible, int changedCol = -1, const std::string& changed = {}) {
    std::vector<Expect> cells;
    for (int c = 0; c < GridStore::ColCount; ++c)
        cells.push_back({c, row, c == changedCol ? changed : Numbered(c), visible});
    return cells;
}

// FullRow writes cell by cell, so eight separate notifications are expected here, not one that
// covers the row.
std::vector<std::string> FullRowCalls(int row) {
    std::vector<std::string> calls;
    for (int c = 0; c < GridStore::ColCount; ++c)
        calls.push_back("cell " + std::to_string(c) + "," + std::to_string(row));
    return calls;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each entry gives the starting row count, the edits, the final count, the cells and the
// notifications. The row cases pin down the edge of the count: with 3 rows, an insert at 3 raises
// it to 4, but an insert at 4 is among hidden rows and keeps it at 3, though both are reported.
// Deleting row 2 of 3 pulls hidden row 3 up to 2 while the count drops to 2, so that text stays
// hidden. Setting the same count or moving a column onto itself reports nothing.
const StoreCase StoreCases[] = {
    {"NeverWrittenReadsEmpty",
     10,
     {SetOp(3, 2, "x")},
     10,
     {{0, 0, "", true}, {2, 2, "", true}, {4, 2, "", true}, {7, 9, "", true}, {7, 1000000, "", false}},
     {"cell 3,2"}},
    {"WriteBeyondRowCountIsKeptHidden",
     10,
     {SetOp(1, 15, "100"), SetOp(2, 10, "12 3/8")},
     10,
     {{1, 15, "100", false}, {2, 10, "12 3/8", false}, {1, 9, "", true}},
     {"cell 1,15", "cell 2,10"}},
    {"RaisingRowCountShowsHiddenTexts",
     10,
     {SetOp(1, 15, "100"), CountOp(16)},
     16,
     {{1, 15, "100", true}},
     {"cell 1,15", "count 10->16"}},
    {"LoweringRowCountHidesButKeeps",
     10,
     {SetOp(0, 8, "IBM"), SetOp(0, 2, "SAP"), CountOp(3)},
     3,
     {{0, 8, "IBM", false}, {0, 2, "SAP", true}},
     {"cell 0,8", "cell 0,2", "count 10->3"}},
    {"LowerThenRaiseShowsOldTexts",
     10,
     {SetOp(0, 8, "IBM"), CountOp(2), CountOp(12)},
     12,
     {{0, 8, "IBM", true}},
     {"cell 0,8", "count 10->2", "count 2->12"}},
    {"RowCountNeverBelowHeader",
     10,
     {SetOp(0, 0, " Stock"), CountOp(0)},
     1,
     {{0, 0, " Stock", true}},
     {"cell 0,0", "count 10->1"}},
    {"SameRowCountTellsNobody", 10, {CountOp(10)}, 10, {}, {}},
    {"BinaryTextKeptExactly", 10, Concat(FullRow(1), {SetOp(4, 1, Binary)}), 10, FullRowExpect(1, true, 4, Binary),
     Concat(FullRowCalls(1), {"cell 4,1"})},
    {"LongTextInMiddleCell", 10, Concat(FullRow(1), {SetOp(3, 1, Long)}), 10, FullRowExpect(1, true, 3, Long),
     Concat(FullRowCalls(1), {"cell 3,1"})},
    {"LongTextShrinksToShort", 10, Concat(FullRow(1), {SetOp(3, 1, Long), SetOp(3, 1, "133,74")}), 10,
     FullRowExpect(1, true, 3, "133,74"), Concat(FullRowCalls(1), {"cell 3,1", "cell 3,1"})},
    {"ShortTextGrowsPastTwoByteLength", 10, Concat(FullRow(1), {SetOp(3, 1, Long), SetOp(3, 1, Longer)}), 10,
     FullRowExpect(1, true, 3, Longer), Concat(FullRowCalls(1), {"cell 3,1", "cell 3,1"})},
    {"MiddleCellGrowsSlightlyInPlace", 10, Concat(FullRow(1), {SetOp(5, 1, "-1234567,89")}), 10,
     FullRowExpect(1, true, 5, "-1234567,89"), Concat(FullRowCalls(1), {"cell 5,1"})},
    {"MiddleCellShrinksToEmpty", 10, Concat(FullRow(1), {SetOp(5, 1, "-1234567,89"), SetOp(5, 1, "")}), 10,
     FullRowExpect(1, true, 5, ""), Concat(FullRowCalls(1), {"cell 5,1", "cell 5,1"})},
    {"FirstAndLastCellsEdited", 10,
     Concat(FullRow(1), {SetOp(0, 1, "International Business Machines"), SetOp(7, 1, "-10,27")}), 10,
     [] {
         auto cells = FullRowExpect(1, true, 0, "International Business Machines");
         // FullRowExpect can replace just one column, so the second edited one is patched in
         // afterwards.
         cells[7].text = "-10,27";
         return cells;
     }(),
     Concat(FullRowCalls(1), {"cell 0,1", "cell 7,1"})},
    {"CopyFromOwnRow", 10, Concat(FullRow(1), {SetOp(2, 1, Long), CopyOp(2, 1, 6, 1), CopyOp(0, 1, 2, 1)}), 10,
     [] {
         // Column 2 first gets the long text, column 6 copies it, and then column 2 is overwritten
         // with the "c0" of column 0. The long text must survive in column 6, which shows the copy
         // does not depend on its source.
         auto cells = FullRowExpect(1, true, 2, "c0");
         cells[6].text = Long;
         return cells;
     }(),
     Concat(FullRowCalls(1), {"cell 2,1", "cell 6,1", "cell 2,1"})},
    {"RowCellsWriteOnlyMaskedColumns",
     10,
     Concat(FullRow(3), {RowOp(3, {"IBM", "100", "12,375", "x", "13,5", "y", "z", "w"}, 0b10111)}),
     10,
     {{0, 3, "IBM", true},
      {1, 3, "100", true},
      {2, 3, "12,375", true},
      {3, 3, "c3", true},
      {4, 3, "13,5", true},
      {5, 3, "c5", true},
      {6, 3, "c6", true},
      {7, 3, "c7", true}},
     Concat(FullRowCalls(3), {"cell 0,3 1,3 2,3 4,3"})},
    {"RowCellsBeyondRowCount",
     2,
     {RowOp(5, {"IBM", "100", "", "", "", "", "", ""}, 0xFF)},
     2,
     {{0, 5, "IBM", false}, {1, 5, "100", false}, {2, 5, "", false}},
     {"cell 0,5 1,5 2,5 3,5 4,5 5,5 6,5 7,5"}},
    {"MoveColumnForward",
     10,
     Concat(FullRow(1), {MoveOp(2, 4)}),
     10,
     {{0, 1, "c0", true},
      {1, 1, "c1", true},
      {2, 1, "c3", true},
      {3, 1, "c4", true},
      {4, 1, "c2", true},
      {5, 1, "c5", true},
      {6, 1, "c6", true},
      {7, 1, "c7", true}},
     Concat(FullRowCalls(1), {"move 2->4"})},
    {"MoveColumnBackward",
     10,
     Concat(FullRow(1), {MoveOp(4, 2)}),
     10,
     {{0, 1, "c0", true},
      {1, 1, "c1", true},
      {2, 1, "c4", true},
      {3, 1, "c2", true},
      {4, 1, "c3", true},
      {5, 1, "c5", true},
      {6, 1, "c6", true},
      {7, 1, "c7", true}},
     Concat(FullRowCalls(1), {"move 4->2"})},
    {"MoveLastColumnToFront",
     10,
     Concat(FullRow(1), {MoveOp(7, 0)}),
     10,
     {{0, 1, "c7", true},
      {1, 1, "c0", true},
      {2, 1, "c1", true},
      {3, 1, "c2", true},
      {4, 1, "c3", true},
      {5, 1, "c4", true},
      {6, 1, "c5", true},
      {7, 1, "c6", true}},
     Concat(FullRowCalls(1), {"move 7->0"})},
    {"MoveColumnCarriesHiddenRows",
     3,
     {SetOp(2, 1, "12,375"), SetOp(2, 7, Long), SetOp(4, 7, Binary), SetOp(6, 12, "-13,73"), MoveOp(2, 4)},
     3,
     {{4, 1, "12,375", true},
      {2, 1, "", true},
      {4, 7, Long, false},
      {3, 7, Binary, false},
      {2, 7, "", false},
      {6, 12, "-13,73", false},
      {4, 12, "", false}},
     {"cell 2,1", "cell 2,7", "cell 4,7", "cell 6,12", "move 2->4"}},
    {"MoveColumnOntoItselfChangesNothing", 10, {SetOp(2, 1, "x"), MoveOp(2, 2)}, 10, {{2, 1, "x", true}}, {"cell 2,1"}},
    {"InsertRowMovesRowsBelowHiddenOnesToo",
     4,
     {SetOp(0, 1, "A"), SetOp(0, 2, "B"), SetOp(7, 3, "C"), SetOp(0, 6, "hidden"), InsertOp(2)},
     5,
     {{0, 1, "A", true},
      {0, 2, "", true},
      {7, 2, "", true},
      {0, 3, "B", true},
      {7, 4, "C", true},
      {7, 3, "", true},
      {0, 7, "hidden", false},
      {0, 6, "", false}},
     {"cell 0,1", "cell 0,2", "cell 7,3", "cell 0,6", "insert 2 4->5"}},
    {"InsertRowBelowTheStoredOnesOnlyCounts",
     3,
     {SetOp(0, 1, "A"), InsertOp(3)},
     4,
     {{0, 1, "A", true}, {0, 3, "", true}},
     {"cell 0,1", "insert 3 3->4"}},
    {"InsertHiddenRowKeepsTheCount",
     3,
     {SetOp(0, 5, "E"), InsertOp(4)},
     3,
     {{0, 5, "", false}, {0, 6, "E", false}},
     {"cell 0,5", "insert 4 3->3"}},
    {"DeleteRowMovesRowsBelowUp",
     5,
     {SetOp(0, 1, "A"), SetOp(0, 2, "B"), SetOp(3, 3, "C"), SetOp(0, 8, "hidden"), DeleteOp(2)},
     4,
     {{0, 1, "A", true},
      {3, 2, "C", true},
      {0, 2, "", true},
      {3, 3, "", true},
      {0, 7, "hidden", false},
      {0, 8, "", false}},
     {"cell 0,1", "cell 0,2", "cell 3,3", "cell 0,8", "delete 2 5->4"}},
    {"DeleteLastShownRowShowsNothingHidden",
     3,
     {SetOp(0, 2, "B"), SetOp(0, 3, "hidden"), DeleteOp(2)},
     2,
     {{0, 2, "hidden", false}, {0, 3, "", false}},
     {"cell 0,2", "cell 0,3", "delete 2 3->2"}},
    {"DeleteOnlyPositionRowLeavesHeader",
     2,
     {SetOp(0, 0, " Stock"), SetOp(0, 1, "A"), DeleteOp(1)},
     1,
     {{0, 0, " Stock", true}, {0, 1, "", false}},
     {"cell 0,0", "cell 0,1", "delete 1 2->1"}},
    {"DeleteHiddenRowKeepsTheCount",
     3,
     {SetOp(0, 4, "D"), SetOp(0, 5, "E"), DeleteOp(4)},
     3,
     {{0, 4, "E", false}, {0, 5, "", false}},
     {"cell 0,4", "cell 0,5", "delete 4 3->3"}},
    {"DeleteThenInsertPutsRowsBack",
     6,
     Concat(FullRow(2), {SetOp(0, 3, "next"), DeleteOp(2), InsertOp(2)}),
     6,
     {{0, 2, "", true}, {0, 3, "next", true}, {5, 3, "", true}},
     Concat(FullRowCalls(2), {"cell 0,3", "delete 2 6->5", "insert 2 5->6"})},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StoreCase. A failure then shows the case's name in place of a dump of its contents.
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class GridStoreRules : public testing::TestWithParam<StoreCase> {};

TEST_P(GridStoreRules, VisibleAndHiddenTexts) {
    const StoreCase& c = GetParam();
    GridStore store(c.initialRows);
    RecordingObserver observer;
    // Attached after construction and before the first edit, so the log holds the script's
    // notifications and nothing about the initial count.
    store.SetObserver(&observer);
    for (const Op& op : c.ops) Apply(store, op);

    EXPECT_EQ(store.RowCount(), c.rowCount);
    for (const Expect& e : c.cells) {
        EXPECT_EQ(std::string(store.Cell(e.col, e.row)), e.text) << "col " << e.col << " row " << e.row;
        EXPECT_EQ(e.row < store.RowCount(), e.visible) << "col " << e.col << " row " << e.row;
    }
    EXPECT_EQ(observer.calls, c.calls);
    // The tables and the random test write out eight columns by number, so they would need rework
    // if this changed.
    EXPECT_EQ(store.ColCount, 8);
}

INSTANTIATE_TEST_SUITE_P(Table, GridStoreRules, testing::ValuesIn(StoreCases),
                         [](const testing::TestParamInfo<StoreCase>& info) { return info.param.name; });

// The limits are one-sided for rows: a negative row throws, while a row far past the end just
// reads as empty, as the table's row 1000000 shows. Row 0 can be read and written, but no row may
// be inserted at it and it cannot be deleted, which keeps the header in place.
TEST(GridStore, CellsOutsideTheColumnsOrAboveRowZeroAreRejected) {
    GridStore store;
    EXPECT_THROW(store.Cell(8, 1), std::out_of_range);
    EXPECT_THROW(store.Cell(-1, 1), std::out_of_range);
    EXPECT_THROW(store.Cell(0, -1), std::out_of_range);
    EXPECT_THROW(store.SetCell(8, 1, "x"), std::out_of_range);
    EXPECT_THROW(store.MoveColumn(0, 8), std::out_of_range);
    EXPECT_THROW(store.InsertRow(0), std::out_of_range);
    EXPECT_THROW(store.DeleteRow(0), std::out_of_range);
}

// Random edits of every size against a plain model catch slips in the
// length prefixes and the in-place sliding that the table cannot enumerate.
TEST(GridStore, RandomEditsMatchPlainModel) {
    // A fixed seed yields the same edits on each run, so a failure can be repeated. Adding or
    // reordering a call to random() changes the whole sequence after it.
    std::mt19937 random(20240607);
    GridStore store(5);
    // The model has no row count: it holds shown and hidden rows alike, because SetRowCount must
    // not alter any text.
    std::vector<std::array<std::string, GridStore::ColCount>> model(40);
    // The values sit on both sides of 127 and 16383, where the length prefix grows by a byte, so
    // cells often cross those limits in both directions.
    const int lengths[] = {0, 1, 5, 12, 127, 128, 129, 300, 16383, 16384};

    for (int step = 0; step < 4000; ++step) {
        int row = static_cast<int>(random() % 40);
        // Deletions can shrink the model below 40 rows, so it is grown again before the row is
        // used as an index.
        if (model.size() <= static_cast<std::size_t>(row)) model.resize(static_cast<std::size_t>(row) + 1);
        // Of the 24 values, 0 moves a column, 1 sets the row count, 2 to 19 write a cell, and 20
        // to 23 insert a row when even or delete one when odd.
        int choice = static_cast<int>(random() % 24);
        if (choice >= 20) {
            // Rows put in and taken out anywhere, beyond the stored ones too.
            const int at = 1 + static_cast<int>(random() % (model.size() + 5));
            const std::array<std::string, GridStore::ColCount> empty{};
            const auto index = static_cast<std::size_t>(at);
            if (choice % 2 == 0) {
                store.InsertRow(at);
                // Rows past the model's end count as empty, so an insert there changes nothing
                // that can be read and the model skips it. The same holds for a delete.
                if (index < model.size()) model.insert(model.begin() + at, empty);
            } else {
                store.DeleteRow(at);
                if (index < model.size()) model.erase(model.begin() + at);
            }
        } else if (choice == 0) {
            int from = static_cast<int>(random() % 8), to = static_cast<int>(random() % 8);
            store.MoveColumn(from, to);
            for (auto& texts : model) {
                // Saved first, because the shift below overwrites it. Moving 2 to 4 puts old 3
                // into 2 and old 4 into 3, then the saved text into 4; the other branch shifts the
                // opposite way.
                std::string moved = texts[from];
                if (from < to) {
                    for (int c = from; c < to; ++c) texts[c] = texts[c + 1];
                } else {
                    for (int c = from; c > to; --c) texts[c] = texts[c - 1];
                }
                texts[to] = moved;
            }
        } else if (choice == 1) {
            store.SetRowCount(1 + static_cast<int>(random() % 50));
        } else {
            int col = static_cast<int>(random() % 8);
            std::size_t length = lengths[random() % std::size(lengths)];
            std::string text(length, '\0');
            // Keeps the low byte of each number, so texts may contain NUL and bytes from 0x80 up.
            for (auto& ch : text) ch = static_cast<char>(random());
            store.SetCell(col, row, text);
            model[row][col] = text;
        }
    }
    // Five empty rows are added so that the comparison also covers reads beyond the last row the
    // model knows.
    model.resize(model.size() + 5);
    for (std::size_t row = 0; row < model.size(); ++row)
        for (int col = 0; col < GridStore::ColCount; ++col)
            ASSERT_EQ(std::string(store.Cell(col, static_cast<int>(row))), model[row][col]) << col << "," << row;
}

}  // namespace

namespace {

// What the owner may not do while another thread may read stored rows, and
// what it may: each changes a store of three stored rows.
struct SharedCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(GridStore&);
    // True when the change adds, removes or rearranges stored rows, which must stop a debug build
    // while a reading is alive. False changes must go through and leave three stored rows.
    bool movesTheTable;
};

void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

// Rows 0 to 2 are stored, so a text written to row 5 would need more rows. An empty text at row 9
// needs none, since unwritten cells read as empty anyway, and a new row count does not touch the
// stored rows.
const SharedCase SharedCases[] = {
    {"WriteBelowTheStoredRows", [](GridStore& g) { g.SetCell(1, 5, "x"); }, true},
    {"WriteRowsBelowTheStoredOnes", [](GridStore& g) { g.SetCells(4, {"x"}, 1); }, true},
    {"PutARowIn", [](GridStore& g) { g.InsertRow(1); }, true},
    {"TakeARowOut", [](GridStore& g) { g.DeleteRow(1); }, true},
    {"MoveAColumn", [](GridStore& g) { g.MoveColumn(0, 2); }, true},
    {"WriteAStoredRow", [](GridStore& g) { g.SetCell(1, 2, std::string(300, 'x')); }, false},
    {"WriteAStoredRowAtOnce",
     [](GridStore& g) {
         g.SetCells(2, {"x", "y"}, 3);
     },
     false},
    {"WriteAnEmptyTextBelow", [](GridStore& g) { g.SetCell(1, 9, ""); }, false},
    {"ChangeTheRowCount", [](GridStore& g) { g.SetRowCount(40); }, false},
};

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix matters.
class GridStoreSharedDeathTest : public testing::TestWithParam<SharedCase> {};

TEST_P(GridStoreSharedDeathTest, TableOfRowsStaysPutWhileShared) {
    const SharedCase& c = GetParam();
    GridStore store(10);
    // Stores exactly three rows, well below the row count of 10, which leaves shown rows that have
    // nothing stored.
    for (int row = 0; row < 3; ++row) store.SetCell(0, row, "a");
    if (c.movesTheTable) {
        // With debug checks on, the block runs in a child process that must die with a message
        // matching the pattern, and the store here stays unchanged. With NDEBUG defined the block
        // simply runs in this process and no death is expected.
        EXPECT_DEBUG_DEATH(
            {
                const GridStore::SharedReading reading(store);
                c.change(store);
            },
            "table of rows");
    } else {
        // Lives until the end of this branch, so both the change and the check happen during the
        // reading.
        const GridStore::SharedReading reading(store);
        c.change(store);
        EXPECT_EQ(store.StoredRows(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GridStoreSharedDeathTest, testing::ValuesIn(SharedCases),
                         [](const testing::TestParamInfo<SharedCase>& info) { return info.param.name; });

// Once the reader is gone, the owner may change anything again.
TEST(GridStore, TableOfRowsGrowsAgainOnceNoOneReads) {
    GridStore store(10);
    { const GridStore::SharedReading reading(store); }
    store.SetCell(1, 5, "x");
    // Pushes the text written at row 5 down to row 6, where it is looked for. Both this and the
    // write before it are kinds of change that the table above forbids during a reading.
    store.InsertRow(1);
    EXPECT_EQ(store.Cell(1, 6), "x");
}

}  // namespace
