#pragma once

#include "calc/ansistring.h"
#include "calc/numberformatsettings.h"

#include <optional>
#include <string_view>

// Position of the last blank seen so far in one price text; 0 for none.
struct PriceScanState {
    int LastBlank = 0;
};

// Whether a price text is in the notation at all: without a slash its scan
// yields nothing.
inline bool HasPriceNotation(std::string_view text) { return text.find('/') != std::string_view::npos; }

// The price text (FormatGeneralNumber form) for the slash at `slash`, with the
// last blank before it at `lastBlank` (0 for none): whole + numerator/denominator.
// Under the separators given, or the process-wide ones.
AnsiString ParsePriceNotation(const AnsiString& text, int slash, int lastBlank, const NumberFormatSettings& settings);
inline AnsiString ParsePriceNotation(const AnsiString& text, int slash, int lastBlank) {
    return ParsePriceNotation(text, slash, lastBlank, NumberFormatSettings::Current());
}

// One step of the scan over a price text at 1-based `position`: remembers a
// blank, yields the price text at a slash, does nothing otherwise. Inline, as
// the evaluation takes this step for every byte of a price in the notation.
inline std::optional<AnsiString> ScanPricePosition(const AnsiString& text, int position, PriceScanState& state,
                                                   const NumberFormatSettings& settings) {
    if (position < 1 || position > text.Length()) return std::nullopt;
    const char c = text.At(position);
    if (c == ' ') {
        state.LastBlank = position;
        return std::nullopt;
    }
    if (c == '/') return ParsePriceNotation(text, position, state.LastBlank, settings);
    return std::nullopt;
}

inline std::optional<AnsiString> ScanPricePosition(const AnsiString& text, int position, PriceScanState& state) {
    return ScanPricePosition(text, position, state, NumberFormatSettings::Current());
}
