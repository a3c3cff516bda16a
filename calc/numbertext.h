#pragma once

#include "calc/ansistring.h"
#include "calc/decimalform.h"
#include "calc/numberformatsettings.h"

// Each routine comes twice: with the separators given, as the row evaluation
// calls it (also from its second thread), and with the process-wide ones.

// Strict decimal text to extended, with the current decimal separator.
// Throws EConvertError "'<text>' is not a valid floating point value".
long double ParseDecimalText(const AnsiString& text);
long double ParseDecimalText(const AnsiString& text, const NumberFormatSettings& settings);

// General format, at most 15 significant digits: 12,375  1E15  1E-5  0.
AnsiString FormatGeneralNumber(long double x);
AnsiString FormatGeneralNumber(long double x, const NumberFormatSettings& settings);

// Fixed format with two decimals after rounding to 8 significant digits:
// 0,13  -200,00  1,2345679E8.
AnsiString FormatFixed2(long double x);

// The same two formats written into `buffer`, which holds at least
// NumberTextBufferSize bytes; each returns the end of the text. For the row
// evaluation, which stores the bytes without making an AnsiString of them.
inline constexpr int NumberTextBufferSize = 64;
char* FormatGeneralNumber(long double x, char* buffer);
char* FormatGeneralNumber(long double x, char* buffer, const NumberFormatSettings& settings);
// The general format of a finite x, with the digits it was laid out from.
char* FormatGeneralNumber(long double x, char* buffer, DecimalForm& form, const NumberFormatSettings& settings);
char* FormatFixed2(long double x, char* buffer);
char* FormatFixed2(long double x, char* buffer, const NumberFormatSettings& settings);
