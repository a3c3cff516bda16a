// EvaluateRows over small grids built from the input.
//
// Input: one byte of settings (bit 0: comma or point as decimal separator;
// bits 1-3: rows below the filled ones, bit 4: hide the last filled row;
// bits 5-7: k, for long prices), then texts separated by line feeds: the
// commission first, then the cells row by row, eight to a row, from row 1 on.
// When k is not 0, the Buy and Sell texts of row 1 are repeated until each
// holds 16 << k bytes (32 to 2048): prices of hundreds of fractions, which
// mutations of the bytes alone seldom reach. With k = 7 and bits 1-4 clear
// they grow to 256 KB, tens of thousands of fractions; only a few settings
// bytes ask for that, as such a run takes up to a second.
//
// The Buy and Sell texts of every row up to 32 KB must scan as the notation's
// rules read literally, every part cut out as a text of its own: the same
// prices and the same failure.
//
// The run must end exactly as the reference evaluation (tests/reference),
// which computes write by write with Variant, ends the same grid: the same
// texts in every cell and the same failure. Only the
// failure family may escape, each kind with its own message; the header
// row, the Stock column and the hidden rows are never written. Rows
// are independent: each row must end as it ends when evaluated alone in a
// grid of its own, up to the first row that fails alone, which must fail the
// whole run the same way and leave the rows below it untouched. A run that
// succeeds leaves every row with its defaults and two-decimal profits, and
// gives the same texts when it runs again.

#include "fuzzcheck.h"

#include "calc/evaluaterows.h"
#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "calc/numbertext.h"
#include "grid/gridstore.h"
#include "tests/calc/literalpricenotation.h"
#include "tests/reference/referenceevaluaterows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzcheck::Escaped;
using Row = std::array<std::string, GridStore::ColCount>;

constexpr int MaxFilledRows = 8;
// The literal model copies everything before the last blank at each slash.
constexpr std::size_t MaxModelledText = 32 * 1024;

std::string RepeatedTo(std::string_view text, std::size_t bytes) {
    std::string repeated(text);
    if (text.empty()) return repeated;
    while (repeated.size() < bytes) repeated += text;
    return repeated;
}

