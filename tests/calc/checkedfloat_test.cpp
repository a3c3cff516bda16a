/*
 * Checks the checked long double operations and the narrowing to double and single against a table
 * of results and faults. Each row holds a deferred call, which the test runs inside CatchFailure
 * so that a thrown fault becomes a value it can compare with the expected type and message. Only
 * rows without a fault go on to compare the result. A last test covers what the table cannot show,
 * that the faults can be caught through their base classes.
 */
#include "calc/checkedfloat.h"

#include "calctesting.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace {

// Test output names a table row by its name.
using calctesting::operator<<;

using calctesting::CatchFailure;
using calctesting::Failure;
using calctesting::InvalidOp;
using calctesting::NoFailure;
using calctesting::Overflow;
using calctesting::TypeName;
using calctesting::ZeroDivide;

// The operands need a long double wider than double: 1e4000L and the sums just above DBL_MAX exist
// only with its larger range and precision.
constexpr long double Max = LDBL_MAX;
constexpr long double Inf = std::numeric_limits<long double>::infinity();
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double DenormMin = std::numeric_limits<long double>::denorm_min();

struct OperationCase {
    const char* name;
    // Stored as a callable because the faults are exceptions: evaluated while the table is being
    // built, they would escape before any test runs. A narrowed result widens back to long double
    // without change.
    std::function<long double()> operation;
    Failure failure;
    long double result;  // when no failure
};

// An infinite result is an overflow only when it comes from finite operands; an infinite operand
// passes through, so infinity divided by zero is infinity and no zero divide. Results too small
// for the format become zero or a denormal without a fault. For the narrowing rows, the doubles
// next to DBL_MAX are 2^971 apart, so adding 2^969 rounds back to DBL_MAX, while adding 2^970 is
// the exact tie that goes to infinity. For single the spacing is 2^104 and the tie 2^103.
const OperationCase OperationCases[] = {
    {"AddFinite", [] { return CheckedAdd(0.1L, 0.2L); }, NoFailure, 0.1L + 0.2L},
    {"AddOverflow", [] { return CheckedAdd(Max, Max); }, Overflow, 0},
    {"AddToMaxRoundsBack", [] { return CheckedAdd(Max, 1.0L); }, NoFailure, Max},
    {"AddInfinities", [] { return CheckedAdd(Inf, Inf); }, NoFailure, Inf},
    {"AddOppositeInfinities", [] { return CheckedAdd(Inf, -Inf); }, InvalidOp, 0},
    {"AddNaN", [] { return CheckedAdd(NaN, 1.0L); }, InvalidOp, 0},
    {"SubtractFinite", [] { return CheckedSubtract(130.0L, 9.99L); }, NoFailure, 130.0L - 9.99L},
    {"SubtractOverflow", [] { return CheckedSubtract(-Max, Max); }, Overflow, 0},
    {"SubtractInfinities", [] { return CheckedSubtract(Inf, Inf); }, InvalidOp, 0},
    {"SubtractFromInfinity", [] { return CheckedSubtract(Inf, 1.0L); }, NoFailure, Inf},
    {"MultiplyFinite", [] { return CheckedMultiply(10.0L, 12.375L); }, NoFailure, 123.75L},
    {"MultiplyOverflow", [] { return CheckedMultiply(1e4000L, -1e4000L); }, Overflow, 0},
    {"MultiplyUnderflowIsSilent", [] { return CheckedMultiply(1e-4000L, 1e-4000L); }, NoFailure, 0},
    {"MultiplyToDenormal", [] { return CheckedMultiply(DenormMin, 4.0L); }, NoFailure, 4 * DenormMin},
    {"MultiplyZeroByInfinity", [] { return CheckedMultiply(0.0L, Inf); }, InvalidOp, 0},
    {"DivideFinite", [] { return CheckedDivide(-13.73L, 133.74L); }, NoFailure, -13.73L / 133.74L},
    {"DivideByZero", [] { return CheckedDivide(1.0L, 0.0L); }, ZeroDivide, 0},
    {"DivideNegativeByZero", [] { return CheckedDivide(-5.0L, 0.0L); }, ZeroDivide, 0},
    {"DivideByNegativeZero", [] { return CheckedDivide(5.0L, -0.0L); }, ZeroDivide, 0},
    {"DivideZeroByZero", [] { return CheckedDivide(0.0L, 0.0L); }, InvalidOp, 0},
    {"DivideInfinities", [] { return CheckedDivide(Inf, Inf); }, InvalidOp, 0},
    {"DivideInfinityByZero", [] { return CheckedDivide(Inf, 0.0L); }, NoFailure, Inf},
    {"DivideOverflow", [] { return CheckedDivide(Max, 0.5L); }, Overflow, 0},
    {"DivideUnderflowIsSilent", [] { return CheckedDivide(1e-4000L, 1e4000L); }, NoFailure, 0},
    {"DivideByInfinity", [] { return CheckedDivide(7.0L, Inf); }, NoFailure, 0},
    // Narrowing: a value is too big for the format only when it rounds to
    // infinity. Below half a unit above the largest finite value it rounds
    // back down; exactly half way it rounds to even, which is infinity.
    {"NarrowToDoubleExact", [] { return NarrowToDouble(133.75L); }, NoFailure, 133.75L},
    {"NarrowToDoubleRounds", [] { return NarrowToDouble(0.1L); }, NoFailure, static_cast<long double>(0.1)},
    {"NarrowToDoubleLargest", [] { return NarrowToDouble(DBL_MAX + 0x1p969L); }, NoFailure, DBL_MAX},
    {"NarrowToDoubleOverflow", [] { return NarrowToDouble(DBL_MAX + 0x1p970L); }, Overflow, 0},
    {"NarrowToDoubleNegativeOverflow", [] { return NarrowToDouble(-1e400L); }, Overflow, 0},
    {"NarrowToDoubleUnderflowIsSilent", [] { return NarrowToDouble(1e-400L); }, NoFailure, 0},
    {"NarrowToDoubleInfinity", [] { return NarrowToDouble(-Inf); }, NoFailure, -Inf},
    {"NarrowToDoubleNaN", [] { return NarrowToDouble(NaN); }, InvalidOp, 0},
    {"NarrowToSingleRounds", [] { return NarrowToSingle(-13.73L); }, NoFailure, static_cast<long double>(-13.73f)},
    {"NarrowToSingleLargest", [] { return NarrowToSingle(FLT_MAX + 0x1p102L); }, NoFailure, FLT_MAX},
    {"NarrowToSingleOverflow", [] { return NarrowToSingle(FLT_MAX + 0x1p103L); }, Overflow, 0},
    {"NarrowToSingleFromDoubleRange", [] { return NarrowToSingle(1e300L); }, Overflow, 0},
    {"NarrowToSingleUnderflowIsSilent", [] { return NarrowToSingle(1e-50L); }, NoFailure, 0},
    {"NarrowToSingleDenormal", [] { return NarrowToSingle(0x1p-140L); }, NoFailure, 0x1p-140L},
    {"NarrowToSingleNaN", [] { return NarrowToSingle(-NaN); }, InvalidOp, 0},
};

