#include "storage/replacementfile.h"

#include "storage/extendedattributes.h"
#include "storage/newfilemode.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Message(int error) { return std::generic_category().message(error); }

// What a file system that keeps no owners or permissions (FAT, for one)
// answers when asked to set them: nothing to keep, so no failure.
bool KeepsNoModes(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

ReplacementFile::ReplacementFile(std::filesystem::path target, std::chrono::milliseconds lockWait)
    : own_(std::in_place, std::move(target), lockWait), target_(*own_) {}

ReplacementFile::ReplacementFile(SaveTarget& target) : target_(target) {}

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Fail(int error) { return Fail(Message(error)); }

bool ReplacementFile::Fail(std::string reason) {
    if (reason_.empty()) reason_ = std::move(reason);
    Discard();
    return false;
}

bool ReplacementFile::Refuse(int error) {
    needsInPlace_ = true;
    reason_ = Message(error);
    if (temporary_) temporary_->Discard();
    temporary_.reset();
    return false;
}

void ReplacementFile::Discard() {
    if (temporary_) {
        temporary_->Discard();
        if (!temporary_->Note().empty()) note_ = temporary_->Note();
        temporary_.reset();
    }
    if (own_) own_->Close();
}

bool ReplacementFile::Open(std::size_t size) {
    if (own_ && !own_->Open()) return Fail(own_->Reason());
    TemporaryFile::RemoveAbandoned(target_.Path());
    temporary_.emplace(target_.Path());
    const int error = temporary_->Create();
    if (target_.Exists() && (error == EACCES || error == EPERM)) return Refuse(error);
    if (error != 0) return Fail(error);
    if (target_.Exists()) {
        const int owner = TakeOverOwner();
        if (owner == EPERM) return Refuse(owner);
        if (owner != 0 && !KeepsNoModes(owner)) return Fail(owner);
        if (const int copied = ExtendedAttributes::Copy(target_.File().Get(), temporary_->File().Get()))
            return Refuse(copied);
    }
    const int fd = temporary_->File().Get();
    // A file system without reserved blocks claims them as it writes.
    if (size > 0 && RetryInterrupted([&] { return ::fallocate(fd, 0, 0, static_cast<off_t>(size)); }) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return Fail(errno);
    return true;
}

int ReplacementFile::TakeOverOwner() {
    struct stat info {};
    if (::fstat(temporary_->File().Get(), &info) != 0) {
        // Not a reason to write in place: only a refused owner is.
        return errno == EPERM ? EIO : errno;
    }
    const struct stat& old = target_.Info();
    if (info.st_uid == old.st_uid && info.st_gid == old.st_gid) return 0;
    // Done before the permissions are set, as a change of owner clears the
    // set-user-ID bits.
    return ::fchown(temporary_->File().Get(), old.st_uid, old.st_gid) == 0 ? 0 : errno;
}

bool ReplacementFile::Write(std::string_view bytes) {
    if (!temporary_) return Fail(EBADF);
    if (const int error = temporary_->File().Write(bytes)) return Fail(error);
    return true;
}

bool ReplacementFile::Abandon(std::string reason) { return Fail(std::move(reason)); }

bool ReplacementFile::Commit() {
    if (!temporary_) return Fail(EBADF);
    Descriptor& file = temporary_->File();
    // Last, as setting an ACL can change the permission bits.
    const mode_t mode = target_.Exists() ? target_.Info().st_mode & 07777 : NewFileMode::In(target_.Directory());
    if (::fchmod(file.Get(), mode) != 0 && !KeepsNoModes(errno)) return Fail(errno);
    if (const int error = file.Sync()) return Fail(error);
    if (const int error = temporary_->Commit()) return Fail(error);
    temporary_.reset();
    // The new file is in place; the lock on the old one has done its work.
    target_.Close();
    // Only the new name may not yet have reached the disk.
    if (const int error = Descriptor::SyncDirectory(target_.Directory())) {
        writtenNotDurable_ = true;
        reason_ = Message(error);
        return false;
    }
    return true;
}
