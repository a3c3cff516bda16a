#include "storage/replacementfile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Linux transfers at most about 2 GiB per write() call.
constexpr std::size_t MaxWriteCount = std::size_t{1} << 30;

// As many links as the system itself follows in one path.
constexpr int MaxLinks = 40;

std::string Message(int error) { return std::generic_category().message(error); }

std::filesystem::path DirectoryOf(const std::filesystem::path& file) {
    std::filesystem::path directory = file.parent_path();
    return directory.empty() ? std::filesystem::path(".") : directory;
}

// Follows symbolic links to the file they name, existing or not, so that a
// save writes the file and keeps the links.
std::filesystem::path ResolveLinks(std::filesystem::path file) {
    for (int hop = 0; hop < MaxLinks; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) break;
        std::filesystem::path to = std::filesystem::read_symlink(file, error);
        if (error) break;
        file = to.is_absolute() ? std::move(to) : DirectoryOf(file) / to;
    }
    return file;
}

int SyncDirectory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    // Some file systems cannot sync a directory; the rename is all they offer.
    if (error == EINVAL) error = 0;
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    return error;
}

int Truncate(int fd, std::size_t length) {
    while (::ftruncate(fd, static_cast<off_t>(length)) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// A close that fails with EINTR has still closed the descriptor on Linux, and
// everything that counts was synced before it.
int Close(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

// The permissions open() with 0666 gives a new file in `directory`: the
// umask's, or where the folder has a default ACL, the ACL's in its stead.
mode_t NewFileMode(const std::filesystem::path& directory) {
    // The kernel's form of a default ACL: a version word, then entries of
    // tag, permissions and id.
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    constexpr std::uint16_t UserObj = 0x01, GroupObj = 0x04, Mask = 0x10, Other = 0x20;
    Entry entries[64];
    const ssize_t size = ::getxattr(directory.c_str(), "system.posix_acl_default", entries, sizeof entries);
    if (size > 4) {
        const auto* entry = reinterpret_cast<const Entry*>(reinterpret_cast<const char*>(entries) + 4);
        const std::size_t count = (static_cast<std::size_t>(size) - 4) / sizeof(Entry);
        mode_t user = 0, group = 0, mask = 0, other = 0;
        bool hasMask = false;
        for (std::size_t i = 0; i < count; ++i) {
            const auto perm = static_cast<mode_t>(entry[i].perm & 7);
            if (entry[i].tag == UserObj) user = perm;
            if (entry[i].tag == GroupObj) group = perm;
            if (entry[i].tag == Other) other = perm;
            if (entry[i].tag == Mask) {
                mask = perm;
                hasMask = true;
            }
        }
        return ((user << 6) | ((hasMask ? mask : group) << 3) | other) & 0666;
    }
    // Read by setting it; nothing else in the program creates files meanwhile.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    return 0666 & ~umask;
}

// Hidden, and named after the target so a leftover from a crash explains itself.
class TemporaryNames {
public:
    explicit TemporaryNames(const std::filesystem::path& target)
        : random_((static_cast<std::uint64_t>(device_()) << 32) ^ device_() ^ static_cast<std::uint64_t>(::getpid())),
          stem_((DirectoryOf(target) / ".").string()) {
        stem_ += target.filename().string();
        stem_ += '.';
    }

    std::filesystem::path Next() {
        char suffix[16];
        const auto end = std::to_chars(suffix, suffix + sizeof suffix, random_(), 36).ptr;
        return stem_ + std::string(suffix, end);
    }

private:
    std::random_device device_;
    std::mt19937_64 random_;
    std::string stem_;
};

constexpr int NameAttempts = 100;

}  // namespace

ReplacementFile::ReplacementFile(std::filesystem::path target, std::chrono::milliseconds lockWait)
    : target_(std::move(target)), lockWait_(lockWait) {}

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Fail(int error) { return Fail(Message(error)); }

bool ReplacementFile::Fail(std::string reason) {
    if (reason_.empty()) reason_ = std::move(reason);
    Discard();
    return false;
}

void ReplacementFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        if (::unlink(temporary_.c_str()) != 0 && errno != ENOENT)
            note_ = "Can't remove the temporary file " + temporary_.string() + ": " + Message(errno);
        temporary_.clear();
    }
    if (targetFd_ >= 0) {
        ::close(targetFd_);
        targetFd_ = -1;
    }
}

