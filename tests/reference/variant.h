#pragma once

#include "calc/ansistring.h"

#include <cstdint>

enum class VariantKind : std::uint16_t {
    Empty = 0,
    Integer = 3,
    Single = 4,
    Double = 5,
    Text = 0x100,
};

// Reproduces the OLE Automation Variant as the row evaluation's rules use it.
//
// A tagged value the reference row evaluation computes with. Texts become
// numbers only inside an operation (TextToNumber), numbers become texts only
// when cast (NumberToText). Production computes on plain doubles and is held
// against this.
class Variant {
public:
    Variant();
    Variant(const AnsiString& text);
    Variant(AnsiString&& text) noexcept;
    Variant(std::int32_t value) : kind_(VariantKind::Integer), number_(value) {}
    explicit Variant(double value) : kind_(VariantKind::Double), number_(value) {}
    explicit Variant(float value);
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    // Inline with the numeric constructors: a number's Variant then costs
    // next to nothing where it is made and dropped.
    ~Variant() = default;

    VariantKind Kind() const { return kind_; }

    // Value accessors for tests and casts; each requires the matching kind.
    std::int32_t AsInteger() const;
    float AsSingle() const;
    double AsDouble() const;
    const AnsiString& AsText() const;

    friend Variant operator+(const Variant& left, const Variant& right);
    friend Variant operator-(const Variant& left, const Variant& right);
    friend Variant operator*(const Variant& left, const Variant& right);
    friend Variant operator/(const Variant& left, const Variant& right);

    // Cast to text: a text as it is, a number through NumberToText.
    AnsiString ToText() const;
    // Cast to single precision, through the conversion service.
    float ToSingle() const;

private:
    // Every integer and single is exactly a double, so one field holds the
    // number of all three numeric kinds and copies need no switch on the kind.
    VariantKind kind_;
    double number_;
    AnsiString text_;
};
