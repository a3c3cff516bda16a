#include "storage/portfolio.h"

#include "storage/recordformat.h"
#include "storage/replacementfile.h"
#include "storage/wholefile.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

namespace {

// Large enough that the system calls cost nothing next to the copying.
constexpr std::size_t WriteChunkSize = std::size_t{1} << 20;

constexpr const char* OutOfMemory = "Out of memory";

PortfolioResult Named(const std::filesystem::path& file) {
    PortfolioResult result;
    result.file = DataFilePath(file);
    return result;
}

PortfolioResult Failed(PortfolioResult result, std::string reason) {
    result.ok = false;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

std::filesystem::path DataFilePath(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(file, error);
    return error ? file : path;
}

PortfolioResult LoadPortfolio(GridStore& grid, int margin, const std::filesystem::path& file) {
    PortfolioResult result = Named(file);
    WholeFile contents;
    if (!contents.Read(file)) {
        result.missing = contents.Missing();
        result.notAFile = contents.NotAFile();
        return Failed(std::move(result), contents.Reason());
    }
    // The file is closed: from here on a failure leaves what was stored so far.
    try {
        const std::size_t size = contents.Bytes().size();
        result.positions = ReadRecords(grid, contents.TakeBytes(), size, margin);
    } catch (const std::bad_alloc&) {
        return Failed(std::move(result), OutOfMemory);
    } catch (const std::exception& failure) {
        return Failed(std::move(result), failure.what());
    }
    return result;
}

PortfolioResult SavePortfolio(const GridStore& grid, const std::filesystem::path& file) {
    PortfolioResult result = Named(file);
    ReplacementFile replacement(file);
    try {
        if (replacement.Open(RecordsSize(grid)) &&
            WriteRecords(grid, WriteChunkSize,
                         [&replacement](std::string_view bytes) { return replacement.Write(bytes); }) &&
            replacement.Commit()) {
            result.note = replacement.Note();
            return result;
        }
    } catch (const std::bad_alloc&) {
        // No memory for the chunk or the old bytes.
        replacement.Abandon(OutOfMemory);
    } catch (const std::exception& failure) {
        replacement.Abandon(failure.what());
    }
    result = Failed(std::move(result), replacement.Reason());
    result.ok = replacement.WrittenNotDurable();
    result.durable = !replacement.WrittenNotDurable();
    result.note = replacement.Note();
    return result;
}
