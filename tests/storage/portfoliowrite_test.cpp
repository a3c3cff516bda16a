// The exact bytes a save produces.

#include "storage/portfolio.h"

#include "grid/gridstore.h"
#include "tests/storage/storagetestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// A grid and the bytes its save must produce, byte for byte.
struct WriteCase {
    const char* name;
    // Rows 1 to rowCount - 1 are written, each as a record even when empty. Row 0 and rows from
    // rowCount on are left out, so a count of 1 gives an empty file.
    int rowCount;
    std::vector<CellText> cells;
    std::string bytes;
};

// clang-format off
const WriteCase WriteCases[] = {
    {"OneRowTwoCells", 2, {{0, 1, "ABC"}, {1, 1, "100"}}, "ABC;100;;;;;;#"},
    {"InitialTenRowsAllEmpty", 10, {}, Repeat(";;;;;;;#", 9)},
    {"SpareRowAfterStartupLoad",
     4,
     {{0, 1, "IBM"}, {1, 1, "100"}, {2, 1, "12 3/8"}, {3, 1, "1247,49"}, {4, 1, "13"},
      {5, 1, "1290,01"}, {6, 1, "42,52"}, {7, 1, "3,41"}, {0, 2, "SAP"}, {7, 2, "x"}},
     "IBM;100;12 3/8;1247,49;13;1290,01;42,52;3,41#SAP;;;;;;;x#;;;;;;;#"},
    {"HeaderRowAndHiddenRowsLeftOut",
     3,
     {{0, 0, " Stock"}, {7, 0, " Profit %"}, {0, 2, "B"}, {0, 3, "hidden"}, {7, 9, "hidden"}},
     ";;;;;;;#B;;;;;;;#"},
    {"OnlyTheHeaderRow", 1, {{0, 0, " Stock"}, {0, 1, "hidden"}}, ""},
    {"HighBytesNulAndCarriageReturn",
     2,
     {{0, 1, "\x80\xe9\xff"}, {3, 1, "a\0b"s}, {7, 1, "\r"}},
     "\x80\xe9\xff;;;a\0b;;;;\r#"s},
    {"SeparatorsInsideTextsUnchanged", 2, {{0, 1, "A;B"}, {6, 1, "x#y"}, {7, 1, "l\nf"}},
     "A;B;;;;;;x#y;l\nf#"},
    {"LastColumnOnly", 3, {{7, 2, "3,41"}}, ";;;;;;;#;;;;;;;3,41#"},
};
// clang-format on

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class WriteTest : public ScratchDirectory, public ::testing::WithParamInterface<WriteCase> {};

