#include "calc/checkedfloat.h"

#include "calc/exception.h"

namespace checkedfloat_detail {

long double NonFiniteResult(long double result, bool infiniteOperand) {
    if (__builtin_isnan(result)) throw EInvalidOp();
    if (!infiniteOperand) throw EOverflow();
    return result;
}

long double NonFiniteQuotient(long double a, long double b, long double result) {
    if (__builtin_isnan(result)) throw EInvalidOp();
    // Only a finite, non-zero dividend makes division by zero a fault of its
    // own; infinity / 0 is infinity.
    if (IsInfinite(a)) return result;
    if (b == 0) throw EZeroDivide();
    throw EOverflow();
}

}  // namespace checkedfloat_detail
