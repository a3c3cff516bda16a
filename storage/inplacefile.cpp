/*
 * Replaces a file's contents without replacing the file. Open has the old bytes journaled and
 * claims room for the new length, Write adds to a running count, and Commit cuts the file to that
 * count, syncs it, removes the journal and closes. While open_ is set, a failing step goes through
 * FailInPlace, which decides from touched_ and the file's length whether old bytes must go back.
 * Failures end in Fail, which clears open_ and so shuts the later steps.
 */
#include "storage/inplacefile.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::string Message(int error) { return std::generic_category().message(error); }

}  // namespace

bool InPlaceFile::Fail(std::string reason) {
    // The first cause stays: a Write after a failed one would otherwise replace it with a message
    // about a bad descriptor.
    if (reason_.empty()) reason_ = std::move(reason);
    open_ = false;
    return false;
}

bool InPlaceFile::Open(std::size_t size) {
    Descriptor& file = target_.File();
    if (!file.Valid()) return Fail(Message(EBADF));
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) return Fail(Message(errno));
    oldSize_ = info.st_size;
    if (target_.Readable()) {
        journal_.emplace();
        if (!journal_->Write(file, target_.Path())) return Fail(journal_->Reason());
    }
    open_ = true;
    return MakeRoom(size);
}

bool InPlaceFile::MakeRoom(std::size_t size) {
    // A shorter result keeps the old length for now: with 5000 old bytes and 3000 new ones nothing
    // is claimed here, and Commit makes the cut to 3000.
    if (size <= static_cast<std::size_t>(oldSize_)) return true;
    const int fd = target_.File().Get();
    const int claimed = RetryInterrupted([&] { return ::fallocate(fd, 0, 0, static_cast<off_t>(size)); });
    if (claimed == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return FailInPlace(Message(errno));
    // Without reserved blocks the new length at least is claimed.
    if (const int error = target_.File().Truncate(static_cast<off_t>(size))) return FailInPlace(Message(error));
    return true;
}

bool InPlaceFile::Write(std::string_view bytes) {
    if (!open_) return Fail(Message(EBADF));
    // Set before the call, since a write that fails may have replaced some bytes already.
    touched_ = true;
    if (const int error = target_.File().Write(bytes)) return FailInPlace(Message(error));
    written_ += bytes.size();
    return true;
}

bool InPlaceFile::Abandon(std::string reason) {
    return open_ ? FailInPlace(std::move(reason)) : Fail(std::move(reason));
}

bool InPlaceFile::Commit() {
    if (!open_) return Fail(Message(EBADF));
    Descriptor& file = target_.File();
    if (const int error = file.Truncate(static_cast<off_t>(written_))) return FailInPlace(Message(error));
    // An interrupted sync may have lost data that can't be written again:
    // a failure like any other.
    if (const int error = file.Sync()) return FailInPlace(Message(error));
    // Until the journal is gone, the next load would roll the file back.
    if (journal_ && !journal_->Remove()) return FailInPlace(journal_->Reason());
    if (journal_) note_ = journal_->Note();
    open_ = false;
    // The bytes are on the disk already: nothing is lost, but say so.
    if (const int error = file.Close())
        note_ = "Closing " + target_.Path().string() + " failed after its new contents were synced: " + Message(error);
    return true;
}

bool InPlaceFile::FailInPlace(std::string reason) {
    Descriptor& file = target_.File();
    struct stat info {};
    // The length counts too: if Open grew a 4096-byte file to 8192 and Abandon comes before any
    // Write, the file has changed. An fstat that fails is taken as a change.
    const bool touched = touched_ || ::fstat(file.Get(), &info) != 0 || info.st_size != oldSize_;
    if (!touched) {
        if (journal_) journal_->Remove();
    } else if (!journal_) {
        reason +=
            "; the previous contents could not be restored, as the file may only be written and so could not "
            "be kept first";
    } else if (journal_->Restore(file)) {
        journal_->Remove();
        reason += "; the previous contents were restored";
    } else {
        reason += "; the previous contents could not be restored now: its journal " + journal_->Path().string() +
                  " keeps them, and the next load puts them back";
    }
    return Fail(std::move(reason));
}
