#include "storage/wholefile.h"

#include "storage/descriptor.h"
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
    if (const int error = fd.Read(data_.get(), size, done)) return Fail(error);
    if (done < size) {
        // Under the shared lock no saver shortens it: a read that ends early
        // while the size stays did not read the whole file.
        if (::fstat(fd.Get(), &info) != 0) return Fail(errno);
        if (static_cast<std::uintmax_t>(info.st_size) == size) return Fail("The file could not be read whole");
    }
    if (const int error = fd.Close()) return Fail(error);
    size_ = done;
    return true;
}
