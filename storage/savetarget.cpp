#include "storage/savetarget.h"

#include "storage/filelock.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// As many links as the system itself follows in one path.
constexpr int MaxLinks = 40;

std::string Message(int error) { return std::generic_category().message(error); }

}  // namespace

std::filesystem::path SaveTarget::DirectoryOf(const std::filesystem::path& file) {
    std::filesystem::path directory = file.parent_path();
    return directory.empty() ? std::filesystem::path(".") : directory;
}

std::filesystem::path SaveTarget::ResolveLinks(std::filesystem::path file) {
    for (int hop = 0; hop < MaxLinks; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) break;
        std::filesystem::path to = std::filesystem::read_symlink(file, error);
        if (error) break;
        file = to.is_absolute() ? std::move(to) : DirectoryOf(file) / to;
    }
    return file;
}

SaveTarget::SaveTarget(std::filesystem::path file, std::chrono::milliseconds lockWait)
    : path_(std::move(file)), lockWait_(lockWait) {}

bool SaveTarget::Fail(std::string reason) {
    file_.Reset();
    reason_ = std::move(reason);
    return false;
}

bool SaveTarget::Open() {
    path_ = ResolveLinks(std::move(path_));
    const auto deadline = std::chrono::steady_clock::now() + lockWait_;
    for (;;) {
        struct stat info {};
        if (::stat(path_.c_str(), &info) != 0) return errno == ENOENT ? true : Fail(Message(errno));
        if (S_ISDIR(info.st_mode)) return Fail(Message(EISDIR));
        // A pipe would hold the save up for ever, and a device is no place
        // for positions.
        if (!S_ISREG(info.st_mode)) return Fail("Not a regular file");
        // A file its owner made read-only stays as it is, as an in-place
        // write would leave it.
        if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) return Fail(Message(errno));
        constexpr int Flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        file_.Reset(::open(path_.c_str(), O_RDWR | Flags));
        readable_ = file_.Valid();
        if (!file_.Valid() && errno == EACCES) file_.Reset(::open(path_.c_str(), O_WRONLY | Flags));
        if (!file_.Valid()) return errno == ENOENT ? true : Fail(Message(errno));
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (const int error = LockFile(file_.Get(), LOCK_EX, std::max(left, std::chrono::milliseconds(0))))
            return Fail(error == EWOULDBLOCK ? FileInUse : Message(error));
        // The saver waited for may have renamed a new file over the one locked.
        if (::fstat(file_.Get(), &info_) != 0) return Fail(Message(errno));
        const bool same =
            ::stat(path_.c_str(), &info) == 0 && info.st_dev == info_.st_dev && info.st_ino == info_.st_ino;
        if (same) return S_ISREG(info_.st_mode) ? true : Fail("Not a regular file");
        file_.Reset();
        if (std::chrono::steady_clock::now() >= deadline) return Fail(FileInUse);
    }
}
