#include "calc/evaluaterows.h"

#include "calc/conversionservice.h"
#include "calc/numbertext.h"
#include "calc/pricenotation.h"
#include "calc/variant.h"
#include "grid/gridstore.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace {

enum Column { Shares = 1, Buy = 2, BuyTotal = 3, Sell = 4, SellTotal = 5, Profit = 6, ProfitPercent = 7 };

// The number a text operand of a Variant operation turns into. TextToNumber
// depends only on the text and the separators, which no step of a run can
// change, so a text converted once need not be converted again: the profit
// steps of a row read the two totals back ten times, and the commission is
// the same for every total. Converting through here, right operand before left one and
// both before the arithmetic, fails exactly where the Variant would.
class TextNumber {
public:
    double operator()(std::string_view text) {
        if (!known_ || text != text_.view()) {
            known_ = false;
            text_ = AnsiString(text);
            value_ = TextToNumber(text_);
            known_ = true;
        }
        return value_;
    }

private:
    AnsiString text_;
    double value_ = 0;
    bool known_ = false;
};

class RowEvaluator {
public:
    RowEvaluator(GridStore& grid, const AnsiString& commission) : grid_(grid), commissionText_(commission.view()) {}

    // Texts are read through RowCells, all of a row at once, afresh after
    // every write: a write may move the row's texts, and an observer told of
    // it may change them.
    void Evaluate(int row) {
        SetDefault(Shares, row);
        SetDefault(Buy, row);
        SetDefault(Sell, row);

        bool buyPlain = true;
        bool sellPlain = true;
        // Without a slash the scan yields nothing, so most rows skip it.
        const GridStore::RowTexts inputs = grid_.RowCells(row);
        if (HasSlash(inputs[Buy]) || HasSlash(inputs[Sell])) {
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

private:
    static bool HasSlash(std::string_view text) { return text.find('/') != std::string_view::npos; }

    void SetDefault(int col, int row) {
        if (grid_.Cell(col, row).empty()) grid_.SetCell(col, row, "0");
    }

    // (Shares x price) + commission on the buy side, - commission on the sell side.
    void WriteTotal(int row, Column total, std::string_view priceText, std::string_view sharesText) {
        const Variant price(price_(priceText));
        const Variant shares(shares_(sharesText));
        const Variant cost = shares * price;
        const Variant commission(commission_(commissionText_));
        const Variant result = total == BuyTotal ? cost + commission : cost - commission;
        WriteText(total, row, result);
    }

    // The cast to text of a result, formatted on the stack: most results
    // are doubles, whose text would otherwise be built, copied and dropped.
    void WriteText(int col, int row, const Variant& value) {
        if (value.Kind() != VariantKind::Double) {
            grid_.SetCell(col, row, value.ToText().view());
            return;
        }
        char buffer[NumberTextBufferSize];
        const char* end = NumberToText(value.AsDouble(), buffer);
        grid_.SetCell(col, row, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    void WriteFixed2(int col, int row, float value) {
        char buffer[NumberTextBufferSize];
        const char* end = FormatFixed2(value, buffer);
        grid_.SetCell(col, row, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    // S.total - B.total, both read from their cells.
    Variant ProfitFromCells(int row) { return ProfitOf(grid_.RowCells(row)); }

    Variant ProfitOf(const GridStore::RowTexts& texts) {
        const Variant buyTotal(buyTotal_(texts[BuyTotal]));
        const Variant sellTotal(sellTotal_(texts[SellTotal]));
        return sellTotal - buyTotal;
    }

    // ((S.total - B.total) x 100) / B.total.
    Variant PercentFromCells(int row) {
        const GridStore::RowTexts texts = grid_.RowCells(row);
        const Variant scaled = ProfitOf(texts) * Variant(100);
        const Variant buyTotal(buyTotal_(texts[BuyTotal]));
        return scaled / buyTotal;
    }

    GridStore& grid_;
    std::string_view commissionText_;
    AnsiString buy_;
    AnsiString sell_;
    TextNumber commission_;
    TextNumber shares_;
    TextNumber price_;
    TextNumber buyTotal_;
    TextNumber sellTotal_;
};

}  // namespace

void EvaluateRows(GridStore& grid, const AnsiString& commission) {
    RowEvaluator evaluator(grid, commission);
    for (int row = 1; row < grid.RowCount(); ++row) evaluator.Evaluate(row);
}
