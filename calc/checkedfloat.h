#pragma once

// Extended-precision arithmetic (x86-64 long double, 64-bit significand,
// round to nearest) with the faults of the program's floating-point
// environment raised as exceptions by explicit checks instead of FPU traps:
// invalid operation -> EInvalidOp, division by zero -> EZeroDivide,
// overflow (also when narrowing to double or single) -> EOverflow.
// Underflow is silent: the nearest denormal or zero.
//
// The checks sit on the row evaluation's hot path, so they are inline: one
// finiteness test per operation, the classification only when it fails.
// An infinite operand is not a fault in itself (inf + 1 is inf, as on the
// processor); a NaN result always is.

namespace checkedfloat_detail {

// Classifies a non-finite result: throws EInvalidOp for NaN, EOverflow for
// an infinity reached from finite operands, returns the result otherwise.
[[gnu::cold]] long double NonFiniteResult(long double result, bool infiniteOperand);
[[gnu::cold]] long double NonFiniteQuotient(long double a, long double b, long double result);

inline bool IsInfinite(long double x) { return __builtin_isinf(x); }

}  // namespace checkedfloat_detail

inline long double CheckedAdd(long double a, long double b) {
    const long double r = a + b;
    if (__builtin_isfinite(r)) [[likely]]
        return r;
    return checkedfloat_detail::NonFiniteResult(
        r, checkedfloat_detail::IsInfinite(a) || checkedfloat_detail::IsInfinite(b));
}

inline long double CheckedSubtract(long double a, long double b) {
    const long double r = a - b;
    if (__builtin_isfinite(r)) [[likely]]
        return r;
    return checkedfloat_detail::NonFiniteResult(
        r, checkedfloat_detail::IsInfinite(a) || checkedfloat_detail::IsInfinite(b));
}

inline long double CheckedMultiply(long double a, long double b) {
    const long double r = a * b;
    if (__builtin_isfinite(r)) [[likely]]
        return r;
    return checkedfloat_detail::NonFiniteResult(
        r, checkedfloat_detail::IsInfinite(a) || checkedfloat_detail::IsInfinite(b));
}

inline long double CheckedDivide(long double a, long double b) {
    const long double r = a / b;
    if (__builtin_isfinite(r)) [[likely]]
        return r;
    return checkedfloat_detail::NonFiniteQuotient(a, b, r);
}

inline double NarrowToDouble(long double x) {
    const double r = static_cast<double>(x);
    if (__builtin_isfinite(r)) [[likely]]
        return r;
    return static_cast<double>(checkedfloat_detail::NonFiniteResult(r, checkedfloat_detail::IsInfinite(x)));
}

inline float NarrowToSingle(long double x) {
    const float r = static_cast<float>(x);
    if (__builtin_isfinite(r)) [[likely]]
        return r;
    return static_cast<float>(checkedfloat_detail::NonFiniteResult(r, checkedfloat_detail::IsInfinite(x)));
}