bool ReplacementFile::Open(std::size_t size) {
    target_ = ResolveLinks(std::move(target_));
    if (!OpenTarget()) return false;
    const int error = CreateTemporary();
    if (existed_ && (error == EACCES || error == EPERM)) return OpenInPlace(size);
    if (error != 0) return Fail(error);
    if (existed_) {
        const int owner = TakeOverOwner();
        if (owner == EPERM) {
            ::close(std::exchange(fd_, -1));
            if (!temporary_.empty()) ::unlink(std::exchange(temporary_, {}).c_str());
            return OpenInPlace(size);
        }
        if (owner != 0) return Fail(owner);
    }
    if (const int room = MakeRoom(fd_, size, 0) ? 0 : errno) return Fail(room);
    return true;
}

bool ReplacementFile::OpenTarget() {
    const auto deadline = std::chrono::steady_clock::now() + lockWait_;
    for (;;) {
        struct stat info {};
        if (::stat(target_.c_str(), &info) != 0) {
            // A new file: there is nothing to lock yet.
            if (errno == ENOENT) return true;
            return Fail(errno);
        }
        if (S_ISDIR(info.st_mode)) return Fail(EISDIR);
        // A pipe would hold the save up for ever, and a device is no place
        // for positions.
        if (!S_ISREG(info.st_mode)) return Fail("Not a regular file");
        // A file its owner made read-only stays as it is, as an in-place
        // write would leave it.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
        // Readable too where allowed, so an in-place write can put the old
        // bytes back.
        constexpr int Flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        targetFd_ = ::open(target_.c_str(), O_RDWR | Flags);
        if (targetFd_ < 0 && errno == EACCES) targetFd_ = ::open(target_.c_str(), O_WRONLY | Flags);
        if (targetFd_ < 0) return errno == ENOENT ? true : Fail(errno);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (const int error = LockFile(targetFd_, LOCK_EX, std::max(left, std::chrono::milliseconds(0))))
            return error == EWOULDBLOCK ? Fail(FileInUse) : Fail(error);
        // The saver waited for may have renamed a new file over the one locked.
        struct stat locked {};
        if (::fstat(targetFd_, &locked) != 0) return Fail(errno);
        const bool same =
            ::stat(target_.c_str(), &info) == 0 && info.st_dev == locked.st_dev && info.st_ino == locked.st_ino;
        if (same) {
            if (!S_ISREG(locked.st_mode)) return Fail("Not a regular file");
            existed_ = true;
            mode_ = locked.st_mode & 07777;
            owner_ = locked.st_uid;
            group_ = locked.st_gid;
            return true;
        }
        ::close(std::exchange(targetFd_, -1));
        if (std::chrono::steady_clock::now() >= deadline) return Fail(FileInUse);
    }
}

int ReplacementFile::CreateTemporary() {
    // Unnamed until complete, where the system offers it and the descriptor
    // can be named through /proc; only the owner may read it until Commit
    // gives it its final permissions.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(DirectoryOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0) return 0;
        // Refused by a file system or kernel without unnamed files.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    return CreateNamedTemporary();
}

int ReplacementFile::CreateNamedTemporary() {
    TemporaryNames names(target_);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::filesystem::path candidate = names.Next();
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            temporary_ = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int ReplacementFile::TakeOverOwner() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        // Not a reason to write in place: only a refused owner is.
        return errno == EPERM ? EIO : errno;
    }
    if (info.st_uid == owner_ && info.st_gid == group_) return 0;
    // Done before the permissions are set, as a change of owner clears the
    // set-user-ID bits.
    return ::fchown(fd_, owner_, group_) == 0 ? 0 : errno;
}

bool ReplacementFile::MakeRoom(int fd, std::size_t size, off_t current) {
    if (size <= static_cast<std::size_t>(current)) return true;
    for (;;) {
        if (::fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0) return true;
        if (errno != EINTR) break;
    }
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
    // Without reserved blocks the new length at least is claimed; a new file
    // gains nothing from that.
    if (!inPlace_) return true;
    const int error = Truncate(fd, size);
    errno = error;
    return error == 0;
}

