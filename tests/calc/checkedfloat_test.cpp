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
using calctesting::kInvalidOp;
using calctesting::kNoFailure;
using calctesting::kOverflow;
using calctesting::kZeroDivide;
using calctesting::TypeName;

constexpr long double kMax = LDBL_MAX;
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kDenormMin = std::numeric_limits<long double>::denorm_min();

struct OperationCase {
    const char* name;
    std::function<long double()> operation;
    Failure failure;
    long double result; // when no failure
};

const OperationCase kOperationCases[] = {
    {"AddFinite", [] { return CheckedAdd(0.1L, 0.2L); }, kNoFailure, 0.1L + 0.2L},
    {"AddOverflow", [] { return CheckedAdd(kMax, kMax); }, kOverflow, 0},
    {"AddToMaxRoundsBack", [] { return CheckedAdd(kMax, 1.0L); }, kNoFailure, kMax},
    {"AddInfinities", [] { return CheckedAdd(kInf, kInf); }, kNoFailure, kInf},
    {"AddOppositeInfinities", [] { return CheckedAdd(kInf, -kInf); }, kInvalidOp, 0},
    {"AddNaN", [] { return CheckedAdd(kNaN, 1.0L); }, kInvalidOp, 0},
    {"SubtractFinite", [] { return CheckedSubtract(130.0L, 9.99L); }, kNoFailure, 130.0L - 9.99L},
    {"SubtractOverflow", [] { return CheckedSubtract(-kMax, kMax); }, kOverflow, 0},
    {"SubtractInfinities", [] { return CheckedSubtract(kInf, kInf); }, kInvalidOp, 0},
    {"SubtractFromInfinity", [] { return CheckedSubtract(kInf, 1.0L); }, kNoFailure, kInf},
    {"MultiplyFinite", [] { return CheckedMultiply(10.0L, 12.375L); }, kNoFailure, 123.75L},
    {"MultiplyOverflow", [] { return CheckedMultiply(1e4000L, -1e4000L); }, kOverflow, 0},
    {"MultiplyUnderflowIsSilent", [] { return CheckedMultiply(1e-4000L, 1e-4000L); }, kNoFailure, 0},
    {"MultiplyToDenormal", [] { return CheckedMultiply(kDenormMin, 4.0L); }, kNoFailure, 4 * kDenormMin},
    {"MultiplyZeroByInfinity", [] { return CheckedMultiply(0.0L, kInf); }, kInvalidOp, 0},
    {"DivideFinite", [] { return CheckedDivide(-13.73L, 133.74L); }, kNoFailure, -13.73L / 133.74L},
    {"DivideByZero", [] { return CheckedDivide(1.0L, 0.0L); }, kZeroDivide, 0},
    {"DivideNegativeByZero", [] { return CheckedDivide(-5.0L, 0.0L); }, kZeroDivide, 0},
    {"DivideByNegativeZero", [] { return CheckedDivide(5.0L, -0.0L); }, kZeroDivide, 0},
    {"DivideZeroByZero", [] { return CheckedDivide(0.0L, 0.0L); }, kInvalidOp, 0},
    {"DivideInfinities", [] { return CheckedDivide(kInf, kInf); }, kInvalidOp, 0},
    {"DivideInfinityByZero", [] { return CheckedDivide(kInf, 0.0L); }, kNoFailure, kInf},
    {"DivideOverflow", [] { return CheckedDivide(kMax, 0.5L); }, kOverflow, 0},
    {"DivideUnderflowIsSilent", [] { return CheckedDivide(1e-4000L, 1e4000L); }, kNoFailure, 0},
    {"DivideByInfinity", [] { return CheckedDivide(7.0L, kInf); }, kNoFailure, 0},
    // Narrowing: a value is too big for the format only when it rounds to
    // infinity. Below half a unit above the largest finite value it rounds
    // back down; exactly half way it rounds to even, which is infinity.
    {"NarrowToDoubleExact", [] { return NarrowToDouble(133.75L); }, kNoFailure, 133.75L},
    {"NarrowToDoubleRounds", [] { return NarrowToDouble(0.1L); }, kNoFailure, static_cast<long double>(0.1)},
    {"NarrowToDoubleLargest", [] { return NarrowToDouble(DBL_MAX + 0x1p969L); }, kNoFailure, DBL_MAX},
    {"NarrowToDoubleOverflow", [] { return NarrowToDouble(DBL_MAX + 0x1p970L); }, kOverflow, 0},
    {"NarrowToDoubleNegativeOverflow", [] { return NarrowToDouble(-1e400L); }, kOverflow, 0},
    {"NarrowToDoubleUnderflowIsSilent", [] { return NarrowToDouble(1e-400L); }, kNoFailure, 0},
    {"NarrowToDoubleInfinity", [] { return NarrowToDouble(-kInf); }, kNoFailure, -kInf},
    {"NarrowToDoubleNaN", [] { return NarrowToDouble(kNaN); }, kInvalidOp, 0},
    {"NarrowToSingleRounds", [] { return NarrowToSingle(-13.73L); }, kNoFailure, static_cast<long double>(-13.73f)},
    {"NarrowToSingleLargest", [] { return NarrowToSingle(FLT_MAX + 0x1p102L); }, kNoFailure, FLT_MAX},
    {"NarrowToSingleOverflow", [] { return NarrowToSingle(FLT_MAX + 0x1p103L); }, kOverflow, 0},
    {"NarrowToSingleFromDoubleRange", [] { return NarrowToSingle(1e300L); }, kOverflow, 0},
    {"NarrowToSingleUnderflowIsSilent", [] { return NarrowToSingle(1e-50L); }, kNoFailure, 0},
    {"NarrowToSingleDenormal", [] { return NarrowToSingle(0x1p-140L); }, kNoFailure, 0x1p-140L},
    {"NarrowToSingleNaN", [] { return NarrowToSingle(-kNaN); }, kInvalidOp, 0},
};

class CheckedOperationTest : public ::testing::TestWithParam<OperationCase> {};

TEST_P(CheckedOperationTest, RaisesTheFaultOrGivesTheResult)
{
    const auto& c = GetParam();
    long double result = 0;
    const auto thrown = CatchFailure([&] { result = c.operation(); });
    ASSERT_EQ(TypeName(thrown.type), TypeName(c.failure.type));
    EXPECT_EQ(thrown.message, c.failure.message);
    if (!c.failure.type) {
        EXPECT_EQ(result, c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(CheckedFloat, CheckedOperationTest, ::testing::ValuesIn(kOperationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The error box and the evaluation treat every arithmetic fault as one family.
TEST(CheckedFloat, FaultsShareTheMathErrorBase)
{
    EXPECT_THROW(CheckedDivide(1.0L, 0.0L), EMathError);
    EXPECT_THROW(CheckedDivide(0.0L, 0.0L), EExternal);
    EXPECT_THROW(NarrowToSingle(1e39L), EMathError);
}

} // namespace
