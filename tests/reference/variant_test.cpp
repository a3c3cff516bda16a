/*
 * Runs Variant's operators and casts against tables of expected results, each row once with a
 * comma and once with a point as decimal separator. A row describes its operands as plain data.
 * The test body first puts the separators in force, then builds the Variants, because texts are
 * adapted to the current setting as they are made. A row that expects a failure is run through
 * CatchFailure and compared by exception type and message; otherwise the result's kind is asserted
 * before its value is read. Two further tests cover operands staying unchanged and copies being
 * independent.
 */
#include "tests/reference/variant.h"

#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "tests/calc/calctesting.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using namespace calctesting;

// An operand as a table states it; texts are written with a comma as
// decimal separator and adapted to the setting under test.
struct Operand {
    VariantKind kind;
    // Holds the value for all three numeric kinds, as Variant itself does; Make ignores it for
    // Text and Empty.
    double number = 0;
    // Only the pointer is stored, so the characters must outlive the operand; the tables pass
    // string literals.
    const char* text = "";

    // Builds the Variant when the test runs, not when the table is initialised, since
    // InCurrentSeparators depends on the setting in force. Call it only after the test's
    // ScopedFormatSettings exists.
    Variant Make() const {
        switch (kind) {
            case VariantKind::Integer:
                // The cast selects the constructor, and with it the kind: passing the double
                // itself would make a Double.
                return Variant(static_cast<std::int32_t>(number));
            case VariantKind::Single:
                return Variant(static_cast<float>(number));
            case VariantKind::Double:
                return Variant(number);
            case VariantKind::Text:
                return Variant(AnsiString(InCurrentSeparators(text)));
            case VariantKind::Empty:
                // Empty leaves the switch for the default-constructed Variant below. With no
                // default label, a compiler that warns about unhandled enumerators can point out a
                // kind added later.
                break;
        }
        return Variant();
    }
};

Operand E() { return {VariantKind::Empty}; }
// The cast is required, as braces reject a narrowing conversion from a non-constant integer to
// double. Every 32-bit integer is exact in a double, so Make gets the same value back.
Operand I(std::int32_t v) { return {VariantKind::Integer, static_cast<double>(v)}; }
// Widening a float to double is exact, so 0.1f comes back from Make with the same value, not as
// the double 0.1.
Operand S(float v) { return {VariantKind::Single, v}; }
Operand D(double v) { return {VariantKind::Double, v}; }
Operand T(const char* text) { return {VariantKind::Text, 0, text}; }

// Turns a table's operator character into the real operator, so one test body serves all four. Any
// character other than '+', '-' and '*' divides, so a mistyped one in a table would not be noticed
// here.
Variant Apply(const Variant& left, char op, const Variant& right) {
    switch (op) {
        case '+':
            return left + right;
        case '-':
            return left - right;
        case '*':
            return left * right;
        default:
            return left / right;
    }
}

