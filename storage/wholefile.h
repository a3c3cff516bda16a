#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// A file's bytes, read in one go: open, size by seeking to the end and back,
// one buffer of that size, read, close. The bytes count only once the close
// has succeeded too.
class WholeFile {
public:
    // False when the open, a seek, the buffer, the read or the close failed,
    // or the file is not a regular one (a pipe, a device, a socket, a
    // directory); Reason() then says why. A save under way is waited for
    // up to `lockWait`, so that no half-written file is read; a pipe's
    // writer never is.
    bool Read(const std::filesystem::path& file);
    bool Read(const std::filesystem::path& file, std::chrono::milliseconds lockWait);

    // Whether the last Read failed because the file does not exist, or is
    // no plain file.
    bool Missing() const { return missing_; }
    bool NotAFile() const { return notAFile_; }

    // What was read: fewer bytes than the size if the file shrank meanwhile,
    // never more (a file that grew is cut at the size taken first).
    std::string_view Bytes() const { return {data_.get(), size_}; }
    // Hands the bytes over, writable, to a reader that keeps them (the grid
    // lays rows out in them); the file holds none afterwards.
    std::shared_ptr<char> TakeBytes();
    const std::string& Reason() const { return reason_; }

    // Gives the memory of the bytes before `end` back to the system, in
    // steps of two megabytes, so that a long file's bytes and what is made of
    // them need not be held at once. Those bytes must not be read again.
    void Release(std::size_t end);

private:
    struct Unmap {
        std::size_t length;
        void operator()(char* data) const;
    };

    bool Fail(int error);
    bool Fail(std::string reason);

    std::unique_ptr<char, Unmap> data_{nullptr, Unmap{0}};
    std::size_t size_ = 0;
    std::size_t released_ = 0;
    std::string reason_;
    bool missing_ = false;
    bool notAFile_ = false;
};
