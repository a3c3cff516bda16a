#include "storage/portfolio.h"

#include "storage/recordformat.h"
#include "storage/replacementfile.h"
#include "storage/wholefile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

// Large enough that the system calls cost nothing next to the copying.
constexpr std::size_t WriteChunkSize = std::size_t{1} << 20;

PortfolioResult Named(const std::filesystem::path& file) {
    PortfolioResult result;
    std::error_code error;
    result.file = std::filesystem::absolute(file, error);
    if (error) result.file = file;
    return result;
}

PortfolioResult Failed(PortfolioResult result, std::string reason) {
    result.ok = false;
    result.reason = std::move(reason);
    return result;
}

// Bit i set for each byte of block[0..64) that is one of `wanted`.
std::uint64_t Matches(const char* block, std::initializer_list<char> wanted) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    for (int i = 0; i < 64; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
        __m128i hits = _mm_setzero_si128();
        for (const char c : wanted) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
        bits |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hits))) << i;
    }
#else
    for (int i = 0; i < 64; ++i)
        for (const char c : wanted)
            if (block[i] == c) bits |= std::uint64_t{1} << i;
#endif
    return bits;
}

// The records that a load gives a row of the count: those with a ";" before
// their "#" or line feed, and a tail after the last one that has a ";".
// Looked at 64 bytes at a time, as the load itself does, so the count costs
// little next to it.
long long CountPositions(std::string_view bytes) {
    long long positions = 0;
    bool field = false;  // a ";" since the last record's end
    std::size_t base = 0;
    const auto walk = [&](std::uint64_t fields, std::uint64_t ends) {
        for (; ends; ends &= ends - 1) {
            const std::uint64_t before = (ends & -ends) - 1;  // the bytes before this end
            positions += field || (fields & before) != 0;
            field = false;
            fields &= ~before;
        }
        field = field || fields != 0;
    };
    for (; base + 64 <= bytes.size(); base += 64) {
        const char* block = bytes.data() + base;
        walk(Matches(block, {';'}), Matches(block, {'#', '\n'}));
    }
    if (base < bytes.size()) {
        char tail[64] = {};
        std::memcpy(tail, bytes.data() + base, bytes.size() - base);
        walk(Matches(tail, {';'}), Matches(tail, {'#', '\n'}));
    }
    return positions + field;
}

}  // namespace

PortfolioResult LoadPortfolio(GridStore& grid, int margin, const std::filesystem::path& file) {
    PortfolioResult result = Named(file);
    WholeFile contents;
    if (!contents.Read(file)) {
        std::error_code error;
        result.missing = std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found;
        return Failed(std::move(result), contents.Reason());
    }
    // Counted before the load gives the bytes back.
    result.positions = CountPositions(contents.Bytes());
    // The file is closed: from here on a failure leaves what was stored so far.
    try {
        ReadRecords(grid, contents.Bytes(), margin, [&contents](std::size_t done) { contents.Release(done); });
    } catch (const std::exception& failure) {
        return Failed(std::move(result), failure.what());
    }
    return result;
}

PortfolioResult SavePortfolio(const GridStore& grid, const std::filesystem::path& file) {
    PortfolioResult result = Named(file);
    ReplacementFile replacement(file);
    if (!replacement.Open()) return Failed(std::move(result), replacement.Reason());
    try {
        const bool written = WriteRecords(grid, WriteChunkSize,
                                          [&replacement](std::string_view bytes) { return replacement.Write(bytes); });
        if (!written || !replacement.Commit()) return Failed(std::move(result), replacement.Reason());
    } catch (const std::exception& failure) {
        // Out of memory for the chunk; the replacement discards itself.
        return Failed(std::move(result), failure.what());
    }
    return result;
}
