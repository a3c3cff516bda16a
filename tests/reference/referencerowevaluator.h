#pragma once

#include "calc/ansistring.h"
#include "calc/failedcell.h"
#include "calc/positioncolumn.h"
#include "grid/gridstore.h"
#include "tests/reference/variant.h"

#include <string_view>

// The row evaluation as its rules read: one position row at a time against
// the grid itself, write by write, computing with Variant. Production's
// RowEvaluator works a row out on its own texts and must leave every cell and
// every failure as this does; an observer of the grid hears each write here,
// in the order the rules make them, and may read or change the grid in
// between.
class ReferenceRowEvaluator {
public:
    ReferenceRowEvaluator(GridStore& grid, const AnsiString& commission)
        : grid_(grid), commissionText_(commission.view()) {}

    // Texts are read through RowCells, all of a row at once, afresh after
    // every write: a write may move the row's texts, and an observer told of
    // it may change them. A failure leaves carrying the cell it stopped at.
    void Evaluate(int row);

private:
    void Steps(int row);
    // The cell the next step reads or works out, for a failure to name.
    void At(int col, FailedCell::Cause cause) {
        at_ = col;
        cause_ = cause;
    }

    // The number a text operand of a Variant operation turns into. TextToNumber
    // depends only on the text and the separators, which no step of a run can
    // change, so a text converted once need not be converted again: the profit
    // steps of a row read the two totals back ten times, and the commission is
    // the same for every total. Converting through here, right operand before
    // left one and both before the arithmetic, fails exactly where the Variant
    // would.
    class TextNumber {
    public:
        double operator()(std::string_view text);

    private:
        AnsiString text_;
        double value_ = 0;
        bool known_ = false;
    };

    void SetDefault(int col, int row);

    // (Shares x price) + commission on the buy side, - commission on the sell side.
    void WriteTotal(int row, PositionColumn total, std::string_view priceText, std::string_view sharesText);

    // The cast to text of a result, formatted on the stack: most results
    // are doubles, whose text would otherwise be built, copied and dropped.
    void WriteText(int col, int row, const Variant& value);
    void WriteFixed2(int col, int row, float value);

    // S.total - B.total, both read from their cells.
    Variant ProfitFromCells(int row) { return ProfitOf(grid_.RowCells(row), Profit); }

    // The same on its way to the result for `resultCol`.
    Variant ProfitOf(const GridStore::RowTexts& texts, int resultCol);

    // ((S.total - B.total) x 100) / B.total.
    Variant PercentFromCells(int row);

    GridStore& grid_;
    std::string_view commissionText_;
    AnsiString buy_;
    AnsiString sell_;
    TextNumber commission_;
    TextNumber shares_;
    TextNumber price_;
    TextNumber buyTotal_;
    TextNumber sellTotal_;
    int at_ = 0;
    FailedCell::Cause cause_ = FailedCell::Cause::NotANumber;
};
