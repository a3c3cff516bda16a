#pragma once

#include "calc/exception.h"
#include "calc/numberformatsettings.h"

#include <ostream>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace calctesting {

// The two separator settings the calculation is tested under.
struct Separators {
    const char* name;
    char decimal;
    char thousands;
};
inline constexpr Separators CommaDecimal{"CommaDecimal", ',', '.'};
inline constexpr Separators PointDecimal{"PointDecimal", '.', ','};

inline std::ostream& operator<<(std::ostream& os, const Separators& s) { return os << s.name; }

// Any table row with a name prints as that name; a test file brings it in
// with `using calctesting::operator<<;` so GoogleTest finds it.
template <class Case>
requires requires(const Case& c) { c.name; }
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Test texts are written for a comma as decimal separator and a point as
// thousands separator; under the other setting the two characters swap, so
// one table serves both: "1.000,5" becomes "1,000.5".
inline std::string InCurrentSeparators(std::string_view commaText) {
    std::string text(commaText);
    if (NumberFormatSettings::Current().DecimalSeparator == ',') return text;
    for (char& c : text) {
        if (c == ',')
            c = '.';
        else if (c == '.')
            c = ',';
    }
    return text;
}

// What a call threw from the failure family: its exact type and message.
struct Thrown {
    const std::type_info* type = nullptr;
    std::string message;
};

template <class F>
Thrown CatchFailure(F&& call) {
    try {
        std::forward<F>(call)();
    } catch (const Exception& e) {
        return {&typeid(e), e.Message()};
    }
    return {};
}

// Expected failure of a table row; type null means success.
struct Failure {
    const std::type_info* type = nullptr;
    const char* message = "";
};

inline const Failure NoFailure{};
inline const Failure InvalidOperation{&typeid(EVariantError), "Invalid variant operation"};
inline const Failure ConversionFailure{&typeid(EVariantError), "Invalid variant type conversion"};
inline const Failure ZeroDivide{&typeid(EZeroDivide), "Floating point division by zero"};
inline const Failure InvalidOp{&typeid(EInvalidOp), "Invalid floating point operation"};
inline const Failure Overflow{&typeid(EOverflow), "Floating point overflow"};

inline std::string TypeName(const std::type_info* type) { return type ? type->name() : "nothing"; }

}  // namespace calctesting
