#pragma once

#include "calc/ansistring.h"
#include "calc/numberformatsettings.h"

#include <optional>
#include <string_view>

// The conversions Variant arithmetic relies on, under the current
// NumberFormatSettings or, for the row evaluation, the ones it is given.
// Every failure is EVariantError "Invalid variant type conversion".
double TextToNumber(const AnsiString& text);
// The same for a text held elsewhere, such as a cell, without copying it.
double TextViewToNumber(std::string_view text);
double TextViewToNumber(std::string_view text, const NumberFormatSettings& settings);
AnsiString NumberToText(double value);
// The same text written into a buffer of NumberTextBufferSize bytes
// (calc/numbertext.h); returns its end.
char* NumberToText(double value, char* buffer);
char* NumberToText(double value, char* buffer, const NumberFormatSettings& settings);
// The same, giving for the common texts without an exponent the number
// TextToNumber reads the text as, worked out from its digits: for the steps
// that read back what they have just written.
char* NumberToText(double value, char* buffer, std::optional<double>& readBack);
char* NumberToText(double value, char* buffer, std::optional<double>& readBack, const NumberFormatSettings& settings);
float CastToSingle(double value);
