#pragma once

#include <string_view>

// The two separators taken from the user's regional settings. Process-wide,
// like the settings they come from; tests change them with
// ScopedFormatSettings.
struct NumberFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';

    // From the locale's separator strings (UTF-8). A setting that is not
    // exactly one byte (empty, two or more characters, or one non-ASCII
    // character) gives that field's default.
    static NumberFormatSettings FromLocaleStrings(std::string_view decimal, std::string_view thousands);

    static const NumberFormatSettings& Current();
    static void SetCurrent(const NumberFormatSettings& settings);
};

class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(NumberFormatSettings settings);
    ScopedFormatSettings(char decimal, char thousands);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    NumberFormatSettings saved_;
};
