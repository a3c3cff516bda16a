#include "calc/ansistring.h"

std::string_view AnsiString::SubView(int start, int count) const {
    // A start before the text does not shorten the count: (0, 2) of "12 3/8"
    // is "12", not "1".
    if (start < 1) start = 1;
    const int length = Length();
    if (length == 0 || start > length || count < 0) return {};
    if (count > length - start + 1) count = length - start + 1;
    return std::string_view(text_).substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

bool operator<(const AnsiString& a, const AnsiString& b) {
    // char_traits<char> compares as unsigned char, and a proper prefix is less.
    return a.text_ < b.text_;
}
