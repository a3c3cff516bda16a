#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "storage/descriptor.h"

// A rollback journal for a file written in place: before its first byte is
// overwritten, the bytes it holds go into a journal in the user's state
// folder, synced, and the journal is removed only once the new bytes and the
// cut are synced. A journal that outlives its saver (a crash, a kill, a power
// loss) is live: the file may hold any mix of old and new bytes, and the next
// load or save of it puts the old bytes back first.
//
// A journal names its file by device, inode, birth time (where the file
// system keeps one) and path, and holds the old length, a checksum of the
// old bytes and the bytes themselves, behind a header with a checksum of its
// own.
class Journal {
public:
    // $XDG_STATE_HOME/quillbarn, or ~/.local/state/quillbarn; empty where
    // neither variable names an absolute folder.
    static std::filesystem::path Folder();

    // Keeps the bytes `file` (at `path`, open for reading) holds now in a new
    // journal, synced before it returns. False with Reason() when it can't
    // be written, or the file could not be read whole: nothing was written
    // in place.
    bool Write(Descriptor& file, const std::filesystem::path& path);
    // Puts the old bytes back into `file`, cut to their length and synced:
    // true only when the file then holds exactly those bytes.
    bool Restore(Descriptor& file);
    // The new bytes are synced and the journal has done its work. False with
    // Reason() when it could not be removed, which leaves it live.
    bool Remove();
    const std::filesystem::path& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }
    // A failure after the journal was removed, for the log.
    const std::string& Note() const { return note_; }

    // What a load or save found of a save killed while it wrote the file.
    enum class Found {
        None,        // no live journal
        RolledBack,  // the file holds its old bytes again
        Failed,      // there is one, but the file could not be rolled back
    };
    // Looks for a live journal of `file`, opened at `path` and locked; where
    // there is one, rolls the file back to its bytes (which needs `file`
    // open for writing) and removes it. `reason` says why that failed.
    static Found RollBack(Descriptor& file, bool writable, const std::filesystem::path& path, std::string& reason);
    // Whether a live journal names `file` at `path`: a quick look, no
    // roll-back.
    static bool IsPending(int file, const std::filesystem::path& path);

private:
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t birthSeconds = 0;
        std::uint32_t birthNanoseconds = 0;
        std::uint32_t hasBirth = 0;
    };
    static bool IdentityOf(int fd, Identity& identity);
    // The journal in `folder` that names the file `identity` at `path`, opened.
    static bool Find(const std::filesystem::path& folder, const Identity& identity, const std::filesystem::path& path,
                     Journal& journal);
    bool ReadHeader(const std::filesystem::path& file);
    // Gives the journal written its own name, from `written` or from none:
    // 0 or the errno.
    int Name(const std::filesystem::path& written);
    // Reads the old bytes through, checking their checksum, and hands each
    // piece to `put`: 0, or the errno or EBADMSG.
    template <typename Put>
    int ReadBack(Put put);
    bool Fail(std::string reason);

    Identity identity_;
    std::string named_;  // the data file's path, as the journal holds it
    std::uint64_t length_ = 0;
    std::uint32_t checksum_ = 0;
    std::uint64_t start_ = 0;  // where the old bytes begin
    Descriptor file_;
    // Taken before the first byte is written in place, so that the way back
    // needs no memory.
    std::unique_ptr<char[]> buffer_;
    std::filesystem::path path_;
    std::string reason_;
    std::string note_;
};
