#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "storage/descriptor.h"

// The file a save writes: symbolic links followed to the file they name, so
// that the links stay links, and that file, where it exists, opened and
// locked exclusively (LockFile) against other savers and readers, waiting up
// to `lockWait` for one under way. Opened for reading too where allowed, so
// that an in-place write can keep the old bytes.
class SaveTarget {
public:
    SaveTarget(std::filesystem::path file, std::chrono::milliseconds lockWait);

    // False with Reason() when the file is no regular one, may not be
    // written, or could not be opened or locked. A file that does not exist
    // yet is no failure: there is nothing to lock.
    bool Open();

    // The file the links lead to.
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Directory() const { return DirectoryOf(path_); }
    bool Exists() const { return file_.Valid(); }
    Descriptor& File() { return file_; }
    // Opened for reading as well as writing.
    bool Readable() const { return readable_; }
    // The file as it was locked.
    const struct stat& Info() const { return info_; }
    const std::string& Reason() const { return reason_; }

    // Lets the lock go.
    void Close() { file_.Reset(); }

    // The folder `file` is in, "." for a bare name.
    static std::filesystem::path DirectoryOf(const std::filesystem::path& file);
    // `file` with its symbolic links followed, whether the file they name
    // exists or not, each relative one against its own folder.
    static std::filesystem::path ResolveLinks(std::filesystem::path file);

private:
    bool Fail(std::string reason);

    std::filesystem::path path_;
    std::chrono::milliseconds lockWait_;
    Descriptor file_;
    bool readable_ = false;
    struct stat info_ {};
    std::string reason_;
};
