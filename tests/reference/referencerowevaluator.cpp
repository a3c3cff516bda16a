/*
 * Evaluates one row by reading its texts from the grid, computing, and writing the results back
 * cell by cell. Steps fills empty inputs, writes the two totals, through the price scan or
 * straight from the texts, and then works out profit and percent from the totals as they stand in
 * the grid. Along the way At notes the cell being read or worked out, and Evaluate puts the latest
 * note on an Exception that leaves.
 */
#include "tests/reference/referencerowevaluator.h"

#include "calc/conversionservice.h"
#include "calc/exception.h"
#include "calc/numbertext.h"
#include "calc/pricenotation.h"

#include <algorithm>
#include <optional>
#include <string>

double ReferenceRowEvaluator::TextNumber::operator()(std::string_view text) {
    if (!known_ || text != text_.view()) {
        // Cleared before the conversion, which may throw once text_ already holds the new text.
        // The same text asked for again is then converted and fails again, instead of yielding the
        // old value.
        known_ = false;
        text_ = AnsiString(text);
        value_ = TextToNumber(text_);
        known_ = true;
    }
    return value_;
}

void ReferenceRowEvaluator::Evaluate(int row) {
    try {
        Steps(row);
    } catch (Exception& failure) {
        failure.SetCell({at_, row, cause_});
        // Passes on the same exception object, so the cell set above goes with it and a derived
        // type is kept.
        throw;
    }
}

void ReferenceRowEvaluator::Steps(int row) {
    SetDefault(Shares, row);
    SetDefault(Buy, row);
    SetDefault(Sell, row);

    bool buyPlain = true;
    bool sellPlain = true;
    // Without a slash the scan yields nothing, so most rows skip it.
    const GridStore::RowTexts inputs = grid_.RowCells(row);
    // A slash in one text sends both through the scan; the side without a price stays plain.
    if (HasPriceNotation(inputs[Buy]) || HasPriceNotation(inputs[Sell])) {
        // Copies: a total written during the scan may move the row's texts.
        buy_ = inputs[Buy];
        sell_ = inputs[Sell];
        // Buy and Sell are scanned side by side, Buy first at each
        // position, so a slash in either text writes its total in the
        // order of the positions.
        PriceScanState buyState;
        PriceScanState sellState;
        const int longer = std::max(buy_.Length(), sell_.Length());
        // Positions count from 1 to the length of the longer text, so with lengths 3 and 7 the
        // shorter one is also asked about 4 to 7.
        for (int p = 1; p <= longer; ++p) {
            At(Buy, FailedCell::Cause::NotAPrice);
            if (auto price = ScanPricePosition(buy_, p, buyState)) {
                // Each price found writes the total, so with several in one text the last one
                // stands.
                WriteTotal(row, BuyTotal, price->view(), grid_.Cell(Shares, row));
                buyPlain = false;
            }
            At(Sell, FailedCell::Cause::NotAPrice);
            if (auto price = ScanPricePosition(sell_, p, sellState)) {
                WriteTotal(row, SellTotal, price->view(), grid_.Cell(Shares, row));
                sellPlain = false;
            }
        }
    }
    // Also reached after a scan that found no price on this side: the whole text is then taken as
    // the number.
    if (buyPlain) {
        const GridStore::RowTexts texts = grid_.RowCells(row);
        WriteTotal(row, BuyTotal, texts[Buy], texts[Shares]);
    }
    if (sellPlain) {
        const GridStore::RowTexts texts = grid_.RowCells(row);
        WriteTotal(row, SellTotal, texts[Sell], texts[Shares]);
    }

    // Each figure is written twice: first as the double's text, then
    // rounded to single precision with two decimals, the percent before
    // the profit.
    WriteText(Profit, row, ProfitFromCells(row));
    WriteText(ProfitPercent, row, PercentFromCells(row));
    // Worked out anew from the totals, not from the text just written.
    const Variant percent = PercentFromCells(row);
    At(ProfitPercent, FailedCell::Cause::Result);
    WriteFixed2(ProfitPercent, row, percent.ToSingle());
    const Variant profit = ProfitFromCells(row);
    At(Profit, FailedCell::Cause::Result);
    WriteFixed2(Profit, row, profit.ToSingle());
}

void ReferenceRowEvaluator::SetDefault(int col, int row) {
    // Only a text of no length counts as empty; one of blanks stays as it is.
    if (grid_.Cell(col, row).empty()) grid_.SetCell(col, row, "0");
}

// With 10 shares at 2.5 and a commission of 1, the buy total is 26 and the sell total 24. Both
// views are converted before the write at the end, which may move the texts they point into.
void ReferenceRowEvaluator::WriteTotal(int row, PositionColumn total, std::string_view priceText,
                                       std::string_view sharesText) {
    At(total == BuyTotal ? Buy : Sell, FailedCell::Cause::NotANumber);
    const Variant price(price_(priceText));
    At(Shares, FailedCell::Cause::NotANumber);
    const Variant shares(shares_(sharesText));
    At(total, FailedCell::Cause::Result);
    const Variant cost = shares * price;
    // Comes after the product, so a product that fails is named before a commission that is not a
    // number.
    At(FailedCell::Commission, FailedCell::Cause::NotANumber);
    const Variant commission(commission_(commissionText_));
    At(total, FailedCell::Cause::Result);
    const Variant result = total == BuyTotal ? cost + commission : cost - commission;
    WriteText(total, row, result);
}

void ReferenceRowEvaluator::WriteText(int col, int row, const Variant& value) {
    if (value.Kind() != VariantKind::Double) {
        grid_.SetCell(col, row, value.ToText().view());
        return;
    }
    char buffer[NumberTextBufferSize];
    // The length comes from the returned end, so the text needs no closing zero.
    const char* end = NumberToText(value.AsDouble(), buffer);
    grid_.SetCell(col, row, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void ReferenceRowEvaluator::WriteFixed2(int col, int row, float value) {
    char buffer[NumberTextBufferSize];
    const char* end = FormatFixed2(value, buffer);
    grid_.SetCell(col, row, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

Variant ReferenceRowEvaluator::ProfitOf(const GridStore::RowTexts& texts, int resultCol) {
    At(BuyTotal, FailedCell::Cause::NotANumber);
    const Variant buyTotal(buyTotal_(texts[BuyTotal]));
    At(SellTotal, FailedCell::Cause::NotANumber);
    const Variant sellTotal(sellTotal_(texts[SellTotal]));
    // The same subtraction serves both figures, so the caller says whether a failure names Profit
    // or ProfitPercent.
    At(resultCol, FailedCell::Cause::Result);
    return sellTotal - buyTotal;
}

// With totals of 26 and 24 this is -2 x 100 / 26, about -7.69.
Variant ReferenceRowEvaluator::PercentFromCells(int row) {
    const GridStore::RowTexts texts = grid_.RowCells(row);
    const Variant profit = ProfitOf(texts, ProfitPercent);
    const Variant scaled = profit * Variant(100);
    At(BuyTotal, FailedCell::Cause::NotANumber);
    // The text is the one ProfitOf has just converted, so buyTotal_ returns the number it kept.
    const Variant buyTotal(buyTotal_(texts[BuyTotal]));
    At(ProfitPercent, FailedCell::Cause::Result);
    return scaled / buyTotal;
}
