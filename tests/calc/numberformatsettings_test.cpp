/*
 * Checks how separator settings are derived from locale strings, what they are by default, and how
 * a change reaches number conversion. The table looks at FromLocaleStrings alone, while the other
 * tests go through the shared current settings that ParseDecimalText and FormatFixed2 follow. That
 * state outlives a test, so changes to it are made under a ScopedFormatSettings, whose end puts
 * the earlier separators back.
 */
#include "calc/numberformatsettings.h"

#include "calctesting.h"

#include "calc/exception.h"
#include "calc/numbertext.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Test output names a table row by its name.
using calctesting::operator<<;

struct LocaleCase {
    const char* name;
    const char* decimal;
    const char* thousands;
    char expectedDecimal;
    char expectedThousands;
};

// The two separators fall back independently, the decimal one to '.' and the thousands one to ','.
// LongGrouping therefore ends with ',' for both and LoneHighByte with '.' for both; an equal pair
// is kept.
const LocaleCase LocaleCases[] = {
    {"GermanStyle", ",", ".", ',', '.'},
    {"EnglishStyle", ".", ",", '.', ','},
    {"BlankGrouping", ",", " ", ',', ' '},
    {"ApostropheGrouping", ".", "'", '.', '\''},
    // Longer than one character: the default, not the first character.
    {"TwoCharacters", ",,", "..", '.', ','},
    {"LongGrouping", ",", "sep", ',', ','},
    {"Empty", "", "", '.', ','},
    // One character, but not one byte: U+00A0 and U+2019 in UTF-8.
    {"NoBreakSpaceGrouping", ",", "\xC2\xA0", ',', ','},
    {"RightQuoteGrouping", ".", "\xE2\x80\x99", '.', ','},
    {"ArabicDecimal", "\xD9\xAB", "\xD9\xAC", '.', ','},
    {"LoneHighByte", "\xB7", ".", '.', '.'},
};

class FromLocaleStringsTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(FromLocaleStringsTest, TakesOneByteSettingsOnly) {
    const auto& c = GetParam();
    const NumberFormatSettings settings = NumberFormatSettings::FromLocaleStrings(c.decimal, c.thousands);
    EXPECT_EQ(settings.DecimalSeparator, c.expectedDecimal);
    EXPECT_EQ(settings.ThousandSeparator, c.expectedThousands);
}

INSTANTIATE_TEST_SUITE_P(NumberFormatSettings, FromLocaleStringsTest, ::testing::ValuesIn(LocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumberFormatSettings, DefaultsArePointAndComma) {
    const NumberFormatSettings settings;
    EXPECT_EQ(settings.DecimalSeparator, '.');
    EXPECT_EQ(settings.ThousandSeparator, ',');
    // Reads the shared settings, so it holds only if tests run earlier in the same process
    // restored them.
    EXPECT_EQ(NumberFormatSettings::Current().DecimalSeparator, '.');
    EXPECT_EQ(NumberFormatSettings::Current().ThousandSeparator, ',');
}

TEST(NumberFormatSettings, ScopedSettingsRestoreOnExit) {
    {
        ScopedFormatSettings outer(',', '.');
        {
            ScopedFormatSettings inner(NumberFormatSettings{'/', ' '});
            EXPECT_EQ(NumberFormatSettings::Current().DecimalSeparator, '/');
            EXPECT_EQ(NumberFormatSettings::Current().ThousandSeparator, ' ');
        }
        // The inner scope must return to the outer pair, not to the defaults.
        EXPECT_EQ(NumberFormatSettings::Current().DecimalSeparator, ',');
        EXPECT_EQ(NumberFormatSettings::Current().ThousandSeparator, '.');
    }
    EXPECT_EQ(NumberFormatSettings::Current().DecimalSeparator, '.');
    EXPECT_EQ(NumberFormatSettings::Current().ThousandSeparator, ',');
}

// A change of the regional settings while the program runs applies to the
// very next conversion.
TEST(NumberFormatSettings, ChangeTakesEffectForTheNextConversion) {
    // Installing the current values again changes nothing yet. The object is here for its
    // destructor, which undoes the SetCurrent calls below.
    ScopedFormatSettings restore(NumberFormatSettings::Current());
    NumberFormatSettings::SetCurrent(NumberFormatSettings::FromLocaleStrings(",", "."));
    EXPECT_EQ(ParseDecimalText("12,5"), 12.5L);
    // The thousands separator is not skipped as grouping, so the point makes the text invalid.
    EXPECT_THROW(ParseDecimalText("12.5"), EConvertError);
    EXPECT_EQ(FormatFixed2(2.5).str(), "2,50");

    NumberFormatSettings::SetCurrent(NumberFormatSettings::FromLocaleStrings(".", ","));
    EXPECT_EQ(ParseDecimalText("12.5"), 12.5L);
    EXPECT_THROW(ParseDecimalText("12,5"), EConvertError);
    EXPECT_EQ(FormatFixed2(2.5).str(), "2.50");
}

}  // namespace
