/*
 * Keeps the process's one current pair of separators, which conversions called without settings
 * read, and lets a scope replace it and later restore it.
 */
#include "calc/numberformatsettings.h"

namespace {

NumberFormatSettings currentSettings;

// The locale query has room for one character: a longer setting fails and
// leaves the default. A non-ASCII character has no single-byte form here.
char SingleCharacterOr(std::string_view setting, char fallback) {
    // Where char is signed, a byte such as 0xC2 is negative and would pass as ASCII without the
    // cast.
    if (setting.size() != 1 || static_cast<unsigned char>(setting[0]) >= 0x80) return fallback;
    return setting[0];
}

}  // namespace

NumberFormatSettings NumberFormatSettings::FromLocaleStrings(std::string_view decimal, std::string_view thousands) {
    const NumberFormatSettings defaults;
    NumberFormatSettings settings;
    settings.DecimalSeparator = SingleCharacterOr(decimal, defaults.DecimalSeparator);
    // Each field falls back alone: "," with a two-byte thousands string gives ',' twice, and
    // DecimalScanner then reads no groups.
    settings.ThousandSeparator = SingleCharacterOr(thousands, defaults.ThousandSeparator);
    return settings;
}

// The reference follows later SetCurrent calls; copy it for a stable pair.
const NumberFormatSettings& NumberFormatSettings::Current() { return currentSettings; }

void NumberFormatSettings::SetCurrent(const NumberFormatSettings& settings) { currentSettings = settings; }

ScopedFormatSettings::ScopedFormatSettings(NumberFormatSettings settings) : saved_(NumberFormatSettings::Current()) {
    NumberFormatSettings::SetCurrent(settings);
}

ScopedFormatSettings::ScopedFormatSettings(char decimal, char thousands)
    : ScopedFormatSettings(NumberFormatSettings{decimal, thousands}) {}

// Nested scopes must end in reverse order, or an outer pair is lost.
ScopedFormatSettings::~ScopedFormatSettings() { NumberFormatSettings::SetCurrent(saved_); }
