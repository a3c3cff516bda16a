// The evaluation of rows laid out in a loaded file's bytes, shared with the
// second thread: the texts written in place beside a row the other thread
// reads, and rows that outgrow their bytes, come out as in a store of copies.

#include "bench/storage/positions.h"
#include "calc/evaluaterows.h"
#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "grid/gridstore.h"
#include "tests/grid/adoptedrecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Rows 1 to records.size() as a load of their data file leaves them: in
// place where they qualify.
void LoadInPlace(GridStore& grid, const std::vector<Texts>& records) {
    const AdoptedRecords bytes = AdoptedRecords::Of(records);
    grid.AdoptBytes(bytes.memory, bytes.size);
    grid.SetRowCount(static_cast<int>(records.size()) + 1);
    for (std::size_t r = 0; r < records.size(); ++r)
        grid.SetRowInPlace(static_cast<int>(r) + 1, bytes.Views(r, records));
}

void LoadCopies(GridStore& grid, const std::vector<Texts>& records) {
    grid.SetRowCount(static_cast<int>(records.size()) + 1);
    for (std::size_t r = 0; r < records.size(); ++r)
        for (int col = 0; col < GridStore::ColCount; ++col) grid.SetCell(col, static_cast<int>(r) + 1, records[r][col]);
}

std::string Evaluated(GridStore& grid, const RowsAheadParameters& sharing) {
    try {
        EvaluateRows(grid, "     9,99", sharing);
    } catch (const Exception& failure) {
        return failure.Message() + " in row " + std::to_string(failure.Cell().value_or(FailedCell{}).row);
    }
    return "evaluated";
}

struct Case {
    const char* name;
    // Positions evaluated before (their texts shrink in place), only typed
    // in (they outgrow their bytes), or mixed; and a failing row, if any.
    int evaluated;
    int typedIn;
    int failingRow;
};

const Case Cases[] = {
    {"EvaluatedRowsRewrittenInPlace", 3000, 0, 0},
    {"TypedInRowsOutgrowTheirBytes", 0, 3000, 0},
    {"MixedWithAFailureFarDown", 1500, 1500, 2500},
};

class EvaluateInPlace : public ::testing::TestWithParam<Case> {};

TEST_P(EvaluateInPlace, SameTextsAsInAStoreOfCopies) {
    const Case& c = GetParam();
    const ScopedFormatSettings settings(',', '.');
    std::vector<Texts> records;
    for (int i = 0; i < c.evaluated + c.typedIn; ++i) {
        Texts texts = positions::TypicalPosition(static_cast<std::uint64_t>(i));
        if (i % 2 == 1 || i >= c.evaluated)
            for (const int col : {3, 5, 6, 7}) texts[col].clear();
        records.push_back(texts);
    }
    if (c.failingRow > 0) records[static_cast<std::size_t>(c.failingRow) - 1][2] = "abc";
    RowsAheadParameters sharing;
    sharing.chunkRows = 16;
    sharing.minCpus = 1;

    GridStore inPlace;
    LoadInPlace(inPlace, records);
    GridStore copies;
    LoadCopies(copies, records);
    EXPECT_EQ(Evaluated(inPlace, sharing), Evaluated(copies, {}));
    for (int row = 1; row <= static_cast<int>(records.size()); ++row)
        for (int col = 0; col < GridStore::ColCount; ++col)
            ASSERT_EQ(inPlace.Cell(col, row), copies.Cell(col, row)) << "cell " << col << "," << row;
}

INSTANTIATE_TEST_SUITE_P(Cases, EvaluateInPlace, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
