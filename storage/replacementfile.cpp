#include "storage/replacementfile.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Linux transfers at most about 2 GiB per write() call.
constexpr std::size_t MaxWriteCount = std::size_t{1} << 30;

std::filesystem::path DirectoryOf(const std::filesystem::path& file) {
    std::filesystem::path directory = file.parent_path();
    return directory.empty() ? std::filesystem::path(".") : directory;
}

int SyncDirectory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    // Some file systems cannot sync a directory; the rename is all they offer.
    if (error == EINVAL) error = 0;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

}  // namespace

ReplacementFile::ReplacementFile(std::filesystem::path target) : target_(std::move(target)) {}

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Fail(int error) { return Fail(std::generic_category().message(error)); }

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
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool ReplacementFile::Open() {
    struct stat info {};
    if (::lstat(target_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // Replace what the link points to and keep the link.
        std::error_code error;
        std::filesystem::path resolved = std::filesystem::canonical(target_, error);
        if (!error) target_ = std::move(resolved);
    }
    if (::stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Fail(EISDIR);
        // A pipe would hold the save up for ever, and a device is no place
        // for positions.
        if (!S_ISREG(info.st_mode)) return Fail("Not a regular file");
        // A file its owner made read-only stays as it is, as an in-place
        // write would leave it.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
        existed_ = true;
        mode_ = info.st_mode & 07777;
        owner_ = info.st_uid;
        group_ = info.st_gid;
    } else if (errno != ENOENT) {
        return Fail(errno);
    }
    const int error = CreateTemporary();
    if (existed_ && (error == EACCES || error == EPERM)) return OpenInPlace();
    if (error != 0) return Fail(error);
    if (existed_ && !TakeOverOwner()) {
        Discard();
        return OpenInPlace();
    }
    return true;
}

int ReplacementFile::CreateTemporary() {
    // Not mkstemp: its 0600 would need the umask (and any default ACL)
    // worked out by hand for a new target, which open() with 0666 applies.
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                           static_cast<std::uint64_t>(::getpid()));
    const std::filesystem::path directory = DirectoryOf(target_);
    // Hidden, and named after the target so a leftover from a crash explains itself.
    std::string stem(1, '.');
    stem += target_.filename().string();
    stem += '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        const auto end = std::to_chars(suffix, suffix + sizeof suffix, random(), 36).ptr;
        std::filesystem::path candidate = directory / (stem + std::string(suffix, end));
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

bool ReplacementFile::TakeOverOwner() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return false;
    if (info.st_uid == owner_ && info.st_gid == group_) return true;
    // Done before the permissions are set, as a change of owner clears the
    // set-user-ID bits.
    return ::fchown(fd_, owner_, group_) == 0;
}

bool ReplacementFile::OpenInPlace() {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return Fail(errno);
    // Not cut to length yet: writing over the old blocks needs no free space,
    // and what remains of the old contents goes at the commit.
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return Fail(errno);
    if (!S_ISREG(info.st_mode)) return Fail("Not a regular file");
    inPlace_ = true;
    return true;
}

bool ReplacementFile::Write(std::string_view bytes) {
    if (fd_ < 0) return Fail(EBADF);
    while (!bytes.empty()) {
        const std::size_t want = bytes.size() < MaxWriteCount ? bytes.size() : MaxWriteCount;
        const ssize_t done = ::write(fd_, bytes.data(), want);
        if (done < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        if (done == 0) return Fail(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(done));
        written_ += static_cast<std::size_t>(done);
    }
    return true;
}

bool ReplacementFile::Commit() {
    if (fd_ < 0) return Fail(EBADF);
    if (inPlace_) {
        if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) return Fail(errno);
    } else if (existed_ && ::fchmod(fd_, mode_) != 0) {
        return Fail(errno);
    }
    if (::fsync(fd_) != 0) return Fail(errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return Fail(errno);
    if (inPlace_) return true;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(errno);
    temporary_.clear();
    // The new bytes are in place from here on; only their name may not yet
    // have reached the disk.
    if (const int error = SyncDirectory(DirectoryOf(target_))) {
        reason_ = std::generic_category().message(error);
        return false;
    }
    return true;
}
