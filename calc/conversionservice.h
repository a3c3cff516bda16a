#pragma once

#include "calc/ansistring.h"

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
float CastToSingle(double value);
