#include "calc/evaluaterows.h"

#include "calc/numbertext.h"
#include "calc/pricenotation.h"
#include "calc/variant.h"
#include "grid/gridstore.h"

#include <algorithm>
#include <cstring>

namespace {

enum Column { Shares = 1, Buy = 2, BuyTotal = 3, Sell = 4, SellTotal = 5, Profit = 6, ProfitPercent = 7 };

// A cell's current text as a text Variant. The copy is taken before anything
// else is written, since a write to the row may move the texts it points into.
Variant CellVariant(const GridStore& grid, int col, int row) { return Variant(AnsiString(grid.Cell(col, row))); }

void SetDefault(GridStore& grid, int col, int row) {
    if (grid.Cell(col, row).empty()) grid.SetCell(col, row, "0");
}

// (Shares x price) + commission for the buy side, - commission for the sell side.
void WriteTotal(GridStore& grid, int row, Column total, const Variant& price, const Variant& commission) {
    const Variant cost = CellVariant(grid, Shares, row) * price;
    const Variant result = total == BuyTotal ? cost + commission : cost - commission;
    grid.SetCell(total, row, result.ToText().view());
}

Variant ProfitFromCells(const GridStore& grid, int row) {
    return CellVariant(grid, SellTotal, row) - CellVariant(grid, BuyTotal, row);
}

Variant PercentFromCells(const GridStore& grid, int row) {
    const Variant buyTotal = CellVariant(grid, BuyTotal, row);
    return ((CellVariant(grid, SellTotal, row) - buyTotal) * Variant(100)) / buyTotal;
}

bool HasSlash(const AnsiString& text) { return text.view().find('/') != std::string_view::npos; }

void EvaluateRow(GridStore& grid, int row, const Variant& commission) {
    SetDefault(grid, Shares, row);
    SetDefault(grid, Buy, row);
    SetDefault(grid, Sell, row);

    // Buy and Sell are scanned side by side, Buy first at each position, so a
    // slash in either text writes its total in the order of the positions.
    const AnsiString buy(grid.Cell(Buy, row));
    const AnsiString sell(grid.Cell(Sell, row));
    bool buyPlain = true;
    bool sellPlain = true;
    // Without a slash the scan yields nothing, so most rows can skip it.
    if (HasSlash(buy) || HasSlash(sell)) {
        PriceScanState buyState;
        PriceScanState sellState;
        const int longer = std::max(buy.Length(), sell.Length());
        for (int p = 1; p <= longer; ++p) {
            if (auto price = ScanPricePosition(buy, p, buyState)) {
                WriteTotal(grid, row, BuyTotal, Variant(std::move(*price)), commission);
                buyPlain = false;
            }
            if (auto price = ScanPricePosition(sell, p, sellState)) {
                WriteTotal(grid, row, SellTotal, Variant(std::move(*price)), commission);
                sellPlain = false;
            }
        }
    }
    if (buyPlain) WriteTotal(grid, row, BuyTotal, CellVariant(grid, Buy, row), commission);
    if (sellPlain) WriteTotal(grid, row, SellTotal, CellVariant(grid, Sell, row), commission);

    // Each figure is written twice: first as the double's text, then rounded
    // to single precision with two decimals, the percent before the profit.
    grid.SetCell(Profit, row, ProfitFromCells(grid, row).ToText().view());
    grid.SetCell(ProfitPercent, row, PercentFromCells(grid, row).ToText().view());
    grid.SetCell(ProfitPercent, row, FormatFixed2(PercentFromCells(grid, row).ToSingle()).view());
    grid.SetCell(Profit, row, FormatFixed2(ProfitFromCells(grid, row).ToSingle()).view());
}

}  // namespace

void EvaluateRows(GridStore& grid, const AnsiString& commission) {
    // The commission cannot change during a run, so one Variant serves every total.
    const Variant commissionValue(commission);
    for (int row = 1; row < grid.RowCount(); ++row) EvaluateRow(grid, row, commissionValue);
}

AnsiString ComissionAfterChange(const AnsiString& text) { return text.IsEmpty() ? AnsiString("0") : text; }
