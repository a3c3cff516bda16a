#include "storage/wholefile.h"

#include "storage/filelock.h"

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Linux transfers at most about 2 GiB per read() call.
constexpr std::size_t MaxReadCount = std::size_t{1} << 30;

// Closes on every way out, keeping the first error of close() for the caller.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // 0, or the errno of a failed close. The descriptor is gone either way.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

}  // namespace

void WholeFile::Unmap::operator()(char* data) const { ::munmap(data, length); }

bool WholeFile::Fail(int error) { return Fail(std::generic_category().message(error)); }

bool WholeFile::Fail(std::string reason) {
    data_.reset();
    size_ = 0;
    reason_ = std::move(reason);
    return false;
}

void WholeFile::Release(std::size_t end) {
    // Two megabytes at a time: few calls, and whole pages.
    constexpr std::size_t Step = std::size_t{2} << 20;
    end = (end < size_ ? end : size_) & ~(Step - 1);
    if (end <= released_) return;
    // Advice only: where it fails the memory stays, and so do the bytes.
    ::madvise(data_.get() + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

std::shared_ptr<char> WholeFile::TakeBytes() {
    size_ = 0;
    released_ = 0;
    return std::shared_ptr<char>(std::move(data_));
}

bool WholeFile::Read(const std::filesystem::path& file) { return Read(file, DefaultLockWait); }

bool WholeFile::Read(const std::filesystem::path& file, std::chrono::milliseconds lockWait) {
    data_.reset();
    size_ = 0;
    released_ = 0;
    reason_.clear();
    missing_ = false;
    notAFile_ = false;

    // Without O_NONBLOCK the open of a named pipe waits for a writer, for
    // ever; with it nothing blocks, and whatever is not a plain file (a pipe,
    // a device, a directory) is turned away before it is read.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        const int error = errno;
        missing_ = error == ENOENT;
        // A socket can't be opened at all.
        struct stat info {};
        notAFile_ = ::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
        return Fail(error);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return Fail(errno);
    notAFile_ = !S_ISREG(info.st_mode);
    if (S_ISDIR(info.st_mode)) return Fail(EISDIR);
    if (notAFile_) return Fail("Not a regular file");
    if (const int error = LockFile(fd.Get(), LOCK_SH, lockWait))
        return error == EWOULDBLOCK ? Fail(FileInUse) : Fail(error);

    const off_t end = ::lseek(fd.Get(), 0, SEEK_END);
    if (end < 0) return Fail(errno);
    if (::lseek(fd.Get(), 0, SEEK_SET) < 0) return Fail(errno);
    if (static_cast<std::uintmax_t>(end) > PTRDIFF_MAX) return Fail(EFBIG);
    const auto size = static_cast<std::size_t>(end);

    if (size > 0) {
        void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return Fail(errno);
        data_ = std::unique_ptr<char, Unmap>(static_cast<char*>(block), Unmap{size});
#ifdef MADV_HUGEPAGE
        // The bytes stay as the grid's rows, so they are filled once and
        // read often: in large pages a million positions take a few dozen
        // faults instead of 17,000, which made the load three times faster.
        ::madvise(block, size, MADV_HUGEPAGE);
#endif
    }
    std::size_t done = 0;
    while (done < size) {
        const std::size_t want = size - done < MaxReadCount ? size - done : MaxReadCount;
        const ssize_t got = ::read(fd.Get(), data_.get() + done, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        if (got == 0) break;  // it shrank since the size was taken
        done += static_cast<std::size_t>(got);
    }
    if (const int error = fd.Close()) return Fail(error);
    size_ = done;
    return true;
}
