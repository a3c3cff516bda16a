/*
 * Runs EvaluateRows over grids of texts and checks the cells it leaves, the failure it throws and
 * the cells an observer is told about. Hand-worked tables come first: one holds EvaluateRows to
 * given results, another holds ReferenceEvaluateRows to the order of its single writes. Generated
 * rows then tie the two together, by running both on equal grids and comparing the outcomes. A run
 * needs its format settings in place first and its grid filled before an observer is attached, or
 * the texts would be read with the wrong separators and the filling would be logged as writes.
 */
#include "calc/evaluaterows.h"

#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "grid/gridobserver.h"
#include "grid/gridstore.h"
#include "tests/reference/referenceevaluaterows.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Row = std::array<std::string, GridStore::ColCount>;

const Row Headers = {" Stock", " Shares", " Buy ", " B.total", " Sell", " S.total", " Profit $", " Profit %"};
const char* const DefaultCommission = "     9,99";

// The worked example, before and after a run with the default commission in
// a comma locale.
const Row Example = {"IBM", "10", "12 3/8", "b", "13", "s", "p", "%"};
// 10 * 12.375 + 9.99 = 133.74 is paid and 10 * 13 - 9.99 = 120.01 is received; the difference of
// -13.73 is -10.27 percent of 133.74.
const Row ExampleDone = {"IBM", "10", "12 3/8", "133,74", "13", "120,01", "-13,73", "-10,27"};
// Below a failing row: its empty inputs would turn into "0" if it were reached.
const Row Later = {"SAP", "", "", "old b", "", "old s", "old p", "old %"};

// `first`, then `repeated` until the text holds `bytes`, then `last`.
std::string Repeated(const char* first, const char* repeated, std::size_t bytes, const char* last = "") {
    // The text may pass `bytes` by part of one repetition: "0" and 5000 times " 1/222" make 30001
    // characters for 30000. `repeated` must not be empty, or the loop would not end.
    std::string text = first;
    while (text.size() < bytes) text += repeated;
    return text + last;
}

// A price of thousands of fractions, the last of which stands; and one whose
// last fraction divides by zero after all the others were written.
const std::string ManyFractions = Repeated("0", " 1/222", 30000);
// With ten shares each fraction before the last gives a buying total of 10 / 222 + 9.99 =
// 10.035045045045, so that text stands in column 3 when the run stops.
const std::string ManyFractionsFailing = Repeated("0", " 1/222", 30000, " 1/0");

struct Write {
    int col;
    int row;
    std::string text;
    friend bool operator==(const Write&, const Write&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Write& w) {
        return os << "(" << w.col << "," << w.row << ",\"" << w.text << "\")";
    }
};

// Records each write with the text the cell holds right after it.
class WriteLog : public GridObserver {
public:
    explicit WriteLog(const GridStore& grid) : grid_(grid) {}
    // The text is read from the grid during the call, so two writes to one cell give two true
    // entries only if each is told before the next is made. Several columns told together would be
    // logged from left to right, not in the order written.
    void CellsChanged(const ChangedCells& cells) override {
        if (cells.FirstRow() != cells.LastRow()) ADD_FAILURE() << "rows written in one go";
        const int row = cells.FirstRow();
        for (int col = 0; col < GridStore::ColCount; ++col)
            if (cells.Contains(col, row)) writes.push_back({col, row, std::string(grid_.Cell(col, row))});
    }
    // Evaluating is expected to change texts only, so a notice about the grid's shape fails the
    // test.
    void RowCountChanged(int, int) override { ADD_FAILURE() << "row count changed"; }
    void ColumnMoved(int, int) override { ADD_FAILURE() << "column moved"; }
    void RowsShifted(int, int, int, int) override { ADD_FAILURE() << "rows shifted"; }

    std::vector<Write> writes;

private:
    const GridStore& grid_;
};

// Element r goes to grid row r + 1, below the headers. The grid may have fewer rows than are
// filled: those texts then lie below the row count, as hidden rows, which ExpectRows and
// Evaluate() read back to find stray writes.
void Fill(GridStore& grid, const std::vector<Row>& rows) {
    for (int c = 0; c < GridStore::ColCount; ++c) grid.SetCell(c, 0, Headers[c]);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < GridStore::ColCount; ++c) grid.SetCell(c, static_cast<int>(r) + 1, rows[r][c]);
}

