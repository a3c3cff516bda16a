#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

// New contents for a file, put in place only when complete: written to a
// temporary file beside the target and renamed over it, so after any failure
// the target still holds its previous bytes. An uncommitted temporary is
// removed again.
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
    // renames them over the target.
    bool Commit();

    const std::string& Reason() const { return reason_; }

private:
    bool Fail(int error);
    bool CreateTemporary();
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool existed_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::string reason_;
};
