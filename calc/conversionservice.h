#pragma once

#include "calc/ansistring.h"

#include <optional>
#include <string_view>

// The conversions Variant arithmetic relies on, under the current
// NumberFormatSettings. Every failure is EVariantError
// "Invalid variant type conversion".
double TextToNumber(const AnsiString& text);
// The same for a text held elsewhere, such as a cell, without copying it.
double TextViewToNumber(std::string_view text);
AnsiString NumberToText(double value);
// The same text written into a buffer of NumberTextBufferSize bytes
// (calc/numbertext.h); returns its end.
char* NumberToText(double value, char* buffer);
// The same, giving for the common texts without an exponent the number
// TextToNumber reads the text as, worked out from its digits: for the steps
// that read back what they have just written.
char* NumberToText(double value, char* buffer, std::optional<double>& readBack);
float CastToSingle(double value);
