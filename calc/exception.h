#pragma once

#include "calc/failedcell.h"

#include <exception>
#include <optional>
#include <string>

// Reproduces the VCL's exception classes the calculation raises.
//
// The failure family. Every failure the calculation raises is one of these,
// carrying the text the error box shows.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // Set by the evaluation on its way out; the message stays as it is.
    const std::optional<FailedCell>& Cell() const noexcept { return cell_; }
    void SetCell(const FailedCell& cell) noexcept { cell_ = cell; }

private:
    std::string message_;
    std::optional<FailedCell> cell_;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EVariantError : public Exception {
public:
    using Exception::Exception;
};

class EExternal : public Exception {
public:
    using Exception::Exception;
};

class EMathError : public EExternal {
public:
    using EExternal::EExternal;
};

class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

class EUnderflow : public EMathError {
public:
    EUnderflow() : EMathError("Floating point underflow") {}
};