class CheckedOperationTest : public ::testing::TestWithParam<OperationCase> {};

TEST_P(CheckedOperationTest, RaisesTheFaultOrGivesTheResult) {
    const auto& c = GetParam();
    long double result = 0;
    const auto thrown = CatchFailure([&] { result = c.operation(); });
    // Compares the exact type, so a base class thrown in place of EOverflow fails. It stops here
    // on a mismatch, because message and result mean nothing after the wrong outcome.
    ASSERT_EQ(TypeName(thrown.type), TypeName(c.failure.type));
    // Without a fault both messages are empty, so this check holds for successful rows as well.
    EXPECT_EQ(thrown.message, c.failure.message);
    if (!c.failure.type) {
        // Exact equality, with no tolerance: the expected values are rounded in the same format as
        // the results. It does not tell 0 from -0.
        EXPECT_EQ(result, c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(CheckedFloat, CheckedOperationTest, ::testing::ValuesIn(OperationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The error box and the evaluation treat every arithmetic fault as one family.
TEST(CheckedFloat, FaultsShareTheMathErrorBase) {
    // EXPECT_THROW also accepts derived types, unlike the table's exact comparison, so these lines
    // test the inheritance itself.
    EXPECT_THROW(CheckedDivide(1.0L, 0.0L), EMathError);
    EXPECT_THROW(CheckedDivide(0.0L, 0.0L), EExternal);
    // 1e39 lies above the largest single, about 3.4e38, so this is the overflow member of the
    // family.
    EXPECT_THROW(NarrowToSingle(1e39L), EMathError);
}

}  // namespace
