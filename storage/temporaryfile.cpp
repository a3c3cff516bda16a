/*
 * Writes a file's new contents beside it and puts them in place with a single rename. Create gives
 * an open, locked temporary, unnamed if the system can do that and otherwise made by CreateNamed;
 * the caller writes through File(), and Commit names, closes and renames it. name_ is the state
 * the methods share: while it is set there is a directory entry to remove, and Discard, which the
 * destructor calls too, goes by it. RemoveAbandoned works on the temporaries of other savers and
 * relies on their locks.
 */
#include "storage/temporaryfile.h"

#include "storage/filelock.h"
#include "storage/savetarget.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int NameAttempts = 100;
constexpr std::size_t SuffixLength = 13;  // 2^64 in base 36
constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// A cleaner holds a fresh temporary's lock only for the moment it takes to
// find that it is not abandoned.
constexpr std::chrono::milliseconds CleanerWait{1000};

std::string Message(int error) { return std::generic_category().message(error); }

class Names {
public:
    // The "." joined to the directory is the dot that hides the name: directory d and target
    // data.pdb give the stem "d/.data.pdb.".
    explicit Names(const std::filesystem::path& target)
        : random_((static_cast<std::uint64_t>(device_()) << 32) ^ device_() ^ static_cast<std::uint64_t>(::getpid())),
          stem_((SaveTarget::DirectoryOf(target) / ".").string() + target.filename().string() + '.') {}

    std::filesystem::path Next() {
        std::uint64_t value = random_();
        std::string suffix(SuffixLength, '0');
        // Fills in base 36 digits from the right and leaves the leading zeros, so the length is
        // fixed: 37 gives eleven zeros and "11". IsTemporaryOf depends on that length.
        for (std::size_t i = SuffixLength; i-- > 0 && value != 0; value /= 36) suffix[i] = Digits[value % 36];
        return stem_ + suffix;
    }

private:
    // Must stay declared before random_: members are initialised in this order, and the seed is
    // drawn from it.
    std::random_device device_;
    std::mt19937_64 random_;
    std::string stem_;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

TemporaryFile::TemporaryFile(std::filesystem::path target) : target_(std::move(target)) {}

TemporaryFile::~TemporaryFile() { Discard(); }

bool TemporaryFile::IsTemporaryOf(std::string_view name, std::string_view file) {
    // The length is compared first, which keeps the indexes below in range. For "data.pdb" it must
    // be 1 + 8 + 1 + 13 = 23.
    if (name.size() != 1 + file.size() + 1 + SuffixLength || name[0] != '.' || name.substr(1, file.size()) != file ||
        name[1 + file.size()] != '.')
        return false;
    for (const char c : name.substr(2 + file.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

int TemporaryFile::Create() {
    // Unnamed where the system offers it and the descriptor can be named
    // through /proc; locked before it could ever have a name.
    if (::access("/proc/self/fd", X_OK) == 0) {
        file_.Reset(::open(SaveTarget::DirectoryOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        // A lock that fails is returned as it is; only a refused open leads on to CreateNamed.
        if (file_.Valid()) return LockFile(file_.Get(), LOCK_EX, CleanerWait);
        // Refused by a file system or kernel without unnamed files.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    return CreateNamed();
}

int TemporaryFile::CreateNamed() {
    Names names(target_);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::filesystem::path candidate = names.Next();
        // O_EXCL makes the open fail where the name is taken, even by a symbolic link, so no
        // existing file is ever written to.
        file_.Reset(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!file_.Valid()) {
            if (errno == EEXIST) continue;
            return errno;
        }
        // Set before the lock is tried, so that Discard removes the file if locking fails.
        name_ = candidate;
        // Between the create and the lock a cleaner may have taken it for
        // abandoned and removed it: then the name is no longer this file's.
        if (const int error = LockFile(file_.Get(), LOCK_EX, CleanerWait)) return error;
        struct stat own {};
        struct stat named {};
        if (::fstat(file_.Get(), &own) != 0) return errno;
        if (::lstat(candidate.c_str(), &named) == 0 && SameFile(own, named)) return 0;
        // Forgotten without an unlink, since the name may belong to another file by now.
        name_.clear();
        file_.Reset();
    }
    return EEXIST;
}

int TemporaryFile::Name() {
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, file_.Get()).ptr;
    const std::string self = "/proc/self/fd/" + std::string(number, end);
    Names names(target_);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::filesystem::path candidate = names.Next();
        // Following the /proc link gives the open file itself a name. A name already taken fails
        // with EEXIST and is not replaced, so another one is tried.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name_ = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int TemporaryFile::Commit() {
    if (!file_.Valid()) return EBADF;
    if (name_.empty())
        if (const int error = Name()) return error;
    // Without this a cleaner could lock the finished file between the close and the rename, and
    // remove it.
    lock_.Reset(::dup(file_.Get()));
    if (const int error = file_.Close()) return error;
    if (::rename(name_.c_str(), target_.c_str()) != 0) return errno;
    name_.clear();
    lock_.Reset();
    return 0;
}

// An unnamed temporary vanishes with its last descriptor; only a named one needs the unlink. One
// that is already gone counts as removed. May be called repeatedly.
void TemporaryFile::Discard() {
    file_.Reset();
    if (!name_.empty()) {
        if (::unlink(name_.c_str()) != 0 && errno != ENOENT)
            note_ = "Can't remove the temporary file " + name_.string() + ": " + Message(errno);
        name_.clear();
    }
    lock_.Reset();
}

void TemporaryFile::RemoveAbandoned(const std::filesystem::path& target) {
    const std::filesystem::path directory = SaveTarget::DirectoryOf(target);
    const std::string file = target.filename().string();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path path = entry->path();
        if (!IsTemporaryOf(path.filename().string(), file)) continue;
        // A symbolic link of a matching name is not followed, and a named pipe does not hold up
        // the open.
        const Descriptor candidate(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat own {};
        struct stat named {};
        if (!candidate.Valid() || ::fstat(candidate.Get(), &own) != 0 || !S_ISREG(own.st_mode) || own.st_nlink != 1)
            continue;
        // Locked: its saver is at work.
        if (::flock(candidate.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        // Between the open and the lock its saver may have renamed it over the target. Only if the
        // path still leads to the locked file is it removed.
        if (::lstat(path.c_str(), &named) == 0 && SameFile(own, named)) ::unlink(path.c_str());
    }
}
