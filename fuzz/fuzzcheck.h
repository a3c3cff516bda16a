#pragma once

// What the fuzz targets share: a failed property prints what was expected and
// what came out, then aborts, which libFuzzer reports as a crash and saves the
// input for.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzcheck {

// Bytes as a C string literal would show them.
inline std::string Escaped(std::string_view bytes) {
    std::string out = "\"";
    for (const unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
            out += static_cast<char>(byte);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        }
    }
    return out + "\"";
}

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\nPROPERTY FAILED: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzzcheck

// The message is built only when the property fails: the checks sit in loops
// that run millions of times.
#define FUZZ_CHECK(holds, what)                \
    do {                                       \
        if (!(holds)) ::fuzzcheck::Fail(what); \
    } while (false)