// Saves where no file exists yet. The folder must then hold the data file alone, with no temporary
// file beside it.
TEST_P(WriteTest, WritesExactBytes) {
    const WriteCase& c = GetParam();
    GridStore grid(c.rowCount);
    Fill(grid, c.cells);
    const PortfolioResult result = SavePortfolio(grid, data_);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(Escaped(ReadBytes(data_)), Escaped(c.bytes));
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

TEST_P(WriteTest, ReplacesLongerPreviousContents) {
    const WriteCase& c = GetParam();
    // Longer than the bytes of any case, so a save that wrote over the old file without cutting it
    // would leave a tail of z's.
    WriteBytes(data_, std::string(100000, 'z'));
    GridStore grid(c.rowCount);
    Fill(grid, c.cells);
    ASSERT_TRUE(SavePortfolio(grid, data_).ok);
    EXPECT_EQ(Escaped(ReadBytes(data_)), Escaped(c.bytes));
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteTest, ::testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows beyond one write chunk, and a text larger than a chunk, come out whole
// and in order.
TEST_F(ScratchDirectory, WritesLargeGridsInOrder) {
    GridStore grid(1);
    std::string expected;
    const int rows = 60000;
    grid.SetRowCount(rows + 1);
    // 3 MiB in one cell, placed in the middle row so that ordinary records come both before and
    // after it.
    const std::string huge(3 << 20, 'h');
    for (int row = 1; row <= rows; ++row) {
        std::string stock(1, 'S');
        stock += std::to_string(row);
        // The remainder gives last columns of one or two digits, so record lengths vary: row 96
        // ends in "96", row 97 in "0".
        const std::string last = std::to_string(row % 97);
        const std::string middle = row == rows / 2 ? huge : std::string();
        grid.SetCell(0, row, stock);
        grid.SetCell(3, row, middle);
        grid.SetCell(7, row, last);
        // The first three semicolons end columns 0 to 2, the other four end columns 3 to 6. Row 1
        // becomes "S1;;;;;;;1#", although five of its columns were never set.
        expected += stock + ";;;" + middle + ";;;;" + last + "#";
    }
    ASSERT_TRUE(SavePortfolio(grid, data_).ok);
    const std::string written = ReadBytes(data_);
    // Checked first, so a wrong length is reported as two numbers. The contents are compared as a
    // plain condition to keep megabytes out of the message.
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

TEST_F(ScratchDirectory, KeepsPermissionsOfThePreviousFile) {
    WriteBytes(data_, "old#");
    // Differs from the 0644 that a new file gets under the common umask of 022, so there a save
    // that made a file with default permissions would be noticed.
    std::filesystem::permissions(data_, std::filesystem::perms(0640));
    GridStore grid(2);
    ASSERT_TRUE(SavePortfolio(grid, data_).ok);
    EXPECT_EQ(std::filesystem::status(data_).permissions(), std::filesystem::perms(0640));
}

TEST_F(ScratchDirectory, NewFileFollowsTheUmask) {
    // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The umask belongs to the
    // whole process, so it is put back before any check can end the test.
    const mode_t previous = ::umask(027);
    GridStore grid(2);
    const PortfolioResult result = SavePortfolio(grid, data_);
    ::umask(previous);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(std::filesystem::status(data_).permissions(), std::filesystem::perms(0640));
}

// A save writes the file a link names, existing or not yet, and keeps the
// link; a relative link is read from the link's folder.
struct LinkCase {
    const char* name;
    // The path stored in the link at data_, relative to the scratch folder.
    const char* to;
    const char* target;  // the file written, in the scratch folder
    // Whether the target is there before the save; if not, the save has to create it.
    bool existing;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

const LinkCase LinkCases[] = {
    {"ToExistingFile", "real.pdb", "real.pdb", true},
    {"Dangling", "real.pdb", "real.pdb", false},
    {"DanglingIntoSubfolder", "sub/real.pdb", "sub/real.pdb", false},
    {"DanglingThroughSecondLink", "second", "real.pdb", false},
};

class LinkTest : public ScratchDirectory, public ::testing::WithParamInterface<LinkCase> {};

// Follows data_ to the file at the end of the links. Writing there must leave the link itself in
// place.
TEST_P(LinkTest, WritesTheTargetAndKeepsTheLink) {
    const LinkCase& c = GetParam();
    // Made for every case, so "DanglingIntoSubfolder" lacks only the file and not its folder.
    std::filesystem::create_directory(dir_ / "sub");
    // The middle step of "DanglingThroughSecondLink": data_ leads to "second", which leads to
    // real.pdb, and that file does not exist yet.
    std::filesystem::create_symlink("real.pdb", dir_ / "second");
    if (c.existing) WriteBytes(dir_ / c.target, "old#");
    std::filesystem::create_symlink(c.to, data_);
    GridStore grid(2);
    grid.SetCell(0, 1, "new");
    const PortfolioResult result = SavePortfolio(grid, data_);
    ASSERT_TRUE(result.ok) << result.reason;
    // Looks at data_ itself without following it, so a save that put a regular file in the link's
    // place would fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(data_));
    EXPECT_EQ(ReadBytes(dir_ / c.target), "new;;;;;;;#");
    // Read through the link, which shows that it still leads to the file just written.
    EXPECT_EQ(ReadBytes(data_), "new;;;;;;;#");
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkTest, ::testing::ValuesIn(LinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
