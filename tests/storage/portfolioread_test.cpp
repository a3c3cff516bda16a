// Hand-written files read into a grid whose earlier texts are known.

#include "storage/portfolio.h"

#include "grid/gridstore.h"
#include "tests/storage/storagetestsupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// What the grid holds before every load below: the headers, and texts in
// rows 1 to 3 that show which cells a file leaves alone.
GridStore& Prepare(GridStore& grid) {
    // Loads store from row 1 on, so the two headers in row 0 must come through every case
    // unchanged.
    Fill(grid, {{0, 0, " Stock"}, {7, 0, " Profit %"}});
    // Each text names its own cell, column first: column 7 of row 2 holds "old72". A cell that a
    // load wrongly empties, moves or overwrites therefore shows in the comparison. Rows from 4 on
    // start with nothing stored.
    for (int row = 1; row <= 3; ++row)
        for (int col = 0; col < GridStore::ColCount; ++col)
            grid.SetCell(col, row, "old" + std::to_string(col) + std::to_string(row));
    return grid;
}

// One file and the grid it must lead to. The expected grid is described as a difference: whatever
// is not listed in `stored` must still hold its text from Prepare.
struct ReadCase {
    const char* name;
    std::string file;
    // Added to the row of the last record that has a semicolon to give the row count: 1 as on a
    // reload, 2 as at start-up, which leaves a spare empty row.
    int margin;
    // Stays at the initial 10 when no record has a semicolon.
    int rowCount;                  // expected after the load
    // An empty text here is not the same as an absent cell: it says that the load empties the
    // cell.
    std::vector<CellText> stored;  // the cells the load writes
};

// Gives the texts to columns 0, 1, 2 and so on of one row. Empty texts are kept as cells, since an
// empty field in a file overwrites the old text.
std::vector<CellText> Record(int row, std::vector<std::string> texts) {
    std::vector<CellText> cells;
    for (int col = 0; col < static_cast<int>(texts.size()); ++col) cells.push_back({col, row, texts[col]});
    return cells;
}

