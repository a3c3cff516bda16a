#pragma once

#include <optional>

#include "storage/filewriter.h"
#include "storage/journal.h"
#include "storage/savetarget.h"

// New contents written over the old ones in the file itself, where no new
// file can take its place: its folder takes no new files, it belongs to
// someone else (a new file would be the saver's and could lock its group
// out), it has other hard links, or an attribute of it can't be given to a
// new file. Every name of it, its owner and its attributes stay as they are.
//
// Before the first old byte is overwritten, the old bytes go into a Journal
// and room for the new length is claimed; when a later step fails, the
// journal's bytes are written back, and only a file that then reads as them
// counts as restored. Where no journal can be written, nothing is written in
// place. A file that may only be written can't be read, so it has neither a
// journal nor a way back.
class InPlaceFile : public FileWriter {
public:
    // `target` is open and locked, and outlives this.
    explicit InPlaceFile(SaveTarget& target) : target_(target) {}
    ~InPlaceFile() override = default;

    bool Open(std::size_t size) override;
    bool Write(std::string_view bytes) override;
    bool Commit() override;
    bool Abandon(std::string reason) override;

private:
    bool MakeRoom(std::size_t size);
    bool Fail(std::string reason);
    // Fails, first putting the old bytes back where any were overwritten.
    bool FailInPlace(std::string reason);

    SaveTarget& target_;
    std::optional<Journal> journal_;
    off_t oldSize_ = 0;
    std::size_t written_ = 0;
    bool open_ = false;
    // A write was begun: old bytes may be gone.
    bool touched_ = false;
};
