#pragma once

// The columns of a position row that the evaluation reads and writes, by
// index; column 0, the stock's name, plays no part.
enum PositionColumn { Shares = 1, Buy = 2, BuyTotal = 3, Sell = 4, SellTotal = 5, Profit = 6, ProfitPercent = 7 };
