#include "calc/evaluaterows.h"

#include "calc/checkedfloat.h"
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

// The same steps where no observer hears each write (none is set, or a batch
// is open): then only the texts a row ends with, or holds at a failure, can be
// seen, so a row is worked out on its own texts and written once. Every
// number still comes from the text it is read from, in the order the steps
// above read them, so each failure happens at the same step; a figure read
// again from an unchanged text is the number it gave before.
class QuietRowEvaluator {
public:
    QuietRowEvaluator(GridStore& grid, const AnsiString& commission)
        : grid_(grid), commissionText_(commission.view()) {}

    void Evaluate(int row) {
        // Views into the row's block: nothing writes the row until Commit.
        texts_ = grid_.RowCells(row);
        written_ = 0;
        pending_ = 0;
        try {
            Steps();
        } catch (...) {
            for (const int col : {Profit, ProfitPercent})
                if (pending_ & (1u << col)) WriteNumber(col, pendingValues_[col]);
            Commit(row);
            throw;
        }
        Commit(row);
    }

private:
    void Steps() {
        for (const int col : {Shares, Buy, Sell})
            if (texts_[col].empty()) Write(col, "0");
        // The shares text is read once per total; it cannot change in between.
        sharesKnown_ = false;

        bool buyPlain = true;
        bool sellPlain = true;
        if (HasSlash(texts_[Buy]) || HasSlash(texts_[Sell])) {
            const AnsiString buy(texts_[Buy]);
            const AnsiString sell(texts_[Sell]);
            int buyBlank = 0;
            int sellBlank = 0;
            const int longer = std::max(buy.Length(), sell.Length());
            // ScanPricePosition's steps, without a call for every byte.
            for (int p = 1; p <= longer; ++p) {
                if (ScanPrice(buy, p, buyBlank, BuyTotal)) buyPlain = false;
                if (ScanPrice(sell, p, sellBlank, SellTotal)) sellPlain = false;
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
        WriteFixed2(ProfitPercent, CastToSingle(percent));
        WriteFixed2(Profit, CastToSingle(profit));
    }

    static bool HasSlash(std::string_view text) { return text.find('/') != std::string_view::npos; }

    // One position of the scan over a price text: a blank is remembered, a
    // slash writes the total of the price it ends. True for a slash.
    bool ScanPrice(const AnsiString& text, int p, int& lastBlank, Column total) {
        if (p > text.Length()) return false;
        const char c = text.At(p);
        if (c == ' ') lastBlank = p;
        if (c != '/') return false;
        WriteTotal(total, ParsePriceNotation(text, p, lastBlank).view());
        return true;
    }

    void Write(int col, std::string_view text) {
        texts_[col] = text;
        written_ |= 1u << col;
        pending_ &= ~(1u << col);
    }

    void PendNumber(int col, double value) {
        pendingValues_[col] = value;
        pending_ |= 1u << col;
        written_ |= 1u << col;
    }

    // (Shares x price) + commission on the buy side, - commission on the sell side.
    void WriteTotal(Column total, std::string_view priceText) {
        const double price = TextViewToNumber(priceText);
        if (!sharesKnown_) {
            shares_ = TextViewToNumber(texts_[Shares]);
            sharesKnown_ = true;
        }
        const double cost = NarrowToDouble(CheckedMultiply(shares_, price));
        if (!commissionKnown_) {
            commission_ = TextViewToNumber(commissionText_);
            commissionKnown_ = true;
        }
        const double result = total == BuyTotal ? NarrowToDouble(CheckedAdd(cost, commission_))
                                                : NarrowToDouble(CheckedSubtract(cost, commission_));
        // What the profit steps read back is the total as its text says;
        // mostly known from the digits, otherwise read when it is needed.
        char* buffer = buffers_[total];
        std::optional<double> readBack;
        const char* end = NumberToText(result, buffer, readBack);
        Write(total, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        (total == BuyTotal ? buyTotal_ : sellTotal_) = readBack.value_or(0);
        (total == BuyTotal ? buyTotalKnown_ : sellTotalKnown_) = readBack.has_value();
    }

    void WriteNumber(int col, double value) {
        char* buffer = buffers_[col];
        const char* end = NumberToText(value, buffer);
        Write(col, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    void WriteFixed2(int col, float value) {
        char* buffer = buffers_[col];
        const char* end = FormatFixed2(value, buffer);
        Write(col, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    // S.total - B.total as their texts read, B.total first.
    double ProfitFromTotals() {
        if (!buyTotalKnown_) {
            buyTotal_ = TextViewToNumber(texts_[BuyTotal]);
            buyTotalKnown_ = true;
        }
        if (!sellTotalKnown_) {
            sellTotal_ = TextViewToNumber(texts_[SellTotal]);
            sellTotalKnown_ = true;
        }
        return NarrowToDouble(CheckedSubtract(sellTotal_, buyTotal_));
    }

    // ((S.total - B.total) x 100) / B.total.
    double PercentFromTotals(double profit) const {
        const double scaled = NarrowToDouble(CheckedMultiply(profit, 100.0L));
        return NarrowToDouble(CheckedDivide(scaled, buyTotal_));
    }

    void Commit(int row) {
        if (written_) grid_.SetCells(row, texts_, written_);
    }

    GridStore& grid_;
    std::string_view commissionText_;
    GridStore::RowTexts texts_{};
    unsigned written_ = 0;
    // Columns holding a number whose text is not made yet.
    unsigned pending_ = 0;
    double pendingValues_[GridStore::ColCount]{};
    char buffers_[GridStore::ColCount][NumberTextBufferSize]{};

    double commission_ = 0;
    bool commissionKnown_ = false;
    double shares_ = 0;
    bool sharesKnown_ = false;
    double buyTotal_ = 0;
    bool buyTotalKnown_ = false;
    double sellTotal_ = 0;
    bool sellTotalKnown_ = false;
};

}  // namespace

void EvaluateRows(GridStore& grid, const AnsiString& commission) {
    if (grid.HearsEachWrite()) {
        // An observer may read or change the grid at every write: the steps
        // run against the grid itself.
        RowEvaluator evaluator(grid, commission);
        for (int row = 1; row < grid.RowCount(); ++row) evaluator.Evaluate(row);
        return;
    }
    QuietRowEvaluator evaluator(grid, commission);
    for (int row = 1; row < grid.RowCount(); ++row) evaluator.Evaluate(row);
}

AnsiString ComissionAfterChange(const AnsiString& text) { return text.IsEmpty() ? AnsiString("0") : text; }
