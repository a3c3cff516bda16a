#pragma once

// The price notation exactly as its rules read, every part cut out as a text
// of its own: the model the scan of the calculation is checked against. Each
// slash copies everything before its blank, so keep its texts short.

#include "calc/ansistring.h"
#include "calc/checkedfloat.h"
#include "calc/exception.h"
#include "calc/numbertext.h"
#include "calc/pricenotation.h"

#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace literalpricenotation {

inline AnsiString ParseLiterally(const AnsiString& text, int slash, int lastBlank) {
    const AnsiString whole = text.SubString(1, lastBlank);
    const AnsiString numerator = text.SubString(lastBlank + 1, slash - 1 - lastBlank);
    const AnsiString denominator = text.SubString(slash + 1, 3);
    float wholeValue = 0.0f;
    if (whole >= AnsiString("1")) wholeValue = NarrowToSingle(ParseDecimalText(whole));
    const float numeratorValue = NarrowToSingle(ParseDecimalText(numerator));
    const float denominatorValue = NarrowToSingle(ParseDecimalText(denominator));
    const long double price =
        CheckedAdd(CheckedMultiply(CheckedDivide(1.0L, denominatorValue), numeratorValue), wholeValue);
    return FormatGeneralNumber(NarrowToDouble(price));
}

// What scanning a whole text gives: the price of each slash in order, then
// the failure that ended the scan, if any.
struct Scan {
    std::vector<std::string> prices;
    const std::type_info* failure = nullptr;
    std::string message;

    bool operator==(const Scan& other) const {
        const auto name = [](const std::type_info* type) { return type ? type->name() : ""; };
        return prices == other.prices && std::string(name(failure)) == name(other.failure) && message == other.message;
    }
};

inline void PrintTo(const Scan& scan, std::ostream* os) {
    for (const std::string& price : scan.prices) *os << '"' << price << "\" ";
    *os << (scan.failure ? scan.failure->name() : "no failure") << " " << scan.message;
}

// Collects what a scan yields until the failure that ends it.
template <class Step>
Scan Collect(Step step) {
    Scan scan;
    try {
        step(scan.prices);
    } catch (const Exception& e) {
        scan.failure = &typeid(e);
        scan.message = e.Message();
    }
    return scan;
}

// The model's scan: position by position, remembering the last blank.
inline Scan ScanLiterally(const AnsiString& text) {
    return Collect([&](std::vector<std::string>& prices) {
        int lastBlank = 0;
        for (int p = 1; p <= text.Length(); ++p) {
            if (text.At(p) == ' ') lastBlank = p;
            if (text.At(p) == '/') prices.push_back(ParseLiterally(text, p, lastBlank).str());
        }
    });
}

// The calculation's scan, the steps the row evaluation takes.
inline Scan ScanAsCalculated(const AnsiString& text) {
    return Collect([&](std::vector<std::string>& prices) {
        PriceScanState state;
        for (int p = 1; p <= text.Length(); ++p)
            if (const auto price = ScanPricePosition(text, p, state)) prices.push_back(price->str());
    });
}

}  // namespace literalpricenotation
