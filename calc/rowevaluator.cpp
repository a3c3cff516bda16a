/*
 * Works out one grid row on text views and hands the grid its results in a single call. Steps runs
 * in a fixed order: defaults for empty inputs, a total for each price, then profit and percent
 * from those totals. At notes the cell being read or computed, so Evaluate can label a failure
 * with it. New number texts live in one buffer per column, which texts_ points to and written_
 * flags, so a later write to a column replaces the earlier one.
 */
#include "calc/rowevaluator.h"

#include "calc/checkedfloat.h"
#include "calc/conversionservice.h"
#include "calc/exception.h"
#include "calc/pricenotation.h"

#include <algorithm>
#include <optional>

void RowEvaluator::Evaluate(int row) {
    texts_ = grid_.RowCells(row);
    written_ = 0;
    pending_ = 0;
    // A number still pending here was computed before the step that failed, so the row has to show
    // it. With a buy total of 0 the percent division fails and the profit is written in its full
    // form.
    const auto writePending = [this] {
        for (const int col : {Profit, ProfitPercent})
            if (pending_ & (1u << col)) WriteNumber(col, pendingValues_[col]);
    };
    try {
        Steps();
    } catch (Exception& failure) {
        // The exception is caught by reference, so the plain rethrow below carries the cell along.
        failure.SetCell({at_, row, cause_});
        writePending();
        throw;
    } catch (...) {
        writePending();
        throw;
    }
}

void RowEvaluator::Steps() {
    for (const int col : {Shares, Buy, Sell})
        if (texts_[col].empty()) Write(col, "0");
    // The shares text is read once per total; it cannot change in between.
    shares_.reset();

    bool buyPlain = true;
    bool sellPlain = true;
    if (HasPriceNotation(texts_[Buy]) || HasPriceNotation(texts_[Sell])) {
        const AnsiString buy(texts_[Buy]);
        const AnsiString sell(texts_[Sell]);
        PriceScanState buyState;
        PriceScanState sellState;
        const int longer = std::max(buy.Length(), sell.Length());
        // Both texts advance together, so the slash at the lower position is worked out first, and
        // Buy goes first on a tie. With Buy "1 1/2" and Sell "3/4" the sell total comes first
        // (slash at 2, against 4). A later slash overwrites the total of an earlier one, yet the
        // earlier one can still fail the row.
        for (int p = 1; p <= longer; ++p) {
            At(Buy, FailedCell::Cause::NotAPrice);
            if (auto price = ScanPricePosition(buy, p, buyState, settings_)) {
                WriteTotal(BuyTotal, price->view());
                buyPlain = false;
            }
            At(Sell, FailedCell::Cause::NotAPrice);
            if (auto price = ScanPricePosition(sell, p, sellState, settings_)) {
                WriteTotal(SellTotal, price->view());
                sellPlain = false;
            }
        }
    }
    if (buyPlain) WriteTotal(BuyTotal, texts_[Buy]);
    if (sellPlain) WriteTotal(SellTotal, texts_[Sell]);

    // The double's texts of the profit and the percent are written over
    // by their two-decimal texts unless a step in between fails, so they
    // are formatted only then. Formatting a finite double cannot fail,
    // and the checked arithmetic gives only finite ones.
    const double profit = ProfitFromTotals();
    PendNumber(Profit, profit);
    const double percent = PercentFromTotals(profit);
    PendNumber(ProfitPercent, percent);
    At(ProfitPercent, FailedCell::Cause::Result);
    // Percent goes before profit: if narrowing it fails, both numbers are still pending and both
    // get their full text.
    WriteFixed2(ProfitPercent, CastToSingle(percent));
    At(Profit, FailedCell::Cause::Result);
    WriteFixed2(Profit, CastToSingle(profit));
}

// Keeps only the view, so the text must outlive the call: a literal or a column's buffer.
void RowEvaluator::Write(int col, std::string_view text) {
    texts_[col] = text;
    written_ |= 1u << col;
    pending_ &= ~(1u << col);
}

void RowEvaluator::PendNumber(int col, double value) {
    pendingValues_[col] = value;
    pending_ |= 1u << col;
    written_ |= 1u << col;
}

void RowEvaluator::WriteTotal(PositionColumn total, std::string_view priceText) {
    At(total == BuyTotal ? Buy : Sell, FailedCell::Cause::NotANumber);
    const double price = TextViewToNumber(priceText, settings_);
    At(Shares, FailedCell::Cause::NotANumber);
    if (!shares_) shares_ = TextViewToNumber(texts_[Shares], settings_);
    At(total, FailedCell::Cause::Result);
    // Rounded to double before the commission is applied; merging the two operations could change
    // the last digits. 100 shares at 2.5 with commission 10 cost 250, giving 260 to buy and 240 to
    // sell.
    const double cost = NarrowToDouble(CheckedMultiply(*shares_, price));
    At(FailedCell::Commission, FailedCell::Cause::NotANumber);
    // Kept from row to row, unlike the shares, because the commission text stays the same for this
    // evaluator.
    if (!commission_) commission_ = TextViewToNumber(commissionText_, settings_);
    At(total, FailedCell::Cause::Result);
    const double result = total == BuyTotal ? NarrowToDouble(CheckedAdd(cost, *commission_))
                                            : NarrowToDouble(CheckedSubtract(cost, *commission_));
    // What the profit steps read back is the total as its text says;
    // mostly known from the digits, otherwise read when it is needed.
    char* buffer = buffers_[total];
    const char* end = NumberToText(result, buffer, total == BuyTotal ? buyTotal_ : sellTotal_, settings_);
    Write(total, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void RowEvaluator::WriteNumber(int col, double value) {
    char* buffer = buffers_[col];
    const char* end = NumberToText(value, buffer, settings_);
    Write(col, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void RowEvaluator::WriteFixed2(int col, float value) {
    char* buffer = buffers_[col];
    const char* end = FormatFixed2(value, buffer, settings_);
    Write(col, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

double RowEvaluator::ProfitFromTotals() {
    At(BuyTotal, FailedCell::Cause::NotANumber);
    if (!buyTotal_) buyTotal_ = TextViewToNumber(texts_[BuyTotal], settings_);
    At(SellTotal, FailedCell::Cause::NotANumber);
    if (!sellTotal_) sellTotal_ = TextViewToNumber(texts_[SellTotal], settings_);
    At(Profit, FailedCell::Cause::Result);
    return NarrowToDouble(CheckedSubtract(*sellTotal_, *buyTotal_));
}

// Needs buyTotal_, which ProfitFromTotals has filled. Totals of 260 and 240 give -20, scaled to
// -2000, then about -7.69.
double RowEvaluator::PercentFromTotals(double profit) {
    At(ProfitPercent, FailedCell::Cause::Result);
    const double scaled = NarrowToDouble(CheckedMultiply(profit, 100.0L));
    return NarrowToDouble(CheckedDivide(scaled, *buyTotal_));
}

void EvaluateAndWrite(GridStore& grid, RowEvaluator& evaluator, int row) {
    try {
        evaluator.Evaluate(row);
    } catch (...) {
        // The cells finished before the failure reach the grid before the caller sees the
        // exception.
        grid.SetCells(row, evaluator.Texts(), evaluator.Written());
        throw;
    }
    grid.SetCells(row, evaluator.Texts(), evaluator.Written());
}
