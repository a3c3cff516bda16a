#pragma once

#include "calc/ansistring.h"

#include <optional>

// Position of the last blank seen so far in one price text; 0 for none.
struct PriceScanState {
    int LastBlank = 0;
};

// One step of the scan over a price text at 1-based `position`: remembers a
// blank, yields the price text at a slash, does nothing otherwise.
std::optional<AnsiString> ScanPricePosition(const AnsiString& text, int position, PriceScanState& state);

// The price text (FormatGeneralNumber form) for the slash at `slash`, with the
// last blank before it at `lastBlank` (0 for none): whole + numerator/denominator.
AnsiString ParsePriceNotation(const AnsiString& text, int slash, int lastBlank);
