#include "storage/portfolio.h"

#include "storage/recordformat.h"
#include "storage/replacementfile.h"
#include "storage/wholefile.h"

#include <exception>

namespace {

// Large enough that the system calls cost nothing next to the copying.
constexpr std::size_t WriteChunkSize = std::size_t{1} << 20;

}  // namespace

PortfolioResult LoadPortfolio(GridStore& grid, int margin, const std::filesystem::path& file) {
    WholeFile contents;
    if (!contents.Read(file)) return {false, contents.Reason()};
    // The file is closed: from here on a failure leaves what was stored so far.
    try {
        ReadRecords(grid, contents.Bytes(), margin, [&contents](std::size_t done) { contents.Release(done); });
    } catch (const std::exception& failure) {
        return {false, failure.what()};
    }
    return {};
}

PortfolioResult SavePortfolio(const GridStore& grid, const std::filesystem::path& file) {
    ReplacementFile replacement(file);
    if (!replacement.Open()) return {false, replacement.Reason()};
    try {
        const bool written = WriteRecords(grid, WriteChunkSize,
                                          [&replacement](std::string_view bytes) { return replacement.Write(bytes); });
        if (!written || !replacement.Commit()) return {false, replacement.Reason()};
    } catch (const std::exception& failure) {
        // Out of memory for the chunk; the replacement discards itself.
        return {false, failure.what()};
    }
    return {};
}
