/*
 * Works out the permission bits a new file gets in a folder without creating one. In asks
 * DefaultAclOf for the folder's default ACL and, where there is none, takes the process's umask
 * from Umask, which parses the status text with UmaskIn. Rule then combines either with the
 * requested bits.
 */
#include "storage/newfilemode.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>

mode_t NewFileMode::Rule(mode_t requested, mode_t umask, const std::optional<DefaultAcl>& acl) {
    requested &= 07777;
    if (!acl) return requested & ~umask;
    // A mask stands in for the group bits where there is one. With user 7, mask 5 and other 0, a
    // request for 0666 gives 0640; without an ACL, umask 022 gives 0644.
    const mode_t group = acl->mask ? *acl->mask : acl->group;
    return requested & (07000 | (acl->user & 7) << 6 | (group & 7) << 3 | (acl->other & 7));
}

mode_t NewFileMode::In(const std::filesystem::path& directory) {
    const std::optional<DefaultAcl> acl = DefaultAclOf(directory);
    return Rule(0666, acl ? 0 : Umask(), acl);
}

std::optional<mode_t> NewFileMode::UmaskIn(std::string_view status) {
    constexpr std::string_view Key = "Umask:";
    std::size_t at = status.starts_with(Key) ? 0 : status.find("\nUmask:");
    if (at == std::string_view::npos) return std::nullopt;
    // The newline is skipped when the key was found after one: in "Name:\tx\nUmask:\t0022" it is
    // at 7, so the value's text starts at 7 + 1 + 6 = 14.
    std::string_view rest = status.substr(at + (at == 0 && status.starts_with(Key) ? 0 : 1) + Key.size());
    while (!rest.empty() && (rest.front() == '\t' || rest.front() == ' ')) rest.remove_prefix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, 8);
    if (error != std::errc() || end == rest.data() || value > 0777) return std::nullopt;
    // Digits must run to the end of the line, so "0022x" is refused and not read as 022.
    if (end != rest.data() + rest.size() && *end != '\n') return std::nullopt;
    return static_cast<mode_t>(value);
}

mode_t NewFileMode::Umask() {
    // Read from here first because the umask call can't tell the value without changing it. A file
    // that can't be opened gives no text, and so the fallback.
    std::ifstream in("/proc/self/status", std::ios::binary);
    const std::string status{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (const std::optional<mode_t> umask = UmaskIn(status)) return *umask;
    // Older kernels show no umask there. Setting it is seen by every thread,
    // but only for this instant, and no other thread creates files meanwhile.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    return umask;
}

std::optional<NewFileMode::DefaultAcl> NewFileMode::DefaultAclOf(const std::filesystem::path& directory) {
    acl_t acl = ::acl_get_file(directory.c_str(), ACL_TYPE_DEFAULT);
    if (acl == nullptr) return std::nullopt;
    DefaultAcl bits;
    bool any = false;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        any = true;
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_permset_t permissions = nullptr;
        if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permissions) != 0) continue;
        const mode_t perm = (::acl_get_perm(permissions, ACL_READ) == 1 ? 4 : 0) |
                            (::acl_get_perm(permissions, ACL_WRITE) == 1 ? 2 : 0) |
                            (::acl_get_perm(permissions, ACL_EXECUTE) == 1 ? 1 : 0);
        // Entries for named users and groups match none of these tags and add nothing to the mode.
        if (tag == ACL_USER_OBJ) bits.user = perm;
        if (tag == ACL_GROUP_OBJ) bits.group = perm;
        if (tag == ACL_OTHER) bits.other = perm;
        if (tag == ACL_MASK) bits.mask = perm;
    }
    ::acl_free(acl);
    // A folder without a default ACL reads as an empty one.
    if (!any) return std::nullopt;
    return bits;
}
