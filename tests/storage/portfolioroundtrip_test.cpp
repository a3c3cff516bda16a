// What a save writes, a load reads back into the same cells.

#include "storage/portfolio.h"

#include "grid/gridstore.h"
#include "tests/storage/storagetestsupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <unistd.h>

using namespace std::string_literals;

namespace {

// A grid that must survive a save and a load. Its texts may not contain a semicolon, hash or line
// feed: a save writes them unchanged, and the load would then split the text.
struct RoundTripCase {
    const char* name;
    // Includes the header row, so the file gets one record fewer: 10 rows make 9 records.
    int rowCount;
    std::vector<CellText> cells;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

// Fills every column of rows 1 to `rows`. The caller needs a row count of `rows` + 1, as in 2001
// for 2000, or the last row would be hidden and not saved.
std::vector<CellText> RandomCells(int rows) {
    // Any byte but the three separators.
    std::mt19937 random(7);
    std::vector<CellText> cells;
    for (int row = 1; row <= rows; ++row)
        for (int col = 0; col < GridStore::ColCount; ++col) {
            // The length is 0 to 11, so some cells stay empty. The spaces only reserve room and
            // are all overwritten below.
            std::string text(random() % 12, ' ');
            for (char& byte : text) {
                // Draws again until the byte is no separator. NUL, carriage return and bytes above
                // 127 are kept.
                do byte = static_cast<char>(random() % 256);
                while (byte == ';' || byte == '#' || byte == '\n');
            }
            cells.push_back({col, row, text});
        }
    return cells;
}

// clang-format off
const RoundTripCase RoundTripCases[] = {
    {"TypicalPositions",
     3,
     {{0, 1, "IBM"}, {1, 1, "100"}, {2, 1, "12 3/8"}, {3, 1, "1247,49"}, {4, 1, "13"},
      {5, 1, "1290,01"}, {6, 1, "42,52"}, {7, 1, "3,41"}, {0, 2, "SAP"}, {1, 2, "10"}, {2, 2, "98,5"}}},
    {"EmptyRowsBetweenAndAtTheEnd", 6, {{0, 2, "A"}, {7, 4, "z"}}},
    {"AllRowsEmpty", 10, {}},
    {"ControlAndHighBytes", 2, {{0, 1, "\r"}, {1, 1, "\0"s}, {2, 1, "\x80\xff"}, {7, 1, " \t "}}},
    {"ManyRandomRows", 2001, RandomCells(2000)},
};
// clang-format on

class RoundTripTest : public ScratchDirectory, public ::testing::WithParamInterface<RoundTripCase> {};

// The saved grid doubles as the expected one, after its hidden text is removed and its row count
// is set to what each margin should give.
TEST_P(RoundTripTest, LoadGivesBackWhatWasSaved) {
    const RoundTripCase& c = GetParam();
    GridStore saved(c.rowCount);
    Fill(saved, c.cells);
    // Hidden texts are not saved, and so not loaded.
    saved.SetCell(0, c.rowCount, "hidden");
    ASSERT_TRUE(SavePortfolio(saved, data_).ok);
    saved.SetCell(0, c.rowCount, "");

    for (int margin : {1, 2}) {
        // Begins with more rows than either margin leads to, so the load has to bring the count
        // down.
        GridStore loaded(c.rowCount + 5);
        const PortfolioResult result = LoadPortfolio(loaded, margin, data_);
        ASSERT_TRUE(result.ok) << result.reason;
        // The file holds rowCount - 1 records. With 6 rows that is 5 records: margin 1 gives 6
        // rows again, margin 2 gives 7.
        saved.SetRowCount(c.rowCount - 1 + margin);
        EXPECT_EQ(Picture(loaded), Picture(saved)) << "margin " << margin;
    }
}

// Needs margin 1, which restores the row count that was saved. With margin 2 the spare row would
// be written as one more record.
TEST_P(RoundTripTest, SaveAfterReloadWritesTheSameBytes) {
    const RoundTripCase& c = GetParam();
    GridStore grid(c.rowCount);
    Fill(grid, c.cells);
    ASSERT_TRUE(SavePortfolio(grid, data_).ok);
    // Taken now because the second save goes to the same file.
    const std::string first = ReadBytes(data_);

    GridStore reloaded;
    ASSERT_TRUE(LoadPortfolio(reloaded, 1, data_).ok);
    ASSERT_TRUE(SavePortfolio(reloaded, data_).ok);
    EXPECT_TRUE(ReadBytes(data_) == first);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTripTest, ::testing::ValuesIn(RoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each start-up followed by a save adds the empty spare row to the file.
TEST_F(ScratchDirectory, StartUpThenSaveAddsOneEmptyRecord) {
    // Each turn of the loop starts from the file the turn before left. Two records and margin 2
    // make 4 rows, saved as 3 records; those make 5 rows, saved as 4.
    WriteBytes(data_, "A;1;;;;;;x#B;2;;;;;;y#");
    for (const char* expected : {"A;1;;;;;;x#B;2;;;;;;y#;;;;;;;#", "A;1;;;;;;x#B;2;;;;;;y#;;;;;;;#;;;;;;;#"}) {
        GridStore grid;
        ASSERT_TRUE(LoadPortfolio(grid, 2, data_).ok);
        ASSERT_TRUE(SavePortfolio(grid, data_).ok);
        EXPECT_EQ(ReadBytes(data_), expected);
    }
}

// Without a path both go to "data.pdb" in the working directory of the moment.
TEST_F(ScratchDirectory, DefaultFileIsInTheWorkingDirectory) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    GridStore grid(2);
    grid.SetCell(0, 1, "here");
    const PortfolioResult saved = SavePortfolio(grid);
    GridStore loaded;
    const PortfolioResult load = LoadPortfolio(loaded, 1);
    // Put back before the first ASSERT, which would leave the test at once and let later tests run
    // in the scratch folder.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(saved.ok) << saved.reason;
    ASSERT_TRUE(load.ok) << load.reason;
    EXPECT_EQ(ReadBytes(dir_ / "data.pdb"), "here;;;;;;;#");
    EXPECT_EQ(loaded.Cell(0, 1), "here");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

}  // namespace
