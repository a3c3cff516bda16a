#pragma once

#include <string>
#include <string_view>

// Reproduces the VCL's AnsiString as the calculation uses it.
//
// The text of a cell or of the commission box: a counted string of bytes,
// positions counted from 1. Comparison is byte-wise on unsigned bytes.
class AnsiString {
public:
    AnsiString() = default;
    AnsiString(std::string text) : text_(std::move(text)) {}
    AnsiString(std::string_view text) : text_(text) {}
    AnsiString(const char* text) : text_(text) {}

    int Length() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    // Byte at 1-based position; the caller keeps it within 1..Length().
    char At(int position) const { return text_[static_cast<std::size_t>(position - 1)]; }
    // Clipping rules: a start below 1 counts as 1 (the count still counts from
    // position 1); beyond the end or a negative count gives the empty text.
    AnsiString SubString(int start, int count) const { return AnsiString(SubView(start, count)); }
    // The same bytes without a copy, valid while this text is unchanged.
    std::string_view SubView(int start, int count) const;

    const std::string& str() const { return text_; }
    std::string_view view() const { return text_; }

    friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.text_ == b.text_; }
    friend bool operator<(const AnsiString& a, const AnsiString& b);
    friend bool operator>=(const AnsiString& a, const AnsiString& b) { return !(a < b); }
    friend AnsiString operator+(const AnsiString& a, const AnsiString& b) { return AnsiString(a.text_ + b.text_); }

private:
    std::string text_;
};
