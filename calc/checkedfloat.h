#pragma once

// Extended-precision arithmetic (x86-64 long double, 64-bit significand,
// round to nearest) with the faults of the program's floating-point
// environment raised as exceptions by explicit checks instead of FPU traps:
// invalid operation -> EInvalidOp, division by zero -> EZeroDivide,
// overflow (also when narrowing to double or single) -> EOverflow.
// Underflow is silent: the nearest denormal or zero.
long double CheckedAdd(long double a, long double b);
long double CheckedSubtract(long double a, long double b);
long double CheckedMultiply(long double a, long double b);
long double CheckedDivide(long double a, long double b);
double NarrowToDouble(long double x);
float NarrowToSingle(long double x);
