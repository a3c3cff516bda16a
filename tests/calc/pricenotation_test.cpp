#include "calc/pricenotation.h"

#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "tests/calc/calctesting.h"
#include "tests/calc/literalpricenotation.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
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

const NotationCase NotationCases[] = {
    {"WholeAndFraction", "12 3/8", {"12,375"}, NoFailure},
    {"BareFraction", "3/8", {"0,375"}, NoFailure},
    {"WholeZeroIsNotConverted", "0 3/8", {"0,375"}, NoFailure},
    {"WholeOne", "1 1/2", {"1,5"}, NoFailure},
    {"NegativeWholeCountsAsZero", "-2 1/2", {"0,5"}, NoFailure},
    {"PlusSignedWholeCountsAsZero", "+2 1/2", {"0,5"}, NoFailure},
    {"LeadingBlankDropsWhole", " 12 3/8", {"0,375"}, NoFailure},
    {"TwoBlanksBeforeFraction", "12  3/8", {"12,375"}, NoFailure},
    {"TrailingBlanksAfterDenominator", "12 3/8  ", {"12,375"}, NoFailure},
    {"OnlyThreeDenominatorCharacters", "1 1/1024", {"1,00980392156863"}, NoFailure},
    {"TwoFractions", " 1/2  1/4", {"0,5", "0,25"}, NoFailure},
    {"WholeRoundedToSingle", "123456789 1/2", {"123456792,5"}, NoFailure},
    {"FifteenDigits", "1/3", {"0,333333333333333"}, NoFailure},
    {"DecimalNumerator", "1 1,5/2", {"1,75"}, NoFailure},
    {"DecimalWhole", "2,5 1/4", {"2,75"}, NoFailure},
    {"ExponentPriceText", "1/2E9", {"5E-10"}, NoFailure},
    {"TinyNumeratorBecomesZero", "1E-50/1", {"0"}, NoFailure},
    {"NoSlash", "12,375", {}, NoFailure},
    // The denominator's blanks are those ParseDecimalText skips.
    {"BlankAfterSlash", "1/ 2", {"0,5"}, NoFailure},
    {"DenominatorCutAfterThreeCharacters", "1/4E39", {"0,00025"}, NoFailure},

    {"BlankBeforeSlash", "12 3 /8", {}, ConvertFailure("'12 3 ' is not a valid floating point value")},
    {"ZeroDenominator", "1 1/0", {}, ZeroDivide},
    // 1 / 0 comes first, so even 0/0 is a division by zero.
    {"ZeroOverZero", "0/0", {}, ZeroDivide},
    {"SlashLast", "12 3/", {}, ConvertFailure("'' is not a valid floating point value")},
    {"SlashFirst", "/8", {}, ConvertFailure("'' is not a valid floating point value")},
    {"TwoSlashesInARow", "1/2/4", {}, ConvertFailure("'2/4' is not a valid floating point value")},
    {"WholeWithLetter", "a 1/2", {}, ConvertFailure("'a ' is not a valid floating point value")},
    {"WholeBeforeNumerator", "x y/z", {}, ConvertFailure("'x ' is not a valid floating point value")},
    {"NumeratorBeforeDenominator", "1 y/z", {}, ConvertFailure("'y' is not a valid floating point value")},
    {"ConversionBeforeDivision", "1 y/0", {}, ConvertFailure("'y' is not a valid floating point value")},
    {"DenominatorConversionBeforeDivision", "1 0/z", {}, ConvertFailure("'z' is not a valid floating point value")},
    {"OtherDecimalSeparator", "1 1.5/2", {}, ConvertFailure("'1.5' is not a valid floating point value")},
    {"WholeBeyondSingle", "1E39 1/2", {}, Overflow},
    {"NumeratorBeyondSingle", "1E39/2", {}, Overflow},
    // The first fraction's price is yielded before the second one fails.
    {"SecondFractionFails", " 1/2  1/0", {"0,5"}, ZeroDivide},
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
            if (const auto price = ScanPricePosition(text, position, state)) yielded.push_back(price->str());
    });

    std::vector<std::string> expected;
    for (const char* price : c.prices) expected.push_back(InCurrentSeparators(price));
    EXPECT_EQ(yielded, expected);
    EXPECT_EQ(TypeName(thrown.type), TypeName(c.failure.type));
    EXPECT_EQ(thrown.message, c.failure.type ? InCurrentSeparators(c.failure.message) : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PriceNotationTable,
                         ::testing::Combine(::testing::ValuesIn(NotationCases),
                                            ::testing::Values(CommaDecimal, PointDecimal)),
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

// The scan against the notation as its rules read, each part cut out as a
// text of its own: the same prices and the same failure for every text, under
// the usual separators and under ones that are themselves significant to the
// scan.
const char DecimalSeparators[] = {',', '.', '/', ' '};

TEST(PriceNotationScan, YieldsWhatTheLiteralRulesYieldForShortTexts) {
    const std::string alphabet = "  //0129,.E-+a";
    std::mt19937 random(20261216);
    for (const char decimal : DecimalSeparators) {
        ScopedFormatSettings settings(decimal, decimal == ',' ? '.' : ',');
        for (int round = 0; round < 20000; ++round) {
            std::string text(random() % 16, ' ');
            for (char& c : text) c = alphabet[random() % alphabet.size()];
            const AnsiString price(text);
            ASSERT_EQ(literalpricenotation::ScanAsCalculated(price), literalpricenotation::ScanLiterally(price))
                << "\"" << text << "\" with '" << decimal << "'";
        }
    }
}

// Positions outside the text or out of order are clipped the same way too.
TEST(ParsePriceNotation, CutsLikeTheLiteralRulesAtAnyPositions) {
    ScopedFormatSettings settings(',', '.');
    for (const char* text : {"12 3/8", "1 1,5/2", "112/8", " 1/2  1/4", "/", ""}) {
        const AnsiString price(text);
        for (int slash = -1; slash <= price.Length() + 2; ++slash)
            for (int blank = -1; blank <= price.Length() + 2; ++blank) {
                const auto calculated = literalpricenotation::Collect([&](std::vector<std::string>& prices) {
                    prices.push_back(ParsePriceNotation(price, slash, blank).str());
                });
                const auto literal = literalpricenotation::Collect([&](std::vector<std::string>& prices) {
                    prices.push_back(literalpricenotation::ParseLiterally(price, slash, blank).str());
                });
                ASSERT_EQ(calculated, literal) << "\"" << text << "\" slash " << slash << " blank " << blank;
            }
    }
}

// Texts of thousands of fractions, up to the failure that may end them.
struct LongCase {
    const char* name;
    const char* first;  // once, in front
    const char* repeated;
    const char* last;  // once, at the end
    char decimal;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

const LongCase LongCases[] = {
    {"WholeZeroThenFractions", "0", " 1/222", "", ','},
    {"BareFractions", "", " 1/2 ", "", ','},
    {"FailureAtTheEnd", "0", " 1/222", " 1/0", ','},
    // The whole part counts at the first slash only; at the second it holds
    // the first fraction and fails.
    {"WholeThatCounts", "12", " 3/8  ", "", ','},
    // With the slash as decimal separator a whole part may hold one
    // fraction as a number: "1/555 " reads as 1.555.
    {"SlashAsDecimalSeparator", "1/555", " 1/555", "", '/'},
    {"BlankAsDecimalSeparator", "12", " 1/2", "", ' '},
    {"LongNumerators", "0", " 1111111111111111111111111111111/8  ", "", '.'},
};

class PriceNotationLongText : public ::testing::TestWithParam<LongCase> {};

TEST_P(PriceNotationLongText, YieldsWhatTheLiteralRulesYield) {
    const LongCase& c = GetParam();
    ScopedFormatSettings settings(c.decimal, c.decimal == ',' ? '.' : ',');
    std::string text = c.first;
    while (text.size() < 20000) text += c.repeated;
    text += c.last;
    const AnsiString price(text);
    EXPECT_EQ(literalpricenotation::ScanAsCalculated(price), literalpricenotation::ScanLiterally(price));
}

INSTANTIATE_TEST_SUITE_P(Cases, PriceNotationLongText, ::testing::ValuesIn(LongCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
