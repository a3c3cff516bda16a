/*
 * Wraps POSIX file calls so that failures come back as errno values and short counts don't end a
 * transfer early. The four transfers share one pattern: Chunk() caps the request,
 * RetryInterrupted() repeats it after a signal, and the loop goes on with what remains.
 */
#include "storage/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

std::size_t Chunk(std::size_t size) { return size < Descriptor::MaxTransfer ? size : Descriptor::MaxTransfer; }

}  // namespace

void Descriptor::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int Descriptor::Close() {
    // Letting go first keeps the destructor from closing the number again, when it may already
    // stand for another file.
    const int result = ::close(Release());
    return result == 0 || errno == EINTR ? 0 : errno;
}

int Descriptor::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = RetryInterrupted([&] { return ::write(fd_, bytes.data(), Chunk(bytes.size())); });
        if (done < 0) return errno;
        // A zero count sets no errno, and trying again could loop forever.
        if (done == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return 0;
}

int Descriptor::WriteAt(std::string_view bytes, off_t at) {
    while (!bytes.empty()) {
        const ssize_t done = RetryInterrupted([&] { return ::pwrite(fd_, bytes.data(), Chunk(bytes.size()), at); });
        if (done < 0) return errno;
        if (done == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(done));
        // pwrite() leaves the file position alone, so the offset has to advance here.
        at += done;
    }
    return 0;
}

int Descriptor::Read(char* data, std::size_t size, std::size_t& done) {
    done = 0;
    while (done < size) {
        const ssize_t got = RetryInterrupted([&] { return ::read(fd_, data + done, Chunk(size - done)); });
        // On failure `done` still tells how many bytes arrived before it.
        if (got < 0) return errno;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

int Descriptor::ReadAt(char* data, std::size_t size, off_t at, std::size_t& done) {
    done = 0;
    while (done < size) {
        const ssize_t got = RetryInterrupted(
            [&] { return ::pread(fd_, data + done, Chunk(size - done), at + static_cast<off_t>(done)); });
        if (got < 0) return errno;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

int Descriptor::Truncate(off_t length) {
    return RetryInterrupted([&] { return ::ftruncate(fd_, length); }) == 0 ? 0 : errno;
}

int Descriptor::Sync() { return ::fsync(fd_) == 0 ? 0 : errno; }

int Descriptor::SyncDirectory(const std::filesystem::path& directory) {
    Descriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) return errno;
    int error = folder.Sync();
    if (error == EINVAL) error = 0;
    // The close runs even after a failed sync, but its error counts only if the sync had none.
    if (const int closed = folder.Close(); error == 0) error = closed;
    return error;
}