std::vector<Row> Snapshot(const GridStore& grid, int rows) {
    std::vector<Row> snapshot(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < GridStore::ColCount; ++col)
            snapshot[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = grid.Cell(col, row);
    return snapshot;
}

std::string Cell(int col, int row) { return "cell (" + std::to_string(col) + ", " + std::to_string(row) + ")"; }

// The kind that escaped and its message, empty for none; anything outside
// the family escapes from here too and ends the process.
struct Failure {
    std::string kind;
    std::string message;

    bool operator==(const Failure&) const = default;
    std::string Text() const { return kind.empty() ? "success" : kind + " " + Escaped(message); }
};

// How `evaluate` (EvaluateRows or the reference) ended on the grid.
Failure Run(void (*evaluate)(GridStore&, const AnsiString&), GridStore& grid, const AnsiString& commission) {
    try {
        evaluate(grid, commission);
        return {};
    } catch (const EConvertError& error) {
        const std::string& m = error.Message();
        FUZZ_CHECK(m.size() > 2 && m.front() == '\'' && m.ends_with("' is not a valid floating point value"),
                   "EConvertError " + Escaped(m));
        return {"EConvertError", m};
    } catch (const EVariantError& error) {
        FUZZ_CHECK(
            error.Message() == "Invalid variant type conversion" || error.Message() == "Invalid variant operation",
            "EVariantError " + Escaped(error.Message()));
        return {"EVariantError", error.Message()};
    } catch (const EZeroDivide& error) {
        FUZZ_CHECK(error.Message() == "Floating point division by zero", "EZeroDivide " + Escaped(error.Message()));
        return {"EZeroDivide", error.Message()};
    } catch (const EInvalidOp& error) {
        FUZZ_CHECK(error.Message() == "Invalid floating point operation", "EInvalidOp " + Escaped(error.Message()));
        return {"EInvalidOp", error.Message()};
    } catch (const EOverflow& error) {
        FUZZ_CHECK(error.Message() == "Floating point overflow", "EOverflow " + Escaped(error.Message()));
        return {"EOverflow", error.Message()};
    }
}

std::string ScanText(const literalpricenotation::Scan& scan) {
    std::string text;
    for (const std::string& price : scan.prices) text += Escaped(price) + " ";
    return text + (scan.failure ? scan.failure->name() + std::string(" ") + Escaped(scan.message) : "and no failure");
}

// A row evaluated in a grid of its own: how the run ended and the row's texts.
struct Alone {
    Failure failure;
    Row texts;
};

Alone EvaluateAlone(const Row& texts, const AnsiString& commission) {
    GridStore grid(2);
    for (int col = 0; col < GridStore::ColCount; ++col) grid.SetCell(col, 1, texts[static_cast<std::size_t>(col)]);
    Alone alone;
    alone.failure = Run(EvaluateRows, grid, commission);
    alone.texts = Snapshot(grid, 2)[1];
    return alone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned flags = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<std::string_view> texts;
    for (std::size_t begin = 0;;) {
        const std::size_t end = rest.find('\n', begin);
        texts.push_back(rest.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    const AnsiString commission(texts.front());
    const std::size_t cells = std::min(texts.size() - 1, std::size_t{MaxFilledRows * GridStore::ColCount});
    std::vector<std::string> cellTexts(texts.begin() + 1, texts.begin() + 1 + static_cast<std::ptrdiff_t>(cells));
    if (const unsigned k = flags >> 5; k != 0) {
        const std::size_t length = (flags & 0xFE) == 0xE0 ? std::size_t{256} * 1024 : std::size_t{16} << k;
        for (const std::size_t price : {std::size_t{2}, std::size_t{4}})
            if (price < cells) cellTexts[price] = RepeatedTo(cellTexts[price], length);
    }
    const int filledRows = static_cast<int>((cells + GridStore::ColCount - 1) / GridStore::ColCount);

    const ScopedFormatSettings settings((flags & 1) ? ',' : '.', (flags & 1) ? '.' : ',');
    const int extraRows = static_cast<int>((flags >> 1) & 7);
    const bool hideLast = (flags & 16) && filledRows > 0;
    const int rowCount = 1 + filledRows + extraRows - (hideLast ? 1 : 0);

    GridStore grid(rowCount);
    grid.SetCell(0, 0, " Stock");
    grid.SetCell(3, 0, " B.total");
    for (std::size_t i = 0; i < cells; ++i)
        grid.SetCell(static_cast<int>(i % GridStore::ColCount), static_cast<int>(i / GridStore::ColCount) + 1,
                     cellTexts[i]);
    const int storedRows = std::max(grid.StoredRows(), rowCount);
    const std::vector<Row> before = Snapshot(grid, storedRows);

    for (int row = 1; row < rowCount && row < storedRows; ++row)
        for (const int col : {2, 4}) {
            const std::string& price = before[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            if (price.size() > MaxModelledText) continue;
            const auto calculated = literalpricenotation::ScanAsCalculated(AnsiString(price));
            const auto literal = literalpricenotation::ScanLiterally(AnsiString(price));
            FUZZ_CHECK(calculated == literal, Cell(col, row) + " " + Escaped(price) + " scans to " +
                                                  ScanText(calculated) + ", literally to " + ScanText(literal));
        }

    // The same grid once more, evaluated by the reference.
    GridStore heard(rowCount);
    for (int row = 0; row < storedRows; ++row)
        for (int col = 0; col < GridStore::ColCount; ++col)
            heard.SetCell(col, row, before[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]);
    const Failure heardFailure = Run(ReferenceEvaluateRows, heard, commission);

    const Failure failure = Run(EvaluateRows, grid, commission);
    FUZZ_CHECK(failure == heardFailure,
               "the run ended in " + failure.Text() + ", write by write in " + heardFailure.Text());

    const std::string context = " after a run that ended in " + failure.Text();
    FUZZ_CHECK(grid.RowCount() == rowCount, "RowCount " + std::to_string(grid.RowCount()) + context);
    FUZZ_CHECK(grid.StoredRows() <= storedRows, "rows written below the grid" + context);
    const std::vector<Row> after = Snapshot(grid, storedRows);
    const std::vector<Row> heardAfter = Snapshot(heard, storedRows);
    for (int row = 0; row < storedRows; ++row)
        for (int col = 0; col < GridStore::ColCount; ++col)
            FUZZ_CHECK(after[row][col] == heardAfter[row][col], Cell(col, row) + " holds " + Escaped(after[row][col]) +
                                                                    ", write by write " +
                                                                    Escaped(heardAfter[row][col]) + context);
    for (int row = 0; row < storedRows; ++row)
        for (int col = 0; col < GridStore::ColCount; ++col) {
            const bool evaluated = row >= 1 && row < rowCount && col >= 1;
            if (!evaluated)
                FUZZ_CHECK(after[row][col] == before[row][col],
                           Cell(col, row) + " became " + Escaped(after[row][col]) + context);
        }

    // Row by row against the rows alone, up to the first that fails.
    Failure expected;
    for (int row = 1; row < rowCount; ++row) {
        if (!expected.kind.empty()) {
            for (int col = 0; col < GridStore::ColCount; ++col)
                FUZZ_CHECK(after[row][col] == before[row][col],
                           Cell(col, row) + " below the failing row became " + Escaped(after[row][col]) + context);
            continue;
        }
        const Alone alone = EvaluateAlone(before[static_cast<std::size_t>(row)], commission);
        for (int col = 0; col < GridStore::ColCount; ++col)
            FUZZ_CHECK(after[row][col] == alone.texts[col], Cell(col, row) + " holds " + Escaped(after[row][col]) +
                                                                ", alone the row gives " + Escaped(alone.texts[col]) +
                                                                " and ends in " + alone.failure.Text() + context);
        expected = alone.failure;
    }
    FUZZ_CHECK(failure == expected, "the run ended in " + failure.Text() + ", its rows alone in " + expected.Text());
    if (!failure.kind.empty()) return 0;

    for (int row = 1; row < rowCount; ++row) {
        for (const int col : {1, 2, 4}) FUZZ_CHECK(!after[row][col].empty(), Cell(col, row) + " left empty" + context);
        for (const int col : {6, 7}) {
            try {
                (void)ParseDecimalText(AnsiString(after[row][col]));
            } catch (const EConvertError&) {
                fuzzcheck::Fail(Cell(col, row) + " holds " + Escaped(after[row][col]) + ", not a two-decimal number" +
                                context);
            }
        }
    }
    const Failure again = Run(EvaluateRows, grid, commission);
    FUZZ_CHECK(again.kind.empty(), "a second run ended in " + again.Text());
    const std::vector<Row> second = Snapshot(grid, storedRows);
    for (int row = 0; row < storedRows; ++row)
        for (int col = 0; col < GridStore::ColCount; ++col)
            FUZZ_CHECK(second[row][col] == after[row][col], Cell(col, row) + " was " + Escaped(after[row][col]) +
                                                                ", a second run wrote " + Escaped(second[row][col]));
    return 0;
}
