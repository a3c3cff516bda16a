#pragma once

#include "calc/ansistring.h"

// The conversions Variant arithmetic relies on, under the current
// NumberFormatSettings. Every failure is EVariantError
// "Invalid variant type conversion".
double TextToNumber(const AnsiString& text);
AnsiString NumberToText(double value);
float CastToSingle(double value);
