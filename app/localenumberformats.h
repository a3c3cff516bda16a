#pragma once

// The decimal and thousands separators of the user's locale, which Qt takes
// from the first of LC_ALL, LC_NUMERIC and LANG that is set. Needs no
// application object.
class LocaleNumberFormats {
public:
    // Makes them the process-wide NumberFormatSettings.
    static void Read();
};
