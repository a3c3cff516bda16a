#include "tests/reference/variant.h"

#include "calc/checkedfloat.h"
#include "calc/conversionservice.h"
#include "calc/exception.h"

#include <cassert>
#include <cstdint>
#include <limits>
#include <utility>

Variant::Variant() : kind_(VariantKind::Empty), number_(0) {}

Variant::Variant(const AnsiString& text) : kind_(VariantKind::Text), number_(0), text_(text) {}

Variant::Variant(AnsiString&& text) noexcept : kind_(VariantKind::Text), number_(0), text_(std::move(text)) {}

Variant::Variant(float value) : kind_(VariantKind::Single), number_(value) {}

Variant::Variant(const Variant& other) = default;
Variant::Variant(Variant&& other) noexcept = default;
Variant& Variant::operator=(const Variant& other) = default;
Variant& Variant::operator=(Variant&& other) noexcept = default;

std::int32_t Variant::AsInteger() const {
    assert(kind_ == VariantKind::Integer);
    return static_cast<std::int32_t>(number_);
}

float Variant::AsSingle() const {
    assert(kind_ == VariantKind::Single);
    return static_cast<float>(number_);
}

double Variant::AsDouble() const {
    assert(kind_ == VariantKind::Double);
    return number_;
}

const AnsiString& Variant::AsText() const {
    assert(kind_ == VariantKind::Text);
    return text_;
}

namespace {

enum class Operation { Add, Subtract, Multiply, Divide };

// An operand of the double rule: integers and singles widen exactly, a text
// goes through the conversion service.
long double NumberOf(const Variant& v) {
    switch (v.Kind()) {
        case VariantKind::Integer:
            return v.AsInteger();
        case VariantKind::Single:
            return v.AsSingle();
        case VariantKind::Double:
            return v.AsDouble();
        default:
            return TextToNumber(v.AsText());
    }
}

Variant Apply(const Variant& left, const Variant& right, Operation operation) {
    const VariantKind l = left.Kind();
    const VariantKind r = right.Kind();
    if (l == VariantKind::Empty || r == VariantKind::Empty) throw EVariantError("Invalid variant operation");

    if (l == VariantKind::Integer && r == VariantKind::Integer && operation != Operation::Divide) {
        const std::int64_t a = left.AsInteger();
        const std::int64_t b = right.AsInteger();
        const std::int64_t exact = operation == Operation::Add        ? a + b
                                   : operation == Operation::Subtract ? a - b
                                                                      : a * b;
        if (exact >= std::numeric_limits<std::int32_t>::min() && exact <= std::numeric_limits<std::int32_t>::max())
            return Variant(static_cast<std::int32_t>(exact));
        // Otherwise the double rule: 2147483647 + 1 is the double 2147483648,
        // never a wrapped integer.
    }

    if (operation == Operation::Add && l == VariantKind::Text && r == VariantKind::Text)
        return Variant(left.AsText() + right.AsText());

    // The right operand is converted first: with two bad texts, the failure
    // is the right one's.
    const long double b = NumberOf(right);
    const long double a = NumberOf(left);
    long double result = 0;
    switch (operation) {
        case Operation::Add:
            result = CheckedAdd(a, b);
            break;
        case Operation::Subtract:
            result = CheckedSubtract(a, b);
            break;
        case Operation::Multiply:
            result = CheckedMultiply(a, b);
            break;
        case Operation::Divide:
            result = CheckedDivide(a, b);
            break;
    }
    return Variant(NarrowToDouble(result));
}

}  // namespace

namespace {

bool IsNumber(VariantKind kind) {
    return kind == VariantKind::Double || kind == VariantKind::Integer || kind == VariantKind::Single;
}

}  // namespace

// Two numbers, not both integers: the double rule straight from the stored
// values (every integer and single is exactly its double), which is what the
// row evaluation computes with. Everything else goes through Apply.
Variant operator+(const Variant& left, const Variant& right) {
    if (IsNumber(left.kind_) && IsNumber(right.kind_) &&
        !(left.kind_ == VariantKind::Integer && right.kind_ == VariantKind::Integer)) [[likely]]
        return Variant(NarrowToDouble(CheckedAdd(left.number_, right.number_)));
    return Apply(left, right, Operation::Add);
}

Variant operator-(const Variant& left, const Variant& right) {
    if (IsNumber(left.kind_) && IsNumber(right.kind_) &&
        !(left.kind_ == VariantKind::Integer && right.kind_ == VariantKind::Integer)) [[likely]]
        return Variant(NarrowToDouble(CheckedSubtract(left.number_, right.number_)));
    return Apply(left, right, Operation::Subtract);
}

Variant operator*(const Variant& left, const Variant& right) {
    if (IsNumber(left.kind_) && IsNumber(right.kind_) &&
        !(left.kind_ == VariantKind::Integer && right.kind_ == VariantKind::Integer)) [[likely]]
        return Variant(NarrowToDouble(CheckedMultiply(left.number_, right.number_)));
    return Apply(left, right, Operation::Multiply);
}

// Division follows the double rule for integers too.
Variant operator/(const Variant& left, const Variant& right) {
    if (IsNumber(left.kind_) && IsNumber(right.kind_)) [[likely]]
        return Variant(NarrowToDouble(CheckedDivide(left.number_, right.number_)));
    return Apply(left, right, Operation::Divide);
}

// An empty value casts the way the conversion service converts nothing: to
// the empty text and to zero. The program never casts one.
AnsiString Variant::ToText() const {
    switch (kind_) {
        case VariantKind::Text:
            return text_;
        case VariantKind::Empty:
            return AnsiString();
        default:
            return NumberToText(number_);
    }
}

float Variant::ToSingle() const {
    switch (kind_) {
        case VariantKind::Text:
            return CastToSingle(TextToNumber(text_));
        case VariantKind::Empty:
            return 0.0f;
        default:
            return CastToSingle(number_);
    }
}
