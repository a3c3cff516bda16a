#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "storage/filelock.h"

// New contents for a file, put in place only when complete: written to a
// temporary file beside the target that only its owner may read, and renamed
// over the target, so after any failure the target still holds its previous
// bytes. Where the system allows, the temporary has no name until it is
// complete, so not even a killed program leaves one behind; an uncommitted
// named one is removed again.
//
// Two cases can't be done that way, and the target is written in place
// instead, every step checked: its folder refuses new files while the file
// itself may be written (a shared folder), or the new file can't be given the
// old one's owner and group (a file shared through its group would lock the
// group out). Room for the new length is made before the first old byte is
// overwritten, and where the old bytes could be read they are written back
// when a later step fails.
//
// From Open to the end of Commit the target is locked against other savers
// and readers (LockFile), waiting up to `lockWait` for one under way.
class ReplacementFile {
public:
    explicit ReplacementFile(std::filesystem::path target, std::chrono::milliseconds lockWait = DefaultLockWait);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Each step returns false on failure, with the cause in Reason(); after
    // a failure only the destructor is left to call. `size` is the length
    // the written bytes will have, so a full disk fails here, before
    // anything is overwritten.
    bool Open(std::size_t size);
    bool Write(std::string_view bytes);
    // Makes the bytes durable, gives them their final permissions and
    // renames them over the target; in place, cuts off what is left of the
    // old contents.
    bool Commit();
    // Gives up after a failure outside the file (no memory for the bytes):
    // in place, the old bytes go back. Returns false.
    bool Abandon(std::string reason);

    // Whether Open chose to write the target in place.
    bool InPlace() const { return inPlace_; }
    const std::string& Reason() const { return reason_; }
    // After a failed Commit: the new contents are in place under the
    // target's name, but the folder could not be synced, so the name may not
    // survive a power loss.
    bool WrittenNotDurable() const { return writtenNotDurable_; }
    // What went wrong besides the outcome, for the log: a temporary file
    // that could not be removed. Empty if nothing did.
    const std::string& Note() const { return note_; }

private:
    bool Fail(int error);
    bool Fail(std::string reason);
    bool OpenTarget();
    // 0, or the errno of the failed create.
    int CreateTemporary();
    int CreateNamedTemporary();
    // Links the unnamed temporary under a hidden name for the rename.
    bool NameTemporary();
    // 0, or the errno: EPERM when the old owner can't be given.
    int TakeOverOwner();
    bool OpenInPlace(std::size_t size);
    bool MakeRoom(int fd, std::size_t size, off_t current);
    bool CommitInPlace();
    bool CommitReplacement();
    // Fails an in-place write, first putting the old bytes back where that
    // is needed and possible.
    bool FailInPlace(std::string reason);
    bool RestoreInPlace();
    void Discard();

    std::filesystem::path target_;
    std::chrono::milliseconds lockWait_;
    // The target, open and locked; in place, also the descriptor written.
    int targetFd_ = -1;
    // The temporary, unnamed until Commit where `temporary_` is empty.
    int fd_ = -1;
    std::filesystem::path temporary_;
    bool existed_ = false;
    bool inPlace_ = false;
    // In place: the bytes before the first write, if they could be read, and
    // their length.
    std::optional<std::string> previous_;
    off_t oldSize_ = 0;
    std::size_t written_ = 0;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    bool writtenNotDurable_ = false;
    std::string reason_;
    std::string note_;
};
