#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

// New contents for a file, put in place only when complete: written to a
// temporary file beside the target and renamed over it, so after any failure
// the target still holds its previous bytes. An uncommitted temporary is
// removed again.
//
// Two cases can't be done that way, and the target is written in place
// instead, every step checked: its folder refuses new files while the file
// itself may be written (a shared folder), or the new file can't be given the
// old one's owner and group (a file shared through its group would lock the
// group out).
class ReplacementFile {
public:
    explicit ReplacementFile(std::filesystem::path target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Each step returns false on failure, with the cause in Reason(); after
    // a failure only the destructor is left to call.
    bool Open();
    bool Write(std::string_view bytes);
    // Makes the bytes durable, gives them the target's permissions and
    // renames them over the target; in place, cuts off what is left of the
    // old contents.
    bool Commit();

    // Whether Open chose to write the target in place.
    bool InPlace() const { return inPlace_; }
    const std::string& Reason() const { return reason_; }

private:
    bool Fail(int error);
    bool Fail(std::string reason);
    // 0, or the errno of the failed create.
    int CreateTemporary();
    bool TakeOverOwner();
    bool OpenInPlace();
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool existed_ = false;
    bool inPlace_ = false;
    std::size_t written_ = 0;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::string reason_;
};