bool ReplacementFile::OpenInPlace(std::size_t size) {
    inPlace_ = true;
    struct stat info {};
    if (::fstat(targetFd_, &info) != 0) return Fail(errno);
    oldSize_ = info.st_size;
    // The old bytes, to put back if a later step fails; a file that may only
    // be written can't be read, and has no way back.
    if ((::fcntl(targetFd_, F_GETFL) & O_ACCMODE) == O_RDWR) {
        std::string previous(static_cast<std::size_t>(oldSize_), '\0');
        std::size_t done = 0;
        while (done < previous.size()) {
            const ssize_t got =
                ::pread(targetFd_, previous.data() + done, previous.size() - done, static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Fail(errno);
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }
        previous.resize(done);
        previous_ = std::move(previous);
    }
    if (!MakeRoom(targetFd_, size, oldSize_)) return FailInPlace(Message(errno));
    return true;
}

bool ReplacementFile::Write(std::string_view bytes) {
    const int fd = inPlace_ ? targetFd_ : fd_;
    if (fd < 0) return Fail(EBADF);
    while (!bytes.empty()) {
        const std::size_t want = bytes.size() < MaxWriteCount ? bytes.size() : MaxWriteCount;
        const ssize_t done = ::write(fd, bytes.data(), want);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            const int error = done < 0 ? errno : EIO;
            return inPlace_ ? FailInPlace(Message(error)) : Fail(error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
        written_ += static_cast<std::size_t>(done);
    }
    return true;
}

bool ReplacementFile::Abandon(std::string reason) {
    return inPlace_ && targetFd_ >= 0 ? FailInPlace(std::move(reason)) : Fail(std::move(reason));
}

bool ReplacementFile::Commit() {
    if (inPlace_ ? targetFd_ < 0 : fd_ < 0) return Fail(EBADF);
    return inPlace_ ? CommitInPlace() : CommitReplacement();
}

bool ReplacementFile::CommitInPlace() {
    if (const int error = Truncate(targetFd_, written_)) return FailInPlace(Message(error));
    // An interrupted sync may have lost data that can't be written again:
    // a failure like any other.
    if (::fsync(targetFd_) != 0) return FailInPlace(Message(errno));
    // The bytes are on the disk already: nothing is lost, but say so.
    if (const int error = Close(std::exchange(targetFd_, -1)))
        note_ = "Closing " + target_.string() + " after its sync failed: " + Message(error);
    return true;
}

bool ReplacementFile::CommitReplacement() {
    const mode_t mode = existed_ ? mode_ : NewFileMode(DirectoryOf(target_));
    if (::fchmod(fd_, mode) != 0) return Fail(errno);
    if (::fsync(fd_) != 0) return Fail(errno);
    if (temporary_.empty() && !NameTemporary()) return false;
    if (const int error = Close(std::exchange(fd_, -1))) return Fail(error);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(errno);
    temporary_.clear();
    // The new file is in place; the lock on the old one has done its work.
    if (targetFd_ >= 0) ::close(std::exchange(targetFd_, -1));
    // Only the new name may not yet have reached the disk.
    if (const int error = SyncDirectory(DirectoryOf(target_))) {
        writtenNotDurable_ = true;
        reason_ = Message(error);
        return false;
    }
    return true;
}

bool ReplacementFile::NameTemporary() {
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, fd_).ptr;
    const std::string self = "/proc/self/fd/" + std::string(number, end);
    TemporaryNames names(target_);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::filesystem::path candidate = names.Next();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);
}

bool ReplacementFile::FailInPlace(std::string reason) {
    struct stat info {};
    const bool touched = written_ > 0 || ::fstat(targetFd_, &info) != 0 || info.st_size != oldSize_;
    if (touched)
        reason += RestoreInPlace() ? "; the previous contents were restored"
                                   : "; the previous contents could not be restored";
    return Fail(std::move(reason));
}

bool ReplacementFile::RestoreInPlace() {
    if (written_ > 0) {
        if (!previous_) return false;
        std::string_view bytes = *previous_;
        off_t at = 0;
        while (!bytes.empty()) {
            const ssize_t done = ::pwrite(targetFd_, bytes.data(), bytes.size(), at);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(done));
            at += done;
        }
    }
    return Truncate(targetFd_, static_cast<std::size_t>(oldSize_)) == 0 && ::fsync(targetFd_) == 0;
}
