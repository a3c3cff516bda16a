#include "calc/rowevaluator.h"

#include "calc/conversionservice.h"
#include "calc/numbertext.h"
#include "calc/pricenotation.h"

#include <algorithm>
#include <optional>
#include <string>

double RowEvaluator::TextNumber::operator()(std::string_view text) {
    if (!known_ || text != text_.view()) {
        known_ = false;
        text_ = AnsiString(text);
        value_ = TextToNumber(text_);
        known_ = true;
    }
    return value_;
}

void RowEvaluator::Evaluate(int row) {
    SetDefault(Shares, row);
    SetDefault(Buy, row);
    SetDefault(Sell, row);

    bool buyPlain = true;
    bool sellPlain = true;
    // Without a slash the scan yields nothing, so most rows skip it.
    const GridStore::RowTexts inputs = grid_.RowCells(row);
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
        for (int p = 1; p <= longer; ++p) {
            if (auto price = ScanPricePosition(buy_, p, buyState)) {
                WriteTotal(row, BuyTotal, price->view(), grid_.Cell(Shares, row));
                buyPlain = false;
            }
            if (auto price = ScanPricePosition(sell_, p, sellState)) {
                WriteTotal(row, SellTotal, price->view(), grid_.Cell(Shares, row));
                sellPlain = false;
            }
        }
    }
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
    WriteFixed2(ProfitPercent, row, PercentFromCells(row).ToSingle());
    WriteFixed2(Profit, row, ProfitFromCells(row).ToSingle());
}

void RowEvaluator::SetDefault(int col, int row) {
    if (grid_.Cell(col, row).empty()) grid_.SetCell(col, row, "0");
}

void RowEvaluator::WriteTotal(int row, PositionColumn total, std::string_view priceText, std::string_view sharesText) {
    const Variant price(price_(priceText));
    const Variant shares(shares_(sharesText));
    const Variant cost = shares * price;
    const Variant commission(commission_(commissionText_));
    const Variant result = total == BuyTotal ? cost + commission : cost - commission;
    WriteText(total, row, result);
}

void RowEvaluator::WriteText(int col, int row, const Variant& value) {
    if (value.Kind() != VariantKind::Double) {
        grid_.SetCell(col, row, value.ToText().view());
        return;
    }
    char buffer[NumberTextBufferSize];
    const char* end = NumberToText(value.AsDouble(), buffer);
    grid_.SetCell(col, row, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void RowEvaluator::WriteFixed2(int col, int row, float value) {
    char buffer[NumberTextBufferSize];
    const char* end = FormatFixed2(value, buffer);
    grid_.SetCell(col, row, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

Variant RowEvaluator::ProfitOf(const GridStore::RowTexts& texts) {
    const Variant buyTotal(buyTotal_(texts[BuyTotal]));
    const Variant sellTotal(sellTotal_(texts[SellTotal]));
    return sellTotal - buyTotal;
}

Variant RowEvaluator::PercentFromCells(int row) {
    const GridStore::RowTexts texts = grid_.RowCells(row);
    const Variant scaled = ProfitOf(texts) * Variant(100);
    const Variant buyTotal(buyTotal_(texts[BuyTotal]));
    return scaled / buyTotal;
}
