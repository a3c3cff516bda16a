#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <sys/types.h>

// The permissions a new file gets from open(…, 0666) in a folder: the
// requested bits less the umask, or, where the folder has a default ACL, the
// ACL's bits in their stead (the umask then counts for nothing). A save that
// makes its file through a private temporary gives it these at the end.
class NewFileMode {
public:
    // What of a folder's default ACL sets a new file's bits: the owner's, the
    // owning group's, the others', and the mask where there is one (it then
    // stands for the group).
    struct DefaultAcl {
        mode_t user = 0;
        mode_t group = 0;
        mode_t other = 0;
        std::optional<mode_t> mask;
    };

    static mode_t Rule(mode_t requested, mode_t umask, const std::optional<DefaultAcl>& acl);

    // For a file created with 0666 in `directory`, as this process would.
    static mode_t In(const std::filesystem::path& directory);

    // The process's umask: read from /proc where the kernel shows it there,
    // otherwise by setting it and setting it back.
    static mode_t Umask();
    // The "Umask:" line of a /proc/<pid>/status text, if it has one.
    static std::optional<mode_t> UmaskIn(std::string_view status);
    // The folder's default ACL, read with libacl; none where it has none or
    // the file system keeps no ACLs.
    static std::optional<DefaultAcl> DefaultAclOf(const std::filesystem::path& directory);
};