// Lets whole records and single cells, such as the lone column 7 of a bare line, stand together in
// one list. The order of the parts is kept.
std::vector<CellText> Join(std::vector<std::vector<CellText>> parts) {
    std::vector<CellText> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Seven semicolons and the closing hash make a full record, so loading it replaces all eight
// columns. IbmTexts must list the same fields in the same order.
const std::string Ibm = "IBM;100;12 3/8;1247,49;13;1290,01;42,52;3,41#";
const std::vector<std::string> IbmTexts = {"IBM", "100", "12 3/8", "1247,49", "13", "1290,01", "42,52", "3,41"};

// clang-format off
const ReadCase ReadCases[] = {
    {"EmptyFileChangesNothing", "", 2, 10, {}},
    {"OneRecordAtStartUp", "ABC;100;;;;;;#", 2, 3, Record(1, {"ABC", "100", "", "", "", "", "", ""})},
    {"OneRecordOnReload", "ABC;100;;;;;;#", 1, 2, Record(1, {"ABC", "100", "", "", "", "", "", ""})},
    {"ThreeRecordsAtStartUp", Ibm + Ibm + ";;;;;;;#", 2, 5,
     Join({Record(1, IbmTexts), Record(2, IbmTexts), Record(3, {"", "", "", "", "", "", "", ""})})},
    {"ThreeRecordsOnReload", Ibm + Ibm + ";;;;;;;#", 1, 4,
     Join({Record(1, IbmTexts), Record(2, IbmTexts), Record(3, {"", "", "", "", "", "", "", ""})})},
    {"MoreRecordsThanRows", [] {
         // Twelve records with margin 1 end at row 12 and give 12 + 1 = 13 rows, more than the ten
         // the grid begins with.
         std::string many;
         for (int i = 0; i < 12; ++i) many += Ibm;
         return many;
     }(),
     1, 13, [] {
         // Rows 1 to 3 replace old texts, rows 4 to 12 are stored where nothing was before.
         std::vector<CellText> cells;
         for (int row = 1; row <= 12; ++row) cells = Join({cells, Record(row, IbmTexts)});
         return cells;
     }()},
    {"ShortRecordKeepsSkippedColumns", "A;B;C#", 1, 2, {{0, 1, "A"}, {1, 1, "B"}, {7, 1, "C"}}},
    {"SemicolonInStockNameShiftsFields", "A;B;100;12;1209,99;13;1290,01;80,02;6,61#", 2, 3,
     Record(1, {"A", "B", "100", "12", "1209,99", "13", "1290,01", "6,61"})},
    {"ExtraFieldsDropped", "1;2;3;4;5;6;7;8;9;10#", 1, 2, Record(1, {"1", "2", "3", "4", "5", "6", "7", "10"})},
    {"HashInsideRecordSplitsIt", "AB#C;1;;;;;;#", 1, 3, Join({{{7, 1, "AB"}}, Record(2, {"C", "1", "", "", "", "", "", ""})})},
    {"CarriageReturnLineFeedAfterHash", "A;1;;;;;;x#\r\nB;2;;;;;;y#\r\n", 2, 5,
     Join({Record(1, {"A", "1", "", "", "", "", "", "x"}), {{7, 2, "\r"}},
           Record(3, {"B", "2", "", "", "", "", "", "y"}), {{7, 4, "\r"}}})},
    {"CarriageReturnLineFeedInsteadOfHash", "A;1;;;;;;x\r\nB;2;;;;;;y\r\n", 1, 3,
     Join({Record(1, {"A", "1", "", "", "", "", "", "x\r"}), Record(2, {"B", "2", "", "", "", "", "", "y\r"})})},
    {"UnterminatedLastRecordKeepsEndedFields", "A;1;;;;;;x#B;2;tail", 1, 3,
     Join({Record(1, {"A", "1", "", "", "", "", "", "x"}), {{0, 2, "B"}, {1, 2, "2"}}})},
    {"UnterminatedTextWithoutSemicolonDropped", "A;1;;;;;;x#tail", 1, 2, Record(1, {"A", "1", "", "", "", "", "", "x"})},
    {"TrailingBareLineHiddenOnReload", "A;1;;;;;;x#bare\n", 1, 2,
     Join({Record(1, {"A", "1", "", "", "", "", "", "x"}), {{7, 2, "bare"}}})},
    {"TrailingBareLineShownAtStartUp", "A;1;;;;;;x#bare\n", 2, 3,
     Join({Record(1, {"A", "1", "", "", "", "", "", "x"}), {{7, 2, "bare"}}})},
    {"OnlyBareLinesLeaveRowCount", "one\ntwo#\n", 1, 10, {{7, 1, "one"}, {7, 2, "two"}, {7, 3, ""}}},
    {"EmptyRecordEmptiesLastColumnOnly", "#A;;;;;;;#", 1, 3, Join({{{7, 1, ""}}, Record(2, {"A", "", "", "", "", "", "", ""})})},
    {"BareLinesBeyondStoredRowsStoreNothing", "A;#\n\n\n\n\n\n", 1, 2, {{0, 1, "A"}, {7, 1, ""}, {7, 2, ""}, {7, 3, ""}}},
    {"HighBytesAndNulPassThrough", "\x80\xe9;\0z;;;;;;\xff#"s, 1, 2,
     Record(1, {"\x80\xe9", "\0z"s, "", "", "", "", "", "\xff"})},
};
// clang-format on

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadTest : public ScratchDirectory, public ::testing::WithParamInterface<ReadCase> {};

// Builds the expected grid by setting cells directly and compares it with a grid that went through
// the loader. Both begin with Prepare, so untouched cells must match as well as written ones.
TEST_P(ReadTest, StoresNamedCellsAndSetsRowCount) {
    const ReadCase& c = GetParam();
    WriteBytes(data_, c.file);
    GridStore expected;
    Prepare(expected);
    // Must follow Prepare, as the cells of the case replace the old texts.
    Fill(expected, c.stored);
    expected.SetRowCount(c.rowCount);

    GridStore grid;
    Prepare(grid);
    const PortfolioResult result = LoadPortfolio(grid, c.margin, data_);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(Picture(grid), Picture(expected));

    // A second load finds nothing left to change.
    ASSERT_TRUE(LoadPortfolio(grid, c.margin, data_).ok);
    EXPECT_EQ(Picture(grid), Picture(expected));
}

// The case name becomes part of the test name, so it has to be unique within the table and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, ReadTest, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PositionsCase {
    const char* name;
    std::string file;
    // Records with at least one semicolon. Bare lines and empty records take up a row but are not
    // counted: "one\n#two#A;#" fills four rows and has one position.
    long long positions;
};

