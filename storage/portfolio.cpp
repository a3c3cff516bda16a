#include "storage/portfolio.h"

#include "storage/descriptor.h"
#include "storage/filelock.h"
#include "storage/inplacefile.h"
#include "storage/journal.h"
#include "storage/recordformat.h"
#include "storage/replacementfile.h"
#include "storage/savetarget.h"
#include "storage/temporaryfile.h"
#include "storage/wholefile.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// Large enough that the system calls cost nothing next to the copying.
constexpr std::size_t WriteChunkSize = std::size_t{1} << 20;

constexpr const char* OutOfMemory = "Out of memory";

// Rounds of finding a journal and rolling back before a load gives up: each
// needs a save killed in between.
constexpr int SettleRounds = 3;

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

// Before a load reads the file: rolls back what a killed save left, and
// holds the file's shared lock until the read has taken its own, so that
// no save starts in between. A file that can't be opened or locked here is
// left to the read, which tells why.
struct Settled {
    Descriptor held;
    Journal::Found found = Journal::Found::None;
    std::string reason;
};

Settled Settle(const std::filesystem::path& file) {
    Settled settled;
    constexpr int Flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    for (int round = 0; round < SettleRounds; ++round) {
        Descriptor reading(::open(file.c_str(), O_RDONLY | Flags));
        struct stat info {};
        if (!reading.Valid() || ::fstat(reading.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return settled;
        if (const int error = LockFile(reading.Get(), LOCK_SH, DefaultLockWait)) {
            settled.found = Journal::Found::Failed;
            settled.reason = error == EWOULDBLOCK ? FileInUse : std::generic_category().message(error);
            return settled;
        }
        if (!Journal::IsPending(reading.Get(), file)) {
            settled.held = std::move(reading);
            return settled;
        }
        // Rolled back under the exclusive lock, so no reader sees it half
        // done; then looked at again.
        reading.Reset();
        Descriptor writing(::open(file.c_str(), O_RDWR | Flags));
        const bool writable = writing.Valid();
        if (!writable) writing.Reset(::open(file.c_str(), O_RDONLY | Flags));
        if (!writing.Valid()) return settled;
        if (const int error = LockFile(writing.Get(), LOCK_EX, DefaultLockWait)) {
            settled.found = Journal::Found::Failed;
            settled.reason = error == EWOULDBLOCK ? FileInUse : std::generic_category().message(error);
            return settled;
        }
        std::string reason;
        const Journal::Found found = Journal::RollBack(writing, writable, file, reason);
        if (found == Journal::Found::Failed) {
            settled.found = found;
            settled.reason = std::move(reason);
            return settled;
        }
        if (found == Journal::Found::RolledBack) settled.found = found;
    }
    settled.found = Journal::Found::Failed;
    settled.reason = FileInUse;
    return settled;
}

// The way a save writes the file: a new file renamed over it where one can
// take its place, otherwise in place; and a killed save's journal rolled
// back first.
std::unique_ptr<FileWriter> OpenWriter(SaveTarget& target, std::size_t size, PortfolioResult& result) {
    auto failed = [&result](std::string reason) {
        result.ok = false;
        result.reason = std::move(reason);
        return nullptr;
    };
    if (!target.Open()) return failed(target.Reason());
    if (target.Exists()) {
        std::string reason;
        const Journal::Found found = Journal::RollBack(target.File(), target.Readable(), target.Path(), reason);
        if (found == Journal::Found::Failed) return failed(std::move(reason));
        result.rolledBack = found == Journal::Found::RolledBack;
    }
    // Every other name of the file must see the new positions too.
    const bool linked = target.Exists() && target.Info().st_nlink > 1;
    if (!linked) {
        auto replacement = std::make_unique<ReplacementFile>(target);
        if (replacement->Open(size)) return replacement;
        if (!replacement->NeedsInPlace()) {
            result.note = replacement->Note();
            return failed(replacement->Reason());
        }
    }
    auto inPlace = std::make_unique<InPlaceFile>(target);
    if (inPlace->Open(size)) return inPlace;
    return failed(inPlace->Reason());
}

}  // namespace

std::filesystem::path DataFilePath(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(file, error);
    return error ? file : path;
}

PortfolioResult LoadPortfolio(GridStore& grid, int margin, const std::filesystem::path& file) {
    PortfolioResult result = Named(file);
    const std::filesystem::path resolved = SaveTarget::ResolveLinks(file);
    TemporaryFile::RemoveAbandoned(resolved);
    Settled settled = Settle(resolved);
    if (settled.found == Journal::Found::Failed) return Failed(std::move(result), settled.reason);
    result.rolledBack = settled.found == Journal::Found::RolledBack;
    WholeFile contents;
    const bool read = contents.Read(file);
    settled.held.Reset();
    if (!read) {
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
    SaveTarget target(file, DefaultLockWait);
    std::unique_ptr<FileWriter> writer;
    try {
        writer = OpenWriter(target, RecordsSize(grid), result);
        if (!writer) return result;
        if (WriteRecords(grid, WriteChunkSize, [&writer](std::string_view bytes) { return writer->Write(bytes); }) &&
            writer->Commit()) {
            result.note = writer->Note();
            return result;
        }
    } catch (const std::bad_alloc&) {
        // No memory for the chunk or the journal's buffer.
        if (!writer) return Failed(std::move(result), OutOfMemory);
        writer->Abandon(OutOfMemory);
    } catch (const std::exception& failure) {
        if (!writer) return Failed(std::move(result), failure.what());
        writer->Abandon(failure.what());
    }
    result = Failed(std::move(result), writer->Reason());
    result.ok = writer->WrittenNotDurable();
    result.durable = !writer->WrittenNotDurable();
    result.note = writer->Note();
    return result;
}
