#include "calc/pricenotation.h"

#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "tests/calc/calctesting.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace calctesting;

// A price text scanned position by position, as the row evaluation does,
// past its end too: the prices it yields in order, or the failure that ends
// the scan. Texts and prices in comma form; under the point setting the two
// separators swap.
struct NotationCase {
    const char* name;
    const char* text;
    std::vector<const char*> prices;
    Failure failure;
};

void PrintTo(const NotationCase& c, std::ostream* os) { *os << c.name; }

Failure ConvertFailure(const char* message) { return {&typeid(EConvertError), message}; }

const NotationCase kNotationCases[] = {
    {"WholeAndFraction", "12 3/8", {"12,375"}, kNoFailure},
    {"BareFraction", "3/8", {"0,375"}, kNoFailure},
    {"WholeZeroIsNotConverted", "0 3/8", {"0,375"}, kNoFailure},
    {"WholeOne", "1 1/2", {"1,5"}, kNoFailure},
    {"NegativeWholeCountsAsZero", "-2 1/2", {"0,5"}, kNoFailure},
    {"PlusSignedWholeCountsAsZero", "+2 1/2", {"0,5"}, kNoFailure},
    {"LeadingBlankDropsWhole", " 12 3/8", {"0,375"}, kNoFailure},
    {"TwoBlanksBeforeFraction", "12  3/8", {"12,375"}, kNoFailure},
    {"TrailingBlanksAfterDenominator", "12 3/8  ", {"12,375"}, kNoFailure},
    {"OnlyThreeDenominatorCharacters", "1 1/1024", {"1,00980392156863"}, kNoFailure},
    {"TwoFractions", " 1/2  1/4", {"0,5", "0,25"}, kNoFailure},
    {"WholeRoundedToSingle", "123456789 1/2", {"123456792,5"}, kNoFailure},
    {"FifteenDigits", "1/3", {"0,333333333333333"}, kNoFailure},
    {"DecimalNumerator", "1 1,5/2", {"1,75"}, kNoFailure},
    {"DecimalWhole", "2,5 1/4", {"2,75"}, kNoFailure},
    {"ExponentPriceText", "1/2E9", {"5E-10"}, kNoFailure},
    {"TinyNumeratorBecomesZero", "1E-50/1", {"0"}, kNoFailure},
    {"NoSlash", "12,375", {}, kNoFailure},
    // The denominator's blanks are those ParseDecimalText skips.
    {"BlankAfterSlash", "1/ 2", {"0,5"}, kNoFailure},
    {"DenominatorCutAfterThreeCharacters", "1/4E39", {"0,00025"}, kNoFailure},

    {"BlankBeforeSlash", "12 3 /8", {}, ConvertFailure("'12 3 ' is not a valid floating point value")},
    {"ZeroDenominator", "1 1/0", {}, kZeroDivide},
    // 1 / 0 comes first, so even 0/0 is a division by zero.
    {"ZeroOverZero", "0/0", {}, kZeroDivide},
    {"SlashLast", "12 3/", {}, ConvertFailure("'' is not a valid floating point value")},
    {"SlashFirst", "/8", {}, ConvertFailure("'' is not a valid floating point value")},
    {"TwoSlashesInARow", "1/2/4", {}, ConvertFailure("'2/4' is not a valid floating point value")},
    {"WholeWithLetter", "a 1/2", {}, ConvertFailure("'a ' is not a valid floating point value")},
    {"WholeBeforeNumerator", "x y/z", {}, ConvertFailure("'x ' is not a valid floating point value")},
    {"NumeratorBeforeDenominator", "1 y/z", {}, ConvertFailure("'y' is not a valid floating point value")},
    {"ConversionBeforeDivision", "1 y/0", {}, ConvertFailure("'y' is not a valid floating point value")},
    {"DenominatorConversionBeforeDivision", "1 0/z", {}, ConvertFailure("'z' is not a valid floating point value")},
    {"OtherDecimalSeparator", "1 1.5/2", {}, ConvertFailure("'1.5' is not a valid floating point value")},
    {"WholeBeyondSingle", "1E39 1/2", {}, kOverflow},
    {"NumeratorBeyondSingle", "1E39/2", {}, kOverflow},
    // The first fraction's price is yielded before the second one fails.
    {"SecondFractionFails", " 1/2  1/0", {"0,5"}, kZeroDivide},
    // Without a blank in front, the whole part of the second fraction is the
    // first fraction and its blanks.
    {"FirstFractionAsWholePart", "1/2  1/4", {"0,5"}, ConvertFailure("'1/2  ' is not a valid floating point value")},
};

class PriceNotationTable : public ::testing::TestWithParam<std::tuple<NotationCase, Separators>> {};

TEST_P(PriceNotationTable, Scan) {
    const auto& [c, separators] = GetParam();
    ScopedFormatSettings settings(separators.decimal, separators.thousands);
    const AnsiString text(InCurrentSeparators(c.text));

    std::vector<std::string> yielded;
    PriceScanState state;
    const Thrown thrown = CatchFailure([&] {
        for (int position = 1; position <= text.Length() + 2; ++position)
            if (const auto price = ScanPricePosition(text, position, state))
                yielded.push_back(price->str());
    });

    std::vector<std::string> expected;
    for (const char* price : c.prices)
        expected.push_back(InCurrentSeparators(price));
    EXPECT_EQ(yielded, expected);
    EXPECT_EQ(TypeName(thrown.type), TypeName(c.failure.type));
    EXPECT_EQ(thrown.message, c.failure.type ? InCurrentSeparators(c.failure.message) : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PriceNotationTable,
                         ::testing::Combine(::testing::ValuesIn(kNotationCases),
                                            ::testing::Values(kCommaDecimal, kPointDecimal)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(ScanPricePosition, RemembersTheLastBlankAndLeavesItAtASlash) {
    ScopedFormatSettings settings(',', '.');
    const AnsiString text("12 3/8");
    PriceScanState state;
    EXPECT_FALSE(ScanPricePosition(text, 1, state));
    EXPECT_EQ(state.LastBlank, 0);
    EXPECT_FALSE(ScanPricePosition(text, 3, state));
    EXPECT_EQ(state.LastBlank, 3);
    EXPECT_EQ(ScanPricePosition(text, 5, state)->str(), "12,375");
    EXPECT_EQ(state.LastBlank, 3);
    EXPECT_FALSE(ScanPricePosition(text, 7, state));
    EXPECT_EQ(state.LastBlank, 3);
}

// The blank given for a slash decides the whole part, whatever the text
// holds before it.
TEST(ParsePriceNotation, CutsAtTheGivenPositions) {
    ScopedFormatSettings settings(',', '.');
    const AnsiString text("12 3/8");
    EXPECT_EQ(ParsePriceNotation(text, 5, 3).str(), "12,375");
    EXPECT_THROW(ParsePriceNotation(text, 5, 0), EConvertError);  // numerator "12 3"
    const AnsiString digits("112/8");
    EXPECT_EQ(ParsePriceNotation(digits, 4, 0).str(), "14");
    EXPECT_EQ(ParsePriceNotation(digits, 4, 1).str(), "2,5");  // whole "1", numerator "12"
}

} // namespace
