#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// New contents for a file, written in steps, each of which returns false on
// failure with the cause in Reason(); after a failure only the destructor is
// left to call. A save uses one of two: ReplacementFile, a new file renamed
// over the old one, or InPlaceFile, the old one overwritten under a journal.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    FileWriter() = default;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // `size` is the length the written bytes will have, so that a full disk
    // fails here, before anything is overwritten.
    virtual bool Open(std::size_t size) = 0;
    virtual bool Write(std::string_view bytes) = 0;
    // Makes the bytes durable and puts them in place.
    virtual bool Commit() = 0;
    // Gives up after a failure outside the file (no memory for the bytes);
    // the file is left as it was where that can be done. Returns false.
    virtual bool Abandon(std::string reason) = 0;

    const std::string& Reason() const { return reason_; }
    // After a failed Commit: the new contents are in place under the
    // target's name, but the folder could not be synced, so the name may not
    // survive a power loss.
    bool WrittenNotDurable() const { return writtenNotDurable_; }
    // What went wrong besides the outcome, for the log. Empty if nothing did.
    const std::string& Note() const { return note_; }

protected:
    std::string reason_;
    std::string note_;
    bool writtenNotDurable_ = false;
};