// Names kinds for test names and failure messages. It returns C strings, so the kind assertions
// wrap one side in std::string to compare characters and not addresses.
const char* KindName(VariantKind kind) {
    switch (kind) {
        case VariantKind::Empty:
            return "Empty";
        case VariantKind::Integer:
            return "Integer";
        case VariantKind::Single:
            return "Single";
        case VariantKind::Double:
            return "Double";
        case VariantKind::Text:
            return "Text";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

// ---------------------------------------------------------------------------
// The kind of every result, for every pair of operand kinds and every
// operation: 6 op 3, with "6" and "3" as the texts. Empty as the expected kind
// stands for the "Invalid variant operation" failure.

struct KindCase {
    VariantKind left;
    VariantKind right;
    // The expected kinds stand in the order in which the test's steps array reads them.
    VariantKind add, subtract, multiply, divide;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const KindCase& c, std::ostream* os) { *os << KindName(c.left) << " with " << KindName(c.right); }

constexpr VariantKind Em = VariantKind::Empty;
constexpr VariantKind In = VariantKind::Integer;
constexpr VariantKind Si = VariantKind::Single;
constexpr VariantKind Do = VariantKind::Double;
constexpr VariantKind Tx = VariantKind::Text;

// All 25 ordered pairs of the five kinds: nine with an Empty on either side, which fail for every
// operation, and sixteen without. Two integers keep the integer kind except in division, where
// even the exact 6 / 3 is a Double. Two texts join under '+' but are converted to numbers for the
// other three operations.
const KindCase KindCases[] = {
    {Em, Em, Em, Em, Em, Em}, {Em, In, Em, Em, Em, Em}, {Em, Si, Em, Em, Em, Em}, {Em, Do, Em, Em, Em, Em},
    {Em, Tx, Em, Em, Em, Em}, {In, Em, Em, Em, Em, Em}, {Si, Em, Em, Em, Em, Em}, {Do, Em, Em, Em, Em, Em},
    {Tx, Em, Em, Em, Em, Em},

    {In, In, In, In, In, Do}, {In, Si, Do, Do, Do, Do}, {In, Do, Do, Do, Do, Do}, {In, Tx, Do, Do, Do, Do},
    {Si, In, Do, Do, Do, Do}, {Si, Si, Do, Do, Do, Do}, {Si, Do, Do, Do, Do, Do}, {Si, Tx, Do, Do, Do, Do},
    {Do, In, Do, Do, Do, Do}, {Do, Si, Do, Do, Do, Do}, {Do, Do, Do, Do, Do, Do}, {Do, Tx, Do, Do, Do, Do},
    {Tx, In, Do, Do, Do, Do}, {Tx, Si, Do, Do, Do, Do}, {Tx, Do, Do, Do, Do, Do}, {Tx, Tx, Tx, Do, Do, Do},
};

Variant MakeOfKind(VariantKind kind, int value) {
    switch (kind) {
        case VariantKind::Integer:
            return Variant(static_cast<std::int32_t>(value));
        case VariantKind::Single:
            return Variant(static_cast<float>(value));
        case VariantKind::Double:
            return Variant(static_cast<double>(value));
        case VariantKind::Text:
            // A whole number's digits contain no separator, so this text reads the same under both
            // settings and needs no adapting.
            return Variant(AnsiString(std::to_string(value)));
        case VariantKind::Empty:
            break;
    }
    return Variant();
}

class VariantKindTable : public ::testing::TestWithParam<std::tuple<KindCase, Separators>> {};

TEST_P(VariantKindTable, ResultKindAndValue) {
    const auto& [c, separators] = GetParam();
    // A named local keeps the setting in force to the end of the body; texts are converted inside
    // the operations below, not when the operands are made.
    ScopedFormatSettings settings(separators.decimal, separators.thousands);
    const Variant left = MakeOfKind(c.left, 6);
    const Variant right = MakeOfKind(c.right, 3);

    struct Step {
        char op;
        VariantKind kind;
        double value;
    };
    // The values are those of 6 op 3: 9, 3, 18 and 2. For two texts the 9 is not read, as their
    // '+' gives a text.
    const Step steps[] = {{'+', c.add, 9}, {'-', c.subtract, 3}, {'*', c.multiply, 18}, {'/', c.divide, 2}};
    for (const Step& step : steps) {
        // Four operations share one test, so a failure message has to say which one it belongs to.
        SCOPED_TRACE(std::string("operation ") + step.op);
        if (step.kind == VariantKind::Empty) {
            const Thrown thrown = CatchFailure([&] { Apply(left, step.op, right); });
            EXPECT_EQ(TypeName(thrown.type), TypeName(&typeid(EVariantError)));
            EXPECT_EQ(thrown.message, "Invalid variant operation");
            continue;
        }
        const Variant result = Apply(left, step.op, right);
        // Has to be an ASSERT: the accessors below require the matching kind, so the test must
        // stop here when the kind is wrong.
        ASSERT_EQ(KindName(result.Kind()), std::string(KindName(step.kind)));
        switch (result.Kind()) {
            case VariantKind::Integer:
                EXPECT_EQ(result.AsInteger(), step.value);
                break;
            case VariantKind::Double:
                EXPECT_EQ(result.AsDouble(), step.value);
                break;
            default:
                // Only text + text gives a text: the texts joined, no number.
                EXPECT_EQ(result.AsText().str(), "63");
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllKindPairs, VariantKindTable,
                         ::testing::Combine(::testing::ValuesIn(KindCases),
                                            ::testing::Values(CommaDecimal, PointDecimal)),
                         [](const auto& info) {
                             const KindCase& c = std::get<0>(info.param);
                             // Gives names such as IntegerText_ followed by the separator
                             // setting's name. The ordered pair plus the setting keeps each name
                             // unique, which GoogleTest requires.
                             return std::string(KindName(c.left)) + KindName(c.right) + "_" +
                                    std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------
// Values and failures of single operations.

struct OperationCase {
    // Becomes part of the GoogleTest name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    Operand left;
    char op;
    Operand right;
    VariantKind kind;  // of the result, when it succeeds
    double number;     // the result's value for a numeric kind
    const char* text;  // the result's text for the text kind
    // With a type set, the operation must throw and the three expected-result fields above are not
    // read; without one it must succeed.
    Failure failure;
};

void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

OperationCase Gives(const char* name, Operand l, char op, Operand r, VariantKind kind, double number) {
    return {name, l, op, r, kind, number, "", NoFailure};
}
// The operator is fixed to '+', the only one that gives a text.
OperationCase Joins(const char* name, Operand l, Operand r, const char* text) {
    return {name, l, '+', r, VariantKind::Text, 0, text, NoFailure};
}
// Empty, 0 and the empty text only fill the result fields; the test returns before it would read
// them.
OperationCase Fails(const char* name, Operand l, char op, Operand r, Failure failure) {
    return {name, l, op, r, VariantKind::Empty, 0, "", failure};
}

// 1 + (2^-53 + 2^-70): rounded once from the exact sum this is 1 + 2^-52, but
// the sum is first rounded to a 64-bit significand (1 + 2^-53, a tie) and
// then to double (ties to even: 1).
const double JustAboveHalfUlp = 0x1.00008p-53;

// Some failures appear twice because there are two paths: a pair with a text goes through Apply in
// variant.cpp, while two numbers are mostly computed directly in the operator. NonZeroByZeroText
// and DoubleByZeroDouble are such a pair. The integer rows sit on both sides of the 32-bit limit:
// 2147483646 + 1 still fits and stays Integer, 65536 * 65536 = 4294967296 does not and becomes
// Double. EmptyBeforeBadText shows that the check for Empty comes before any text is converted.
const OperationCase OperationCases[] = {
    Gives("TextTimesText", T("10"), '*', T("12,375"), Do, 123.75),
    Gives("DoublePlusBlankLedText", D(123.75), '+', T("     9,99"), Do, 133.74),
    Gives("TextTimesInteger", T("12,375"), '*', I(10), Do, 123.75),
    Gives("DoubleTimesIntegerIsDouble", D(-13.73), '*', I(100), Do, -1373),
    Gives("TextMinusTextIsDouble", T("130"), '-', T("9,99"), Do, 120.01),
    Gives("TextDividedByText", T("-13,73"), '/', T("0,25"), Do, -13.73 * 4),
    Gives("GroupedText", T("1.000,5"), '+', I(1), Do, 1001.5),
    Gives("ExponentText", T("6,103515625E-5"), '*', I(65536), Do, 4),
    Gives("SingleWidensExactly", S(0.1f), '+', D(0), Do, static_cast<double>(0.1f)),
    Gives("IntegerDivisionIsDouble", I(7), '/', I(2), Do, 3.5),
    Gives("SingleTimesIntegerIsDouble", S(0.1f), '*', I(3), Do, static_cast<double>(0.1f) * 3),
    Gives("DoubleMinusSingle", D(1), '-', S(0.5f), Do, 0.5),
    Gives("IntegerMaxPlusOne", I(2147483647), '+', I(1), Do, 2147483648.0),
    Gives("IntegerMinMinusOne", I(-2147483647 - 1), '-', I(1), Do, -2147483649.0),
    Gives("IntegerProductBeyond32Bits", I(65536), '*', I(65536), Do, 4294967296.0),
    Gives("IntegerMinTimesMinusOne", I(-2147483647 - 1), '*', I(-1), Do, 2147483648.0),
    Gives("IntegerAtTheEdgeStaysInteger", I(2147483646), '+', I(1), In, 2147483647),
    Gives("IntegerNegativeEdgeStaysInteger", I(-2147483647), '-', I(1), In, -2147483648.0),
    Gives("ExtendedThenDouble", D(1), '+', D(JustAboveHalfUlp), Do, 1),
    Gives("UnderflowIsSilent", D(1e-300), '*', T("1E-300"), Do, 0),
    Gives("UnderflowToDenormal", D(DBL_MIN), '/', I(4), Do, DBL_MIN / 4),
    Joins("TextPlusTextJoins", T("12"), T("3"), "123"),
    Joins("JoinKeepsBlanks", T(" 1,5"), T("abc "), " 1,5abc "),
    Joins("JoinOfEmptyTexts", T(""), T(""), ""),

    Fails("EmptyLeft", E(), '+', T("1"), InvalidOperation),
    Fails("EmptyRight", D(1), '*', E(), InvalidOperation),
    Fails("EmptyBeforeBadText", E(), '-', T("abc"), InvalidOperation),
    Fails("BadTextBeforeEmpty", T("abc"), '/', E(), InvalidOperation),
    Fails("EmptyText", T(""), '*', I(1), ConversionFailure),
    Fails("BlankText", D(1), '+', T("   "), ConversionFailure),
    Fails("Word", T("abc"), '-', I(1), ConversionFailure),
    Fails("OtherSeparatorNotation", T("12.5"), '*', I(1), ConversionFailure),
    Fails("FractionNotation", T("1/2"), '*', I(1), ConversionFailure),
    Fails("TextMinusBadText", T("1"), '-', T("x"), ConversionFailure),
    Fails("NonZeroByZeroText", D(5), '/', T("0"), ZeroDivide),
    Fails("IntegerByZero", I(1), '/', I(0), ZeroDivide),
    Fails("ZeroTextByZeroText", T("0"), '/', T("0"), InvalidOp),
    Fails("ZeroByZeroIntegers", I(0), '/', I(0), InvalidOp),
    Fails("ProductBeyondDouble", D(1e308), '*', T("10"), Overflow),
    Fails("SumBeyondDouble", D(DBL_MAX), '+', D(DBL_MAX), Overflow),
    Fails("DoubleByZeroDouble", D(-5), '/', D(0), ZeroDivide),
    Fails("ZeroDoubleByZeroDouble", D(0), '/', D(0), InvalidOp),
    Fails("DifferenceBeyondDouble", D(-DBL_MAX), '-', D(DBL_MAX), Overflow),
    Fails("DoubleProductBeyondDouble", D(1e200), '*', D(-1e200), Overflow),
    Fails("QuotientBeyondDouble", T("1E300"), '/', D(1e-300), Overflow),
};

class VariantOperationTable : public ::testing::TestWithParam<std::tuple<OperationCase, Separators>> {};

TEST_P(VariantOperationTable, Result) {
    const auto& [c, separators] = GetParam();
    ScopedFormatSettings settings(separators.decimal, separators.thousands);
    const Variant left = c.left.Make();
    const Variant right = c.right.Make();

    // Only the operation runs inside CatchFailure; the operands are already made, so an exception
    // while making them is not mistaken for the expected one.
    if (c.failure.type) {
        const Thrown thrown = CatchFailure([&] { Apply(left, c.op, right); });
        EXPECT_EQ(TypeName(thrown.type), TypeName(c.failure.type));
        EXPECT_EQ(thrown.message, c.failure.message);
        return;
    }
    const Variant result = Apply(left, c.op, right);
    ASSERT_EQ(KindName(result.Kind()), std::string(KindName(c.kind)));
    if (c.kind == VariantKind::Text)
        EXPECT_EQ(result.AsText().str(), InCurrentSeparators(c.text));
    else if (c.kind == VariantKind::Integer)
        EXPECT_EQ(result.AsInteger(), c.number);
    else
        EXPECT_EQ(result.AsDouble(), c.number);
}

INSTANTIATE_TEST_SUITE_P(Cases, VariantOperationTable,
                         ::testing::Combine(::testing::ValuesIn(OperationCases),
                                            ::testing::Values(CommaDecimal, PointDecimal)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Converting a text inside an operation must not change the operand: it keeps its Text kind and
// its leading blanks. The setting is fixed here because the text is written directly in comma
// form.
TEST(Variant, OperationsLeaveTheirOperandsAsTheyWere) {
    ScopedFormatSettings settings(',', '.');
    const Variant text(AnsiString("     9,99"));
    const Variant number(2.5);
    const Variant sum = number + text;
    EXPECT_EQ(sum.AsDouble(), 12.49);
    ASSERT_EQ(text.Kind(), VariantKind::Text);
    EXPECT_EQ(text.AsText().str(), "     9,99");
    ASSERT_EQ(number.Kind(), VariantKind::Double);
    EXPECT_EQ(number.AsDouble(), 2.5);
}

// The text is long so that a string class with a small inline buffer would have to allocate, and
// copies that shared storage by mistake could show up. Overwriting the original after copying must
// leave both the constructed and the assigned copy intact.
TEST(Variant, CopiesAreIndependent) {
    Variant original(AnsiString("a text longer than any small-string buffer"));
    Variant copy(original);
    Variant assigned;
    assigned = original;
    original = Variant(std::int32_t{7});
    EXPECT_EQ(copy.AsText().str(), "a text longer than any small-string buffer");
    EXPECT_EQ(assigned.AsText().str(), "a text longer than any small-string buffer");
    ASSERT_EQ(original.Kind(), VariantKind::Integer);
    EXPECT_EQ(original.AsInteger(), 7);

    // From here on copy is not read again, since nothing is promised about its text after the
    // move.
    Variant moved(std::move(copy));
    EXPECT_EQ(moved.AsText().str(), "a text longer than any small-string buffer");
    // Assigning a number over a text has to replace the kind along with the value.
    assigned = Variant(1.5);
    ASSERT_EQ(assigned.Kind(), VariantKind::Double);
    EXPECT_EQ(assigned.AsDouble(), 1.5);
}

// ---------------------------------------------------------------------------
// Casts.

struct ToTextCase {
    const char* name;
    Operand value;
    const char* text;  // comma form
    Failure failure;
};

void PrintTo(const ToTextCase& c, std::ostream* os) { *os << c.name; }

// Numbers of all three kinds go through NumberToText: 1/3 is cut to fifteen significant digits,
// 1e15 would need sixteen and takes the exponent form, and negative zero loses its sign. A text
// comes back unchanged even when it is no number, Empty gives an empty text, and infinity has no
// text and must fail.
const ToTextCase ToTextCases[] = {
    {"Total", D(133.74), "133,74", NoFailure}, {"Negative", D(-13.73), "-13,73", NoFailure},
    {"Integral", D(100), "100", NoFailure},    {"FifteenDigits", D(1.0 / 3), "0,333333333333333", NoFailure},
    {"Large", D(1e15), "1E15", NoFailure},     {"Small", D(-2.5e-7), "-2,5E-7", NoFailure},
    {"NegativeZero", D(-0.0), "0", NoFailure}, {"IntegerKind", I(-42), "-42", NoFailure},
    {"SingleKind", S(0.5f), "0,5", NoFailure}, {"TextIsItsOwnText", T("  not a number "), "  not a number ", NoFailure},
    {"EmptyKind", E(), "", NoFailure},         {"Infinite", D(HUGE_VAL), "", ConversionFailure},
};

class VariantToText : public ::testing::TestWithParam<std::tuple<ToTextCase, Separators>> {};

TEST_P(VariantToText, Text) {
    const auto& [c, separators] = GetParam();
    ScopedFormatSettings settings(separators.decimal, separators.thousands);
    const Variant value = c.value.Make();
    if (c.failure.type) {
        const Thrown thrown = CatchFailure([&] { value.ToText(); });
        EXPECT_EQ(TypeName(thrown.type), TypeName(c.failure.type));
        EXPECT_EQ(thrown.message, c.failure.message);
        return;
    }
    // Table texts are in comma form, so the expected text is adapted to the setting just as Make
    // adapts a text operand.
    EXPECT_EQ(value.ToText().str(), InCurrentSeparators(c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, VariantToText,
                         ::testing::Combine(::testing::ValuesIn(ToTextCases),
                                            ::testing::Values(CommaDecimal, PointDecimal)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

struct ToSingleCase {
    const char* name;
    Operand value;
    // Not read when a failure is expected; those rows put 0 here.
    float single;
    Failure failure;
};

void PrintTo(const ToSingleCase& c, std::ostream* os) { *os << c.name; }

// 16777217 is 2^24 + 1, halfway between two singles, and rounds to the even one, 16777216. Out of
// range is treated differently at each end: 1e-50 quietly becomes zero, while 1e39, above FLT_MAX,
// fails with either sign.
const ToSingleCase ToSingleCases[] = {
    {"OneTenthRoundsToNearest", D(0.1), 0.1f, NoFailure},
    {"Profit", D(-13.73), -13.73f, NoFailure},
    {"LargestSingle", D(FLT_MAX), FLT_MAX, NoFailure},
    {"TooSmallBecomesZero", D(1e-50), 0.0f, NoFailure},
    {"TextKind", T("-10,27"), -10.27f, NoFailure},
    {"IntegerKind", I(16777217), 16777216.0f, NoFailure},
    {"BeyondSingleRange", D(1e39), 0, ConversionFailure},
    {"BeyondSingleRangeNegative", D(-1e39), 0, ConversionFailure},
    {"BadText", T("x"), 0, ConversionFailure},
};

class VariantToSingle : public ::testing::TestWithParam<std::tuple<ToSingleCase, Separators>> {};

TEST_P(VariantToSingle, Single) {
    const auto& [c, separators] = GetParam();
    ScopedFormatSettings settings(separators.decimal, separators.thousands);
    const Variant value = c.value.Make();
    if (c.failure.type) {
        const Thrown thrown = CatchFailure([&] { value.ToSingle(); });
        EXPECT_EQ(TypeName(thrown.type), TypeName(c.failure.type));
        EXPECT_EQ(thrown.message, c.failure.message);
        return;
    }
    // Exact comparison is intended: the cast must give the very single that the literal in the
    // table denotes, not one close to it.
    EXPECT_EQ(value.ToSingle(), c.single);
}

INSTANTIATE_TEST_SUITE_P(Cases, VariantToSingle,
                         ::testing::Combine(::testing::ValuesIn(ToSingleCases),
                                            ::testing::Values(CommaDecimal, PointDecimal)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
