#pragma once

#include <cstddef>
#include <cstring>

// Copies n bytes. Most cell texts are a few bytes, where a call to memcpy
// costs more than the copy: two fixed-size moves that overlap in the middle
// cover any length from 4 to 16 without a loop or a byte outside the text.
inline char* ShortCopy(char* out, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(out, from, 8);
        std::memcpy(out + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, from, 4);
        std::memcpy(out + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) out[i] = from[i];
    } else {
        std::memcpy(out, from, n);
    }
    return out + n;
}
