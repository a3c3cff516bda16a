#include "calc/pricenotation.h"

#include "calc/checkedfloat.h"
#include "calc/numbertext.h"

#include <string_view>

AnsiString ParsePriceNotation(const AnsiString& text, int slash, int lastBlank, const NumberFormatSettings& settings) {
    // Everything before the last blank is the whole part of every slash after
    // it, so it is looked at in place and copied only to be converted. That
    // conversion fails once the part holds an earlier fraction (a slash is
    // no part of a number, or only as the one decimal separator), so a text
    // of many fractions costs its length, not its length times its slashes.
    const std::string_view whole = text.SubView(1, lastBlank);
    const AnsiString numerator = text.SubString(lastBlank + 1, slash - 1 - lastBlank);
    // Only three characters: "1 1/1024" is one and one hundred-and-second.
    const AnsiString denominator = text.SubString(slash + 1, 3);

    // A text comparison, not a numeric one: the whole part counts only when
    // its first byte is '1' or above, so "-2 1/2" and " 12 3/8" drop it.
    float wholeValue = 0.0f;
    if (whole >= std::string_view("1")) wholeValue = NarrowToSingle(ParseDecimalText(AnsiString(whole), settings));
    const float numeratorValue = NarrowToSingle(ParseDecimalText(numerator, settings));
    const float denominatorValue = NarrowToSingle(ParseDecimalText(denominator, settings));

    // 1 / denominator first: a zero denominator fails as a division by zero
    // whatever the numerator.
    const long double price =
        CheckedAdd(CheckedMultiply(CheckedDivide(1.0L, denominatorValue), numeratorValue), wholeValue);
    return FormatGeneralNumber(NarrowToDouble(price), settings);
}
