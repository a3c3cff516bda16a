#pragma once

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string_view>

#include <sys/types.h>

// Retries `call` for as long as a signal interrupts it (-1 with EINTR): the
// one place that does. fsync is never passed here, as an interrupted sync may
// have lost what it was to write, and close neither, as Linux has closed the
// descriptor whatever it reports.
template <typename Call>
auto RetryInterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) return result;
    }
}

// An open file descriptor, closed on every way out. The transfers move at
// most MaxTransfer bytes per call and go on after short counts; each returns
// 0 or the errno of the failure.
class Descriptor {
public:
    // Linux moves at most about 2 GiB in one read() or write() call.
    static constexpr std::size_t MaxTransfer = std::size_t{1} << 30;

    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes the descriptor held, unchecked, and holds `fd` instead.
    void Reset(int fd = -1);
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // 0, or the errno of a failed close. The descriptor is gone either way; a
    // close interrupted by a signal has closed it too, and counts as done.
    int Close();

    // All of `bytes`, at the file position or at `at`. A write that moves
    // nothing fails with EIO.
    int Write(std::string_view bytes);
    int WriteAt(std::string_view bytes, off_t at);
    // Up to `size` bytes, at the file position or at `at`; fewer only at the
    // end of the file. `done` is how many were read.
    int Read(char* data, std::size_t size, std::size_t& done);
    int ReadAt(char* data, std::size_t size, off_t at, std::size_t& done);
    int Truncate(off_t length);
    int Sync();

    // Makes the names in `directory` durable: 0 or the errno. A file system
    // that can't sync a folder counts as done, as a rename is all it offers.
    static int SyncDirectory(const std::filesystem::path& directory);

private:
    int fd_ = -1;
};
