/*
 * Makes the extended attributes of one open file match those of another. Copy() lists the source's
 * names, sets each value that differs on the target, then removes names the source lacks, apart
 * from those in the security namespace. A failure stops it midway, leaving the changes made so
 * far.
 */
#include "storage/extendedattributes.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <sys/xattr.h>

namespace {

// Such a file system or kernel has no attributes to list, so Names() reports an empty list and not
// an error.
bool KeepsNone(int error) { return error == ENOTSUP || error == ENOSYS; }

// The value of `name`; 0 or the errno (ENODATA where there is none).
int Value(int fd, const std::string& name, std::string& value) {
    for (;;) {
        // A size of 0 asks only for the length. The value may change before the second call, so
        // that call's count sets the final size.
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return errno;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return 0;
        }
        // It grew between the two calls.
        if (errno != ERANGE) return errno;
    }
}

}  // namespace

int ExtendedAttributes::Names(int fd, std::vector<std::string>& names) {
    names.clear();
    std::string list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return KeepsNone(errno) ? 0 : errno;
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return KeepsNone(errno) ? 0 : errno;
    }
    // Names come one after another, each ended by a null byte: two names of 6 characters fill 14
    // bytes and start at 0 and 7.
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find('\0', at), list.size());
        if (end > at) names.emplace_back(list, at, end - at);
        at = end + 1;
    }
    return 0;
}

int ExtendedAttributes::Copy(int from, int to) {
    std::vector<std::string> names;
    if (const int error = Names(from, names)) return error;
    std::string value;
    std::string present;
    for (const std::string& name : names) {
        const int error = Value(from, name, value);
        // The attribute vanished after the names were listed, which is no failure of the copy.
        if (error == ENODATA) continue;  // taken away meanwhile
        if (error != 0) return error;
        // Set only where it differs: a label the system gave the new file
        // already may be one this user could not set.
        if (Value(to, name, present) == 0 && present == value) continue;
        // Flag 0 creates the attribute or replaces it, whichever is needed.
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
    }
    std::vector<std::string> extra;
    if (const int error = Names(to, extra)) return error;
    for (const std::string& name : extra) {
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        if (std::string_view(name).starts_with("security.")) continue;
        // If the attribute is already gone, the aim is met.
        if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return errno;
    }
    return 0;
}
