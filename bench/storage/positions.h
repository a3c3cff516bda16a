#pragma once

// Typical evaluated positions for benchmarks: a ticker, a share count, buy
// and sell prices (one in five buy prices in the fractional notation, as
// 12 3/8) and the four computed columns with a decimal comma, as
// "IBM;100;12 3/8;1247,49;13;1290,01;42,52;3,40981...#", about 70 bytes a
// position. Deterministic for a seed.

#include "grid/gridstore.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <numeric>
#include <string>

namespace positions {

// `value` with the given digits after a decimal comma, or with up to 15
// significant digits when `decimals` is negative.
inline std::string DecimalComma(double value, int decimals) {
    char buffer[64];
    const auto end = decimals < 0
                         ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr
                         : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
    std::string text(buffer, end);
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

// The eight texts of position number `index`.
inline std::array<std::string, GridStore::ColCount> TypicalPosition(std::uint64_t index, std::uint32_t seed = 1) {
    static constexpr const char* Tickers[] = {"IBM", "SAP",  "MSFT", "AAPL", "GE",   "KO",  "XOM", "BAYN",
                                              "SIE", "VOW3", "T",    "INTC", "ORCL", "DBK", "BMW", "JNJ"};
    static constexpr double Commission = 9.99;
    // splitmix64: cheap to start anew for every position.
    std::uint64_t state = index * 0x9E3779B97F4A7C15ull + seed;
    auto random = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    std::array<std::string, GridStore::ColCount> texts;
    texts[0] = Tickers[random() % std::size(Tickers)];
    const int shares = 1 + static_cast<int>(random() % 2000);
    texts[1] = std::to_string(shares);
    double buy;
    if (random() % 5 == 0) {
        const int whole = 1 + static_cast<int>(random() % 300);
        const int eighths = 1 + static_cast<int>(random() % 7);
        buy = whole + eighths / 8.0;
        const int common = std::gcd(eighths, 8);
        texts[2] = std::to_string(whole) + ' ' + std::to_string(eighths / common) + '/' + std::to_string(8 / common);
    } else {
        const int cents = 100 + static_cast<int>(random() % 30000);
        buy = cents / 100.0;
        texts[2] = DecimalComma(buy, 2);
    }
    const int sellCents = 100 + static_cast<int>(random() % 30000);
    const double sell = sellCents / 100.0;
    texts[4] = DecimalComma(sell, 2);
    const double buyTotal = shares * buy + Commission;
    const double sellTotal = shares * sell - Commission;
    texts[3] = DecimalComma(buyTotal, 2);
    texts[5] = DecimalComma(sellTotal, 2);
    texts[6] = DecimalComma(sellTotal - buyTotal, 2);
    // The percent keeps every digit the division gives.
    texts[7] = DecimalComma((sellTotal - buyTotal) * 100 / buyTotal, -1);
    return texts;
}

// The data file bytes of `count` positions.
inline std::string TypicalPositionFile(std::uint64_t count, std::uint32_t seed = 1) {
    std::string bytes;
    bytes.reserve(count * 72);
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto texts = TypicalPosition(i, seed);
        for (int col = 0; col < GridStore::ColCount; ++col) {
            bytes += texts[col];
            bytes += col + 1 < GridStore::ColCount ? ';' : '#';
        }
    }
    return bytes;
}

// Rows 1 to `count` of `grid`, RowCount count + 1, as a reload leaves them,
// with no history: what is measured next starts it.
inline void FillTypicalPositions(GridStore& grid, int count, std::uint32_t seed = 1) {
    const bool recording = grid.Recording();
    grid.SetRecording(false);
    grid.SetRowCount(count + 1);
    for (int row = 1; row <= count; ++row) {
        const auto texts = TypicalPosition(static_cast<std::uint64_t>(row - 1), seed);
        GridStore::RowTexts views;
        for (int col = 0; col < GridStore::ColCount; ++col) views[col] = texts[col];
        grid.SetCells(row, views, (1u << GridStore::ColCount) - 1);
    }
    grid.SetRecording(recording);
}

}  // namespace positions
