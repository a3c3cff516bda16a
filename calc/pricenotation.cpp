#include "calc/pricenotation.h"

#include "calc/checkedfloat.h"
#include "calc/numbertext.h"

AnsiString ParsePriceNotation(const AnsiString& text, int slash, int lastBlank) {
    const AnsiString whole = text.SubString(1, lastBlank);
    const AnsiString numerator = text.SubString(lastBlank + 1, slash - 1 - lastBlank);
    // Only three characters: "1 1/1024" is one and one hundred-and-second.
    const AnsiString denominator = text.SubString(slash + 1, 3);

    // A text comparison, not a numeric one: the whole part counts only when
    // its first byte is '1' or above, so "-2 1/2" and " 12 3/8" drop it.
    float wholeValue = 0.0f;
    if (whole >= AnsiString("1")) wholeValue = NarrowToSingle(ParseDecimalText(whole));
    const float numeratorValue = NarrowToSingle(ParseDecimalText(numerator));
    const float denominatorValue = NarrowToSingle(ParseDecimalText(denominator));

    // 1 / denominator first: a zero denominator fails as a division by zero
    // whatever the numerator.
    const long double price =
        CheckedAdd(CheckedMultiply(CheckedDivide(1.0L, denominatorValue), numeratorValue), wholeValue);
    return FormatGeneralNumber(NarrowToDouble(price));
}
