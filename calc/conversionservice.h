#pragma once

#include "calc/ansistring.h"

// The conversions Variant arithmetic relies on, under the current
// NumberFormatSettings. Every failure is EVariantError
// "Invalid variant type conversion".
double TextToNumber(const AnsiString& text);
AnsiString NumberToText(double value);
// The same text written into a buffer of NumberTextBufferSize bytes
// (calc/numbertext.h); returns its end.
char* NumberToText(double value, char* buffer);
float CastToSingle(double value);