void ExpectRows(const GridStore& grid, const std::vector<Row>& rows) {
    for (int c = 0; c < GridStore::ColCount; ++c) EXPECT_EQ(grid.Cell(c, 0), Headers[c]);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < GridStore::ColCount; ++c)
            EXPECT_EQ(std::string(grid.Cell(c, static_cast<int>(r) + 1)), rows[r][c])
                << "col " << c << " row " << r + 1;
}

struct RunCase {
    const char* name;
    char decimal;
    std::string commission;
    std::vector<Row> before;
    std::vector<Row> after;
    // Null for a run that completes.
    const std::type_info* failure;
    std::string message;
    // The cell the failure names, as Where() gives it.
    std::string at;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Turns the failed cell into a short text, such as "col 2 row 2 price" or "commission row 1 text",
// so that one comparison covers column, row and cause. A failure without a cell gives "nowhere".
std::string Where(const Exception& failure) {
    if (!failure.Cell()) return "nowhere";
    const FailedCell& cell = *failure.Cell();
    std::string where = cell.col == FailedCell::Commission ? "commission" : "col " + std::to_string(cell.col);
    where += " row " + std::to_string(cell.row);
    switch (cell.cause) {
        case FailedCell::Cause::NotANumber:
            return where + " text";
        case FailedCell::Cause::NotAPrice:
            return where + " price";
        case FailedCell::Cause::Result:
            return where + " result";
    }
    return where;
}

// The failing rows show how far a row gets before it stops. Empty inputs turn into "0" before any
// total, so a row whose shares are "ten" still has its empty price filled in. A price in notation
// is worked out before a plain one: with "abc" and "13 1/2" the selling total 125,01 is already
// written when the buying price fails. A loss over a buying total of zero, as in -9,99 + 9,99 = 0,
// is a division by zero, while 0 / 0 is an invalid operation.
const RunCase RunCases[] = {
    {"WorkedExampleComma", ',', DefaultCommission, {Example}, {ExampleDone}, nullptr, "", ""},
    {"WorkedExamplePoint",
     '.',
     "     9.99",
     {Example},
     {{"IBM", "10", "12 3/8", "133.74", "13", "120.01", "-13.73", "-10.27"}},
     nullptr,
     "",
     ""},
    // In a point locale the comma cannot be the decimal separator, nor a
    // thousands separator before two digits.
    {"CommaCommissionInPointLocale",
     '.',
     DefaultCommission,
     {{"", "", "", "b", "", "s", "p", "%"}},
     {{"", "0", "0", "b", "0", "s", "p", "%"}},
     &typeid(EVariantError),
     "Invalid variant type conversion",
     "commission row 1 text"},
    {"EmptyRowsGetDefaults",
     ',',
     DefaultCommission,
     {Row{}, {"X", "", "5", "", "7", "", "", ""}},
     {{"", "0", "0", "9,99", "0", "-9,99", "-19,98", "-200,00"},
      {"X", "0", "5", "9,99", "7", "-9,99", "-19,98", "-200,00"}},
     nullptr,
     "",
     ""},
    {"EqualTotalsGiveZero",
     ',',
     DefaultCommission,
     {{"X", "1", "0", "", "19,98", "", "", ""}},
     {{"X", "1", "0", "9,99", "19,98", "9,99", "0,00", "0,00"}},
     nullptr,
     "",
     ""},
    {"SellNotationLongerThanBuy",
     ',',
     DefaultCommission,
     {{"X", "10", "10", "", "10 1/2", "", "", ""}},
     {{"X", "10", "10", "109,99", "10 1/2", "95,01", "-14,98", "-13,62"}},
     nullptr,
     "",
     ""},
    {"ZeroCommissionStopsAtEmptyRow",
     ',',
     "0",
     {Example, Row{}, Later},
     {{"IBM", "10", "12 3/8", "123,75", "13", "130", "6,25", "5,05"}, {"", "0", "0", "0", "0", "0", "0", ""}, Later},
     &typeid(EInvalidOp),
     "Invalid floating point operation",
     "col 7 row 2 result"},
    {"CommissionOfBlanks",
     ',',
     "     ",
     {{"", "", "5", "b", "6", "s", "p", "%"}, Later},
     {{"", "0", "5", "b", "6", "s", "p", "%"}, Later},
     &typeid(EVariantError),
     "Invalid variant type conversion",
     "commission row 1 text"},
    {"SharesRejectedInRowThreeOfFive",
     ',',
     DefaultCommission,
     {Example, Example, {"X", "ten", "", "b", "13", "s", "p", "%"}, Later, Later},
     {ExampleDone, ExampleDone, {"X", "ten", "0", "b", "13", "s", "p", "%"}, Later, Later},
     &typeid(EVariantError),
     "Invalid variant type conversion",
     "col 1 row 3 text"},
    {"SharesInNotation",
     ',',
     DefaultCommission,
     {Example, {"X", "10 1/2", "12", "b", "13", "s", "p", "%"}, Later},
     {ExampleDone, {"X", "10 1/2", "12", "b", "13", "s", "p", "%"}, Later},
     &typeid(EVariantError),
     "Invalid variant type conversion",
     "col 1 row 2 text"},
    {"PlainBuyRejectedAfterSellNotation",
     ',',
     DefaultCommission,
     {Example, {"X", "10", "abc", "b", "13 1/2", "s", "p", "%"}, Later},
     {ExampleDone, {"X", "10", "abc", "b", "13 1/2", "125,01", "p", "%"}, Later},
     &typeid(EVariantError),
     "Invalid variant type conversion",
     "col 2 row 2 text"},
    {"PlainSellRejected",
     ',',
     DefaultCommission,
     {Example, {"X", "10", "12,375", "b", "13x", "s", "p", "%"}, Later},
     {ExampleDone, {"X", "10", "12,375", "133,74", "13x", "s", "p", "%"}, Later},
     &typeid(EVariantError),
     "Invalid variant type conversion",
     "col 4 row 2 text"},
    {"NotationPartRejectedAfterEarlierSlash",
     ',',
     DefaultCommission,
     {Example, {"X", "10", "12 3/", "b", "1/2", "s", "p", "%"}, Later},
     {ExampleDone, {"X", "10", "12 3/", "b", "1/2", "-4,99", "p", "%"}, Later},
     &typeid(EConvertError),
     "'' is not a valid floating point value",
     "col 2 row 2 price"},
    {"ZeroDenominator",
     ',',
     DefaultCommission,
     {Example, {"X", "10", "1 1/0", "b", "", "s", "p", "%"}, Later},
     {ExampleDone, {"X", "10", "1 1/0", "b", "0", "s", "p", "%"}, Later},
     &typeid(EZeroDivide),
     "Floating point division by zero",
     "col 2 row 2 price"},
    {"ManyFractionsLastStands",
     ',',
     DefaultCommission,
     {{"X", "10", ManyFractions, "b", "13", "s", "p", "%"}},
     {{"X", "10", ManyFractions, "10,035045045045", "13", "120,01", "109,97", "1095,91"}},
     nullptr,
     "",
     ""},
    {"ManyFractionsFailAtTheLast",
     ',',
     DefaultCommission,
     {Example, {"X", "10", ManyFractionsFailing, "b", "", "s", "p", "%"}, Later},
     {ExampleDone, {"X", "10", ManyFractionsFailing, "10,035045045045", "0", "s", "p", "%"}, Later},
     &typeid(EZeroDivide),
     "Floating point division by zero",
     "col 2 row 2 price"},
    {"ProductBeyondDoubleRange",
     ',',
     DefaultCommission,
     {Example, {"X", "1E200", "1E200", "b", "1", "s", "p", "%"}, Later},
     {ExampleDone, {"X", "1E200", "1E200", "b", "1", "s", "p", "%"}, Later},
     &typeid(EOverflow),
     "Floating point overflow",
     "col 3 row 2 result"},
    {"ZeroBuyTotalWithLoss",
     ',',
     DefaultCommission,
     {Example, {"X", "1", "-9,99", "b", "5", "s", "p", "%"}, Later},
     {ExampleDone, {"X", "1", "-9,99", "0", "5", "-4,99", "-4,99", "%"}, Later},
     &typeid(EZeroDivide),
     "Floating point division by zero",
     "col 7 row 2 result"},
    {"PercentBeyondSingleRange",
     ',',
     DefaultCommission,
     {Example, {"X", "1", "0", "b", "1E300", "s", "p", "%"}, Later},
     {ExampleDone, {"X", "1", "0", "9,99", "1E300", "1E300", "1E300", "1,001001001001E301"}, Later},
     &typeid(EVariantError),
     "Invalid variant type conversion",
     "col 7 row 2 result"},
    {"ProfitBeyondSingleRange",
     ',',
     DefaultCommission,
     {Example, {"X", "1", "1E40", "b", "2E40", "s", "p", "%"}, Later},
     {ExampleDone, {"X", "1", "1E40", "1E40", "2E40", "2E40", "1E40", "100,00"}, Later},
     &typeid(EVariantError),
     "Invalid variant type conversion",
     "col 6 row 2 result"},
};

class EvaluateRowsRun : public testing::TestWithParam<RunCase> {};

TEST_P(EvaluateRowsRun, WritesUpToTheFailure) {
    const RunCase& c = GetParam();
    ScopedFormatSettings settings(c.decimal, c.decimal == ',' ? '.' : ',');
    GridStore grid(static_cast<int>(c.before.size()) + 1);
    Fill(grid, c.before);

    try {
        EvaluateRows(grid, c.commission);
        EXPECT_EQ(c.failure, nullptr) << "completed, expected " << c.message;
    } catch (const Exception& e) {
        // Must stop here: the next line dereferences c.failure, which is null for a case that
        // should have completed.
        ASSERT_NE(c.failure, nullptr) << "failed with " << e.Message();
        // The exception is caught by reference to its base, so typeid gives the type thrown. The
        // comparison is exact: a class derived from the expected one does not pass.
        EXPECT_EQ(typeid(e), *c.failure) << typeid(e).name();
        EXPECT_EQ(e.Message(), c.message);
        EXPECT_EQ(Where(e), c.at);
    }
    // Checked after a failure too, because what was written before it stays. A profit of 1E40 is
    // beyond the single range, and its row keeps the rounded percentage "100,00" although column 6
    // then fails.
    ExpectRows(grid, c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, EvaluateRowsRun, testing::ValuesIn(RunCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// Every write of one row, in order, including those a later write replaces:
// the order the rules make them in, which the reference makes each write in
// and an observer of it hears.
struct OrderCase {
    const char* name;
    Row row;
    std::vector<Write> writes;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// After both totals come the profit, the percentage in full, the percentage with two decimals and
// the profit again. A price in notation has its total written before a plain one. Of two in
// notation, the one whose slash stands earlier goes first, and buying goes first on a tie: "1/2"
// has its slash at index 1 and "12 3/8" at index 4, so selling leads there. Each fraction writes a
// total: for " 1/2  1/4" 10 * 0.5 + 9.99 = 14.99 is replaced by 10 * 0.25 + 9.99 = 12.49.
const OrderCase OrderCases[] = {
    {"WorkedExample",
     Example,
     {{3, 1, "133,74"},
      {5, 1, "120,01"},
      {6, 1, "-13,73"},
      {7, 1, "-10,266188126215"},
      {7, 1, "-10,27"},
      {6, 1, "-13,73"}}},
    {"DefaultsFirst",
     Row{},
     {{1, 1, "0"},
      {2, 1, "0"},
      {4, 1, "0"},
      {3, 1, "9,99"},
      {5, 1, "-9,99"},
      {6, 1, "-19,98"},
      {7, 1, "-200"},
      {7, 1, "-200,00"},
      {6, 1, "-19,98"}}},
    {"TwoFractionsInBuyLastStands",
     {"X", "10", " 1/2  1/4", "", "2", "", "", ""},
     {{3, 1, "14,99"},
      {3, 1, "12,49"},
      {5, 1, "10,01"},
      {6, 1, "-2,48"},
      {7, 1, "-19,8558847077662"},
      {7, 1, "-19,86"},
      {6, 1, "-2,48"}}},
    {"SellNotationBeforePlainBuy",
     {"X", "10", "12,375", "", "13 1/2", "", "", ""},
     {{5, 1, "125,01"},
      {3, 1, "133,74"},
      {6, 1, "-8,73"},
      // The totals' doubles differ by 8.730000000000004, which shows in
      // the fifteenth digit.
      {7, 1, "-6,52759084791387"},
      {7, 1, "-6,53"},
      {6, 1, "-8,73"}}},
    {"EarlierSellSlashFirst",
     {"X", "10", "12 3/8", "", "1/2", "", "", ""},
     {{5, 1, "-4,99"},
      {3, 1, "133,74"},
      {6, 1, "-138,73"},
      {7, 1, "-103,731120083745"},
      {7, 1, "-103,73"},
      {6, 1, "-138,73"}}},
    {"SamePositionBuyFirst",
     {"X", "10", "1 1/2", "", "2 1/2", "", "", ""},
     {{3, 1, "24,99"},
      {5, 1, "15,01"},
      {6, 1, "-9,98"},
      {7, 1, "-39,9359743897559"},
      {7, 1, "-39,94"},
      {6, 1, "-9,98"}}},
};

class EvaluateRowsOrder : public testing::TestWithParam<OrderCase> {};

// Runs the reference because WriteLog needs each write told at once; the batch of EvaluateRows
// would tell of them together.
TEST_P(EvaluateRowsOrder, WritesInOrder) {
    ScopedFormatSettings settings(',', '.');
    GridStore grid(2);
    Fill(grid, {GetParam().row});
    WriteLog log(grid);
    grid.SetObserver(&log);
    ReferenceEvaluateRows(grid, DefaultCommission);
    EXPECT_EQ(log.writes, GetParam().writes);
}

INSTANTIATE_TEST_SUITE_P(Table, EvaluateRowsOrder, testing::ValuesIn(OrderCases),
                         [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST(EvaluateRows, HeaderOnlyGridIsLeftAlone) {
    for (const auto evaluate : {&EvaluateRows, &ReferenceEvaluateRows}) {
        ScopedFormatSettings settings(',', '.');
        GridStore grid(1);
        Fill(grid, {Row{}});  // a hidden row below the header
        WriteLog log(grid);
        grid.SetObserver(&log);
        // A commission that fails at the first total: no row is evaluated.
        EXPECT_NO_THROW(evaluate(grid, "     "));
        EXPECT_TRUE(log.writes.empty());
        // Had the hidden row been evaluated, its empty inputs would have become "0".
        ExpectRows(grid, {Row{}});
    }
}

// Lowers the row count while the first row is being written.
class ShrinkOnWrite : public GridObserver {
public:
    explicit ShrinkOnWrite(GridStore& grid) : grid_(grid) {}
    void CellsChanged(const ChangedCells& cells) override {
        // Happens on each write to row 1, so the count is set to 2 repeatedly; the header and row
        // 1 remain.
        if (cells.FirstRow() == 1) grid_.SetRowCount(2);
    }
    void RowCountChanged(int, int) override {}
    void ColumnMoved(int, int) override {}
    void RowsShifted(int, int, int, int) override {}

private:
    GridStore& grid_;
};

// Only the reference lets an observer act between writes; EvaluateRows,
// whose batch tells nothing until it closes, reads the count as often.
TEST(EvaluateRows, RowCountIsReadBeforeEachRow) {
    ScopedFormatSettings settings(',', '.');
    GridStore grid(4);
    Fill(grid, {Example, Later, Later});
    ShrinkOnWrite shrink(grid);
    grid.SetObserver(&shrink);
    ReferenceEvaluateRows(grid, DefaultCommission);
    // A run that took the count of 4 once at the start would go on to row 2 and turn its empty
    // inputs into "0". The texts of Later must stand, though they now lie below the count.
    ExpectRows(grid, {ExampleDone, Later, Later});
}

// Hears every write and changes nothing.
class Listener : public GridObserver {
public:
    void RowCountChanged(int, int) override {}
    void ColumnMoved(int, int) override {}
    void RowsShifted(int, int, int, int) override {}
    void CellsChanged(const ChangedCells& cells) override {
        // A batch may tell of many rows in one notice, so the whole range is walked, unlike in
        // WriteLog, which accepts one row at a time.
        for (int row = cells.FirstRow(); row <= cells.LastRow(); ++row)
            for (int col = 0; col < GridStore::ColCount; ++col)
                if (cells.Contains(col, row)) written.insert({col, row});
    }

    // In a set a cell written several times counts once and the order is dropped; otherwise
    // step-by-step writes and a batch could not compare equal.
    std::set<std::pair<int, int>> written;
};

struct Outcome {
    std::vector<Row> rows;
    std::string failure;  // kind and message, empty for none
    std::set<std::pair<int, int>> written;
};

// The reference, write by write with an observer; EvaluateRows with no
// observer, with one, and inside a batch opened around it.
enum class Path { Reference, NoObserver, Observed, Batched };

Outcome Evaluate(const std::vector<Row>& rows, int rowCount, const std::string& commission, Path path) {
    GridStore grid(rowCount);
    Fill(grid, rows);
    Listener listener;
    if (path != Path::NoObserver) grid.SetObserver(&listener);
    Outcome outcome;
    try {
        // Lives inside the try block so that it closes before the cells and the listener are read
        // below, also when an exception unwinds it. Until it closes, the listener has not been
        // told of the writes.
        std::optional<GridStore::Batch> batch;
        if (path == Path::Batched) batch.emplace(grid);
        if (path == Path::Reference)
            ReferenceEvaluateRows(grid, commission);
        else
            EvaluateRows(grid, commission);
    } catch (const Exception& e) {
        outcome.failure = std::string(typeid(e).name()) + " " + e.Message() + " at " + Where(e);
    }
    // Goes by the filled rows, not by the row count: hidden rows are read as well, but spare rows
    // past the filled ones are not.
    for (int row = 0; row <= static_cast<int>(rows.size()); ++row) {
        Row texts;
        for (int col = 0; col < GridStore::ColCount; ++col) texts[col] = grid.Cell(col, row);
        outcome.rows.push_back(texts);
    }
    outcome.written = listener.written;
    return outcome;
}

// Typical and failing texts of each input column, in both notations.
std::string Pick(std::mt19937& random, const std::vector<std::string>& texts) { return texts[random() % texts.size()]; }

// `whole`, the separator and `fraction`.
std::string Decimal(std::string whole, char separator, const char* fraction) {
    whole += separator;
    whole += fraction;
    return whole;
}

std::vector<Row> GeneratedRows(std::mt19937& random, char decimal, int count) {
    const char other = decimal == ',' ? '.' : ',';
    const std::vector<std::string> shares = {"",   "10",   "100",  Decimal("1", decimal, "5"), "0", "-3", " 7 ",
                                             "33", "2000", "1E200"};
    const std::vector<std::string> prices = {
        "", Decimal("12", decimal, "375"), "13", "12 3/8", "10 1/2", "1/2", "0", Decimal("-9", decimal, "99"),
        "300 7/8", Decimal("31", decimal, "5"), " 1/2  1/4", Decimal("1", decimal, "000"),
        // Totals with more than fifteen digits, which their texts round.
        "1/3", "2 2/7", Decimal("0", decimal, "1"), Decimal("0", decimal, "7"), "1E200",
        // Hundreds of fractions, each writing its total.
        Repeated("0", " 1/7", 2000), Repeated("", " 2/3", 2000)};
    // "1E300" and "1E40" are valid numbers and can stop a run only through a result that is out of
    // range. Texts with fractions fail in the shares column even where they would do as a price.
    const std::vector<std::string> failing = {"abc",
                                              "12 3/",
                                              "1 1/0",
                                              "1E300",
                                              "13x",
                                              "1E40",
                                              Decimal("1", other, "5"),
                                              Repeated("0", " 1/7", 2000, " 1/0"),
                                              Repeated("12", " 1/7", 2000)};
    const std::vector<std::string> old = {"", "old", Decimal("1247", decimal, "49"),
                                          Decimal("-3", decimal, "40981234567891")};
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        // A braced list is evaluated from left to right, so the draws come in a fixed order and a
        // seed gives the same rows each time. As arguments of a function call their order would be
        // open.
        Row row = {"IBM",
                   Pick(random, shares),
                   Pick(random, prices),
                   Pick(random, old),
                   Pick(random, prices),
                   Pick(random, old),
                   Pick(random, old),
                   Pick(random, old)};
        // Now and then a text that stops the run, in any input column.
        if (random() % 12 == 0) row[std::array{1, 2, 4}[random() % 3]] = Pick(random, failing);
        rows.push_back(row);
    }
    return rows;
}

// EvaluateRows on every path against the reference: the same cells, the
// same failure, and to an observer the same cells told as written.
void ExpectEveryPathLikeTheReference(const std::vector<Row>& rows, int rowCount, const std::string& commission) {
    const Outcome expected = Evaluate(rows, rowCount, commission, Path::Reference);
    for (const Path path : {Path::NoObserver, Path::Observed, Path::Batched}) {
        const Outcome actual = Evaluate(rows, rowCount, commission, path);
        // A failed ASSERT leaves only this function, so the callers ask HasFatalFailure() to end
        // their rounds.
        ASSERT_EQ(actual.failure, expected.failure);
        for (std::size_t row = 0; row < expected.rows.size(); ++row)
            ASSERT_EQ(actual.rows[row], expected.rows[row]) << "row " << row;
        // Without an observer nothing was heard, while the reference ran with one, so the two sets
        // would differ.
        if (path != Path::NoObserver) {
            ASSERT_EQ(actual.written, expected.written);
        }
    }
}

// EvaluateRows works a row out on its own texts; it must leave every cell,
// the failure and the cells told as written exactly as the reference, which
// writes into the grid step by step.
TEST(EvaluateRows, MatchesTheReference) {
    // The seed is fixed and the standard defines the sequence of mt19937, so a failing round comes
    // back on the next run.
    std::mt19937 random(20241216);
    for (int round = 0; round < 600; ++round) {
        const char decimal = round % 2 ? ',' : '.';
        ScopedFormatSettings settings(decimal, decimal == ',' ? '.' : ',');
        // The blanks are never a number, and "2,5" is none with a point as the decimal separator.
        // "1E308" is read, but an empty row then has a profit of -1E308 - 1E308, beyond the double
        // range.
        const std::string commission =
            Pick(random, {Decimal("     9", decimal, "99"), Decimal("9", decimal, "99"), "0", "     ", "1E308", "2,5"});
        // One to twelve rows. The count below is their number plus the header, or one less, which
        // hides the last row; with a single row that leaves nothing to evaluate.
        const std::vector<Row> rows = GeneratedRows(random, decimal, 1 + static_cast<int>(random() % 12));
        // Sometimes rows below the count stay hidden.
        const int rowCount = static_cast<int>(rows.size()) + 1 - static_cast<int>(random() % 3 == 0);
        SCOPED_TRACE(testing::Message() << "round " << round);
        ExpectEveryPathLikeTheReference(rows, rowCount, commission);
        if (HasFatalFailure()) return;
    }
}

// Enough rows for the evaluation to share them with a second thread, with at
// most one failure, placed anywhere: in the first rows, where the threads
// meet, in the last ones, or in none; sometimes spare rows below the stored
// ones, and now and then a commission that fails at once.
TEST(EvaluateRows, RowsSharedWithASecondThreadMatchTheReference) {
    std::mt19937 random(20241217);
    for (int round = 0; round < 8; ++round) {
        const char decimal = round % 2 ? ',' : '.';
        ScopedFormatSettings settings(decimal, decimal == ',' ? '.' : ',');
        // These shares and prices are all valid and none is negative. With a commission of 9.99
        // the buying total is at least 9.99, so no row divides by zero and the text planted below
        // is the one that stops the run, except in round 5.
        const std::vector<std::string> shares = {"", "10", "100", "7", "33", Decimal("1", decimal, "5")};
        const std::vector<std::string> prices = {"",      Decimal("12", decimal, "375"), "13", "12 3/8", "1/3",
                                                 "2 2/7", Decimal("0", decimal, "1")};
        const std::vector<std::string> failing = {"abc", "12 3/", "1 1/0", "13x"};
        // Between 9000 and 11999 rows.
        std::vector<Row> rows(9000 + random() % 3000);
        for (Row& row : rows)
            row = {"IBM", Pick(random, shares), Pick(random, prices), "old", Pick(random, prices), "", "", "old"};
        if (round % 4 != 3) {
            // Rounds 0 and 4 fail within the first 50 rows, 1 and 5 anywhere, 2 and 6 within the
            // last 50; 3 and 7 have no failing text. The subtraction cannot wrap, as there are at
            // least 9000 rows.
            const std::size_t at = round % 4 == 0   ? random() % 50
                                   : round % 4 == 1 ? random() % rows.size()
                                                    : rows.size() - 1 - random() % 50;
            rows[at][std::array{1, 2, 4}[random() % 3]] = Pick(random, failing);
        }
        // The blanks of round 5 stop the run in row 1, so the text planted in that round is out of
        // reach unless it stands in that row.
        const std::string commission = round == 5 ? "     " : Decimal("9", decimal, "99");
        // Rounds 0, 3 and 6 have three empty rows past the filled ones. Evaluate() does not read
        // their cells back, but writes to them show in the set of written cells.
        const int rowCount = static_cast<int>(rows.size()) + 1 + (round % 3 == 0 ? 3 : 0);
        SCOPED_TRACE(testing::Message() << "round " << round);
        ExpectEveryPathLikeTheReference(rows, rowCount, commission);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
