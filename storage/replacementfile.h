#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "storage/filelock.h"
#include "storage/filewriter.h"
#include "storage/savetarget.h"
#include "storage/temporaryfile.h"

// New contents for a file, put in place only when complete: written to a
// TemporaryFile beside the target and renamed over it, so after any failure
// the target still holds its previous bytes. The new file gets the old one's
// owner, group, permissions and extended attributes (its ACL among them), or
// for a new file the permissions open() would give it (NewFileMode).
//
// Any program's file can be written this way, on its own:
//
//   ReplacementFile file(path);
//   if (!file.Open(size) || !file.Write(bytes) || !file.Commit()) fail(file.Reason());
//
// From Open to the end of Commit the target is locked (SaveTarget).
class ReplacementFile : public FileWriter {
public:
    explicit ReplacementFile(std::filesystem::path target, std::chrono::milliseconds lockWait = DefaultLockWait);
    // For a save that has opened and locked the target itself; `target`
    // outlives this.
    explicit ReplacementFile(SaveTarget& target);
    ~ReplacementFile() override;

    bool Open(std::size_t size) override;
    bool Write(std::string_view bytes) override;
    bool Commit() override;
    bool Abandon(std::string reason) override;

    // After a failed Open: no new file can stand in for the old one (the
    // folder takes no new files, the old owner can't be given, an attribute
    // can't be copied), so it can only be written in place. The target is
    // still open and locked.
    bool NeedsInPlace() const { return needsInPlace_; }

private:
    bool Fail(int error);
    bool Fail(std::string reason);
    // A new file can't replace the old one for `error`.
    bool Refuse(int error);
    void Discard();
    // 0, or the errno: EPERM when the old owner can't be given.
    int TakeOverOwner();

    std::optional<SaveTarget> own_;
    SaveTarget& target_;
    std::optional<TemporaryFile> temporary_;
    bool needsInPlace_ = false;
};
