#pragma once

#include <string>
#include <vector>

// The extended attributes of an open file, ACLs included (an access ACL is
// the attribute "system.posix_acl_access"), copied as the kernel hands them
// out: none of their formats is read or written here.
class ExtendedAttributes {
public:
    // Gives `to` every attribute of `from` with the same value, and takes
    // from `to` those `from` lacks (an access ACL a folder's default ACL gave
    // it), leaving the security labels the system sets. 0, or the errno of
    // the first one that could not be read, set or taken away.
    static int Copy(int from, int to);

    // The attributes' names; 0 or the errno. A file system that keeps no
    // attributes has none.
    static int Names(int fd, std::vector<std::string>& names);
};