// The last two cases keep a record's semicolon and its end, or the file's end, away from the first
// 64 bytes. In "FieldAndEndBlocksApart" the semicolon is at offset 1 and its hash at offset 202,
// in the fourth block of 64, so the field has to be remembered across blocks.
const PositionsCase PositionsCases[] = {
    {"Empty", "", 0},
    {"ProgramWritten", Ibm + Ibm + ";;;;;;;#", 3},
    {"LineFeedAfterEachHash", Ibm + "\n" + Ibm + "\n", 2},
    {"BareLinesAndEmptyRecords", "one\n#two#A;#", 1},
    {"UnterminatedTailWithField", Ibm + "B;2;tail", 2},
    {"UnterminatedTailWithoutField", Ibm + "tail", 1},
    // Longer than the 64 bytes looked at in one go.
    {"ManyRecords",
     [] {
         // The line feed after records 0, 3, 6 and so on up to 39 forms a bare line of its own.
         // These 14 lines must not add to the 40 positions.
         std::string many;
         for (int i = 0; i < 40; ++i) many += i % 3 ? Ibm : Ibm + "\n";
         return many;
     }(),
     40},
    {"FieldAndEndBlocksApart", "A;" + std::string(200, 'x') + "#" + std::string(130, 'y') + "#", 1},
    {"TailFieldInLastBlock", std::string(70, 'y') + "#" + std::string(60, 'z') + ";", 1},
};

class PositionsTest : public ScratchDirectory, public ::testing::WithParamInterface<PositionsCase> {};

// The positions a load reports are the records that give the row count a row.
TEST_P(PositionsTest, CountsRecordsWithAField) {
    WriteBytes(data_, GetParam().file);
    GridStore grid;
    const PortfolioResult result = LoadPortfolio(grid, 1, data_);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.positions, GetParam().positions);
    // Holds for the empty file too: a file with no bytes is still there.
    EXPECT_FALSE(result.missing);
    EXPECT_EQ(result.file, std::filesystem::absolute(data_));
}

INSTANTIATE_TEST_SUITE_P(Cases, PositionsTest, ::testing::ValuesIn(PositionsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A start-up load, edits to loaded rows and a new row typed into the spare
// row, then "Reload data", then another start-up.
TEST_F(ScratchDirectory, ReloadAfterEditsRestoresOnlyNamedCells) {
    // The second record has a single semicolon, so "SAP" goes to column 0 and "50", ended by the
    // hash, to column 7. Columns 1 to 6 of row 2 are not named by the file.
    WriteBytes(data_, "IBM;100;12 3/8;;;;;#SAP;50#");
    GridStore grid;
    ASSERT_TRUE(LoadPortfolio(grid, 2, data_).ok);
    // Two records and margin 2: row 0 for the headers, rows 1 and 2 loaded, row 3 spare.
    ASSERT_EQ(grid.RowCount(), 4);
    grid.SetCell(0, 1, "edited");
    grid.SetCell(3, 2, "typed into a short record");
    grid.SetCell(0, 3, "typed into the spare row");

    // Margin 1 gives 2 + 1 = 3 rows. Row 3 drops out of the count, but the text typed there stays
    // stored, as no record reaches it.
    ASSERT_TRUE(LoadPortfolio(grid, 1, data_).ok);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(0, 1), "IBM");
    EXPECT_EQ(grid.Cell(0, 2), "SAP");
    EXPECT_EQ(grid.Cell(3, 2), "typed into a short record");
    EXPECT_EQ(grid.Cell(7, 2), "50");
    EXPECT_EQ(grid.Cell(0, 3), "typed into the spare row");

    // The larger margin brings row 3 back into the count, and the typed text with it.
    ASSERT_TRUE(LoadPortfolio(grid, 2, data_).ok);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cell(0, 3), "typed into the spare row");
}

