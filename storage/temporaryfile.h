#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "storage/descriptor.h"

// A file's new contents beside it, until they are renamed over it. Only its
// owner may read it (0600), and it is locked for as long as it is written,
// so that a saver that finds one nobody locks knows its saver is gone.
// Where the system allows it has no name at all until it is complete, so not
// even a killed program leaves one behind; otherwise, and once named, it is
// hidden and named after the file: ".data.pdb." and thirteen letters or
// digits. One that is given up is removed again.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // 0, or the errno of the failed create.
    int Create();
    Descriptor& File() { return file_; }
    // Closes it, the close checked, and renames it over the target, giving
    // it a name first where it has none: 0, or the errno. It stays locked
    // until it has the target's name.
    int Commit();
    // Closes and removes it. Where it can't be removed, Note() says so.
    void Discard();
    const std::string& Note() const { return note_; }

    // Removes the hidden temporaries of `target` that no saver holds locked,
    // left by savers that were killed. What can't be opened or removed stays.
    static void RemoveAbandoned(const std::filesystem::path& target);
    // Whether `name` is one of the names given to temporaries of a file
    // named `file`.
    static bool IsTemporaryOf(std::string_view name, std::string_view file);

private:
    int CreateNamed();
    int Name();

    std::filesystem::path target_;
    Descriptor file_;
    // A second descriptor of the same open file, which keeps the lock from
    // the checked close to the rename.
    Descriptor lock_;
    std::filesystem::path name_;
    std::string note_;
};