// The byte-by-byte procedure, one cell at a time, as the loader must behave.
void ReadCellByCell(GridStore& grid, const std::string& bytes, int margin) {
    // `text` gathers the bytes since the last separator, `fields` counts the semicolons of the
    // current record. Text still gathered when the bytes run out is never stored.
    std::string text;
    int fields = 0;
    int row = 1;
    for (char byte : bytes) {
        if (byte == ';') {
            // Semicolons fill columns 0 to 6 only; later fields are dropped. In
            // "1;2;3;4;5;6;7;8;9;10#" the 8 and 9 vanish and the 10 goes to column 7.
            if (fields <= 6) grid.SetCell(fields, row, text);
            // Done at the first semicolon, not at the record's end, so an unterminated last record
            // counts as soon as it has a field and a bare line never does.
            if (fields == 0) grid.SetRowCount(row + margin);
            text.clear();
            ++fields;
        } else if (byte == '#' || byte == '\n') {
            // The text before a record's end belongs to column 7 however few fields came before
            // it, so an empty record or bare line still writes that cell.
            grid.SetCell(7, row, text);
            text.clear();
            fields = 0;
            ++row;
        } else {
            text += byte;
        }
    }
}

// Compares the loader with ReadCellByCell on 300 short files. The fixed seed repeats the same
// files on every run, so a failure can be reproduced.
TEST_F(ScratchDirectory, RandomFilesReadAsCellByCell) {
    std::mt19937 random(20240611);
    // A list of characters, not a string literal: there is no hidden terminator, `sizeof` is 10,
    // and the NUL is a byte to be drawn. Three semicolons in ten make records with several fields
    // common.
    const char alphabet[] = {';', ';', ';', '#', '\n', 'a', 'b', '\r', '\0', '\xe9'};
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        // From 0 to 119 bytes, so an empty file can come up as well.
        const int length = static_cast<int>(random() % 120);
        for (int i = 0; i < length; ++i) bytes += alphabet[random() % sizeof alphabet];
        const int margin = 1 + static_cast<int>(random() % 2);
        WriteBytes(data_, bytes);

        GridStore expected;
        ReadCellByCell(Prepare(expected), bytes, margin);
        GridStore grid;
        ASSERT_TRUE(LoadPortfolio(Prepare(grid), margin, data_).ok);
        ASSERT_EQ(Picture(grid), Picture(expected)) << Escaped(bytes) << " margin " << margin;
    }
}

// A file of many megabytes gives its bytes back while it is read: records
// of every length, some cut by a large page's edge, must all read whole.
TEST_F(ScratchDirectory, LongFileReadsWholeWhileItsBytesAreGivenBack) {
    std::mt19937 random(20241216);
    std::string bytes;
    // Stops after the first whole record at or past 13 MiB, so the file ends with a hash and no
    // field is left open.
    while (bytes.size() < (std::size_t{13} << 20)) {
        std::string record;
        for (int col = 0; col < GridStore::ColCount; ++col) {
            record += std::string(random() % 40, static_cast<char>('a' + random() % 26));
            // Seven semicolons and a hash: every record names all eight columns, even where its
            // texts are empty.
            record += col < GridStore::ColCount - 1 ? ';' : '#';
        }
        bytes += record;
    }
    WriteBytes(data_, bytes);

    GridStore expected;
    ReadCellByCell(expected, bytes, 1);
    GridStore grid;
    ASSERT_TRUE(LoadPortfolio(grid, 1, data_).ok);
    // Compared as a plain condition, since ASSERT_EQ would print both pictures, many megabytes
    // each, on a mismatch.
    ASSERT_TRUE(Picture(grid) == Picture(expected));
}

}  // namespace
