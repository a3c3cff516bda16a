/*
 * Keeps a file's old bytes in a side file and puts them back. Write copies them in chunks behind a
 * header and gives the result its final name last, which is what makes it live. Later, RollBack
 * uses Find to match a journal to the open file, ReadBack to check it, Restore to copy it back and
 * Remove to end it. A saver calls Restore and Remove on the object that did the Write; RollBack
 * fills a fresh one through ReadHeader. Both ways share identity_, length_, checksum_ and start_.
 */
#include "storage/journal.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr char Magic[8] = {'Q', 'B', 'J', 'R', 'N', 'L', '1', '\n'};
constexpr const char* Suffix = ".journal";
constexpr std::size_t ChunkSize = std::size_t{1} << 20;
// Bounds what ReadHeader allocates, as it must use the path length before the header's checksum
// can be tested.
constexpr std::uint32_t MaxPathLength = 1 << 16;

// The fixed part of the header, as it stands in the file; the data file's
// path follows, then the header's checksum, then the old bytes.
struct Header {
    char magic[8];
    std::uint64_t device;
    std::uint64_t inode;
    std::int64_t birthSeconds;
    std::uint32_t birthNanoseconds;
    std::uint32_t hasBirth;
    std::uint64_t length;
    // Covers the old bytes; the header has a separate sum after the path.
    std::uint32_t checksum;
    std::uint32_t pathLength;
};
// The fields add up to 56 with no padding (8 + 4 * 8 + 2 * 4 + 8 would overshoot: magic 8, five
// 8-byte numbers except length 24, two 4-byte ones 8, length 8, two more 8), so the raw struct can
// be written and summed as it is, in the machine's own byte order.
static_assert(sizeof(Header) == 56);

std::string Message(int error) { return std::generic_category().message(error); }

// A running CRC-32: passing the last result back in gives the same sum for a file read in pieces
// as for one read whole. The starting value is 0, so an empty file has the sum 0.
std::uint32_t Checksum(std::uint32_t checksum, const char* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32_z(checksum, reinterpret_cast<const Bytef*>(data), size));
}

// Sixteen digits hold any 64-bit value, so the conversion can't run out of room. There are no
// leading zeros: 255 gives "ff".
std::string Hex(std::uint64_t value) {
    char digits[16];
    return {digits, std::to_chars(digits, digits + sizeof digits, value, 16).ptr};
}

// The folder and those above it that are missing, made private to the user
// as the base directory rules ask.
int MakeFolder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    // Climbs to the nearest folder that exists, then makes the missing ones on the way back down.
    // The root is its own parent, which the second test stops at.
    if (folder.has_parent_path() && folder.parent_path() != folder)
        if (const int error = MakeFolder(folder.parent_path())) return error;
    // Another program may make the folder between the stat and this call, so finding it there is
    // success.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

std::string WrittenIn(const std::filesystem::path& folder, int error) {
    return "The file must be written in place, and its journal could not be written in " + folder.string() + ": " +
           Message(error);
}

constexpr const char* PartWritten = "An interrupted save left the file part written";

}  // namespace

std::filesystem::path Journal::Folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative or empty value is passed over in favour of HOME. Write, IsPending and RollBack
    // all take the folder from here, so a journal is looked for where the present environment
    // points.
    if (state != nullptr && state[0] == '/') return std::filesystem::path(state) / "quillbarn";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".local/state/quillbarn";
    return {};
}

bool Journal::Fail(std::string reason) {
    reason_ = std::move(reason);
    return false;
}

bool Journal::IdentityOf(int fd, Identity& identity) {
    struct statx info {};
    // Asks about the open descriptor, not the path, so a rename meanwhile can't give another
    // file's identity.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info) != 0) return false;
    identity.device = ::makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = info.stx_ino;
    // The mask tells which fields were filled in. Without a birth time both its parts are stored
    // as 0 and hasBirth keeps them from being compared.
    identity.hasBirth = (info.stx_mask & STATX_BTIME) != 0 ? 1 : 0;
    identity.birthSeconds = identity.hasBirth ? info.stx_btime.tv_sec : 0;
    identity.birthNanoseconds = identity.hasBirth ? info.stx_btime.tv_nsec : 0;
    return true;
}

bool Journal::Write(Descriptor& file, const std::filesystem::path& path) {
    const std::filesystem::path folder = Folder();
    if (folder.empty())
        return Fail(
            "The file must be written in place, and there is no folder for its journal (neither XDG_STATE_HOME nor "
            "HOME names one)");
    if (const int error = MakeFolder(folder)) return Fail(WrittenIn(folder, error));
    if (!IdentityOf(file.Get(), identity_)) return Fail(Message(errno));
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) return Fail(Message(errno));
    length_ = static_cast<std::uint64_t>(info.st_size);
    std::error_code ignored;
    // Made absolute because Find compares it with an absolute path, perhaps from a program started
    // in another folder.
    named_ = std::filesystem::absolute(path, ignored).string();
    // Device 0x801 and inode 1234 give "801-4d2.journal", so a file has one journal name and a new
    // journal takes the place of an old one.
    path_ = folder / (Hex(identity_.device) + "-" + Hex(identity_.inode) + Suffix);
    // Unnamed until it is whole, where the system allows, so that a kill
    // leaves nothing; otherwise under a name of its own, overwritten the
    // next time.
    std::filesystem::path written;
    // Name links an unnamed file through this folder; without it such a file could never be given
    // a name.
    const bool unnamed = ::access("/proc/self/fd", X_OK) == 0;
    if (unnamed) file_.Reset(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    // These errors mean that unnamed files aren't supported here. Others, such as a full disk or a
    // missing permission, are reported as they are.
    if (!unnamed || (!file_.Valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))) {
        // The name ends in ".new", so Find, which looks for the ".journal" ending, passes over a
        // half-written one. A non-empty `written` also tells `failed` and Name which way was
        // taken.
        written = path_.string() + ".new";
        file_.Reset(::open(written.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
    if (!file_.Valid()) return Fail(WrittenIn(folder, errno));
    auto failed = [&](std::string reason) {
        file_.Reset();
        if (!written.empty()) ::unlink(written.c_str());
        return Fail(std::move(reason));
    };
    Header header{};
    std::memcpy(header.magic, Magic, sizeof Magic);
    header.device = identity_.device;
    header.inode = identity_.inode;
    header.birthSeconds = identity_.birthSeconds;
    header.birthNanoseconds = identity_.birthNanoseconds;
    header.hasBirth = identity_.hasBirth;
    header.length = length_;
    header.pathLength = static_cast<std::uint32_t>(named_.size());
    // A path of 40 bytes puts the old bytes at 56 + 40 + 4 = 100. ReadHeader comes to the same
    // offset from the size of the head it reads.
    start_ = sizeof header + named_.size() + sizeof(std::uint32_t);

    buffer_.reset(new char[ChunkSize]);
    char* const buffer = buffer_.get();
    std::uint32_t checksum = Checksum(0, nullptr, 0);
    for (std::uint64_t at = 0; at < length_;) {
        const std::size_t want = length_ - at < ChunkSize ? static_cast<std::size_t>(length_ - at) : ChunkSize;
        std::size_t got = 0;
        if (const int error = file.ReadAt(buffer, want, static_cast<off_t>(at), got)) return failed(Message(error));
        // Under the lock nobody shortens it: a read that ends early did not
        // read it whole, and bytes it did not read could not be put back.
        if (got < want) return failed("The file could not be read whole");
        checksum = Checksum(checksum, buffer, got);
        if (const int error = file_.WriteAt({buffer, got}, static_cast<off_t>(start_ + at)))
            return failed(WrittenIn(folder, error));
        at += got;
    }
    // The header goes in last because it carries the sum of the bytes just copied, whose place was
    // already known from start_.
    header.checksum = checksum;
    checksum_ = checksum;
    std::string head(reinterpret_cast<const char*>(&header), sizeof header);
    head += named_;
    const std::uint32_t headSum = Checksum(Checksum(0, nullptr, 0), head.data(), head.size());
    head.append(reinterpret_cast<const char*>(&headSum), sizeof headSum);
    if (const int error = file_.WriteAt(head, 0)) return failed(WrittenIn(folder, error));
    if (const int error = file_.Sync()) return failed(WrittenIn(folder, error));
    // Live from here on: under its own name, and the name synced.
    if (const int error = Name(written)) return failed(WrittenIn(folder, error));
    if (const int error = Descriptor::SyncDirectory(folder)) {
        // The journal has its final name by now and would be live, so it is taken away by that
        // name. Fail comes after, so that the folder's error is the one reported.
        Remove();
        return Fail(WrittenIn(folder, error));
    }
    return true;
}

int Journal::Name(const std::filesystem::path& written) {
    // A rename replaces an older journal by itself; linkat below refuses an existing name, hence
    // the loop there.
    if (!written.empty()) return ::rename(written.c_str(), path_.c_str()) == 0 ? 0 : errno;
    char number[16];
    const std::string self =
        "/proc/self/fd/" + std::string(number, std::to_chars(number, number + sizeof number, file_.Get()).ptr);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        // One left by a file that had this device and inode before, and no
        // longer has: the file it names is gone.
        if (errno != EEXIST || ::unlink(path_.c_str()) != 0) return errno;
    }
    return EEXIST;
}

// Hands out pieces before the sum of the whole is known, so a caller that must not use damaged
// bytes has to run it once with a `put` that does nothing, as RollBack does.
template <typename Put>
int Journal::ReadBack(Put put) {
    // Already there after Write; a journal opened by ReadHeader gets it here.
    if (!buffer_) buffer_.reset(new char[ChunkSize]);
    char* const buffer = buffer_.get();
    std::uint32_t checksum = Checksum(0, nullptr, 0);
    for (std::uint64_t at = 0; at < length_;) {
        const std::size_t want = length_ - at < ChunkSize ? static_cast<std::size_t>(length_ - at) : ChunkSize;
        std::size_t got = 0;
        if (const int error = file_.ReadAt(buffer, want, static_cast<off_t>(start_ + at), got)) return error;
        // A journal shorter than its header says is damaged, which RollBack words differently from
        // a read error.
        if (got < want) return EBADMSG;
        checksum = Checksum(checksum, buffer, got);
        if (const int error = put(buffer, got, at)) return error;
        at += got;
    }
    return checksum == checksum_ ? 0 : EBADMSG;
}

bool Journal::Restore(Descriptor& file) {
    const int written = ReadBack([&file](const char* data, std::size_t size, std::uint64_t at) {
        return file.WriteAt({data, size}, static_cast<off_t>(at));
    });
    if (written != 0) return Fail(Message(written));
    // New contents may have made the file longer: with 3000 old bytes and 8000 new ones, the 5000
    // after the old end go here.
    if (const int error = file.Truncate(static_cast<off_t>(length_))) return Fail(Message(error));
    if (const int error = file.Sync()) return Fail(Message(error));
    // Claimed only when the file reads back as exactly the old bytes.
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) return Fail(Message(errno));
    // The loop below reads length_ bytes and would not notice extra ones after them.
    if (static_cast<std::uint64_t>(info.st_size) != length_) return Fail("The file has the wrong length");
    char* const buffer = buffer_.get();
    std::uint32_t checksum = Checksum(0, nullptr, 0);
    for (std::uint64_t at = 0; at < length_;) {
        const std::size_t want = length_ - at < ChunkSize ? static_cast<std::size_t>(length_ - at) : ChunkSize;
        std::size_t got = 0;
        if (const int error = file.ReadAt(buffer, want, static_cast<off_t>(at), got)) return Fail(Message(error));
        if (got < want) return Fail("The file could not be read whole");
        checksum = Checksum(checksum, buffer, got);
        at += got;
    }
    return checksum == checksum_ ? true : Fail("The file does not hold the old bytes");
}

bool Journal::Remove() {
    if (path_.empty()) return true;
    // On failure path_ and file_ stay as they were, so Commit's caller side can still run Restore
    // from this journal. One that is already gone counts as removed.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        return Fail("Its journal " + path_.string() + " could not be removed: " + Message(errno));
    // From here the old bytes can't be read again, so a folder sync that fails becomes a note and
    // not a failure.
    file_.Reset();
    // Not synced, the journal may come back after a power loss and roll the
    // file back to its old bytes: whole, but not the newest.
    if (const int error = Descriptor::SyncDirectory(path_.parent_path()))
        note_ = "The journal folder " + path_.parent_path().string() + " could not be synced: " + Message(error);
    path_.clear();
    return true;
}

bool Journal::ReadHeader(const std::filesystem::path& file) {
    // Set before anything can fail, so that Find can report a damaged journal by its path.
    path_ = file;
    file_.Reset(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file_.Valid()) return false;
    Header header{};
    std::size_t got = 0;
    if (file_.ReadAt(reinterpret_cast<char*>(&header), sizeof header, 0, got) != 0 || got != sizeof header ||
        std::memcmp(header.magic, Magic, sizeof Magic) != 0 || header.pathLength > MaxPathLength)
        return false;
    // The fixed part is read again along with the path and the sum, so that one buffer holds all
    // that the sum covers.
    std::string head(sizeof header + header.pathLength + sizeof(std::uint32_t), '\0');
    if (file_.ReadAt(head.data(), head.size(), 0, got) != 0 || got != head.size()) return false;
    std::uint32_t headSum = 0;
    std::memcpy(&headSum, head.data() + head.size() - sizeof headSum, sizeof headSum);
    if (Checksum(Checksum(0, nullptr, 0), head.data(), head.size() - sizeof headSum) != headSum) return false;
    // Members are filled in after the sum has matched; a false return leaves the identity and
    // lengths of an earlier candidate, which Find must not use.
    identity_ = {header.device, header.inode, header.birthSeconds, header.birthNanoseconds, header.hasBirth};
    named_.assign(head.data() + sizeof header, header.pathLength);
    length_ = header.length;
    checksum_ = header.checksum;
    start_ = head.size();
    return true;
}

// Goes through the whole folder instead of opening the expected name, since a journal may carry
// another device number than the file has now.
bool Journal::Find(const std::filesystem::path& folder, const Identity& identity, const std::filesystem::path& path,
                   Journal& journal) {
    const std::string own = Hex(identity.device) + "-" + Hex(identity.inode) + Suffix;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.ends_with(Suffix)) continue;
        if (!journal.ReadHeader(entry->path())) {
            // Damaged where it names this file: found, and the roll-back says
            // it can't be used.
            if (name != own) continue;
            // No bytes to read gives the sum 0, which can't equal the inverted value stored here,
            // so ReadBack answers EBADMSG without touching the file.
            journal.length_ = 0;
            journal.start_ = 0;
            journal.checksum_ = ~Checksum(0, nullptr, 0);
            return true;
        }
        const Identity& named = journal.identity_;
        const bool births = named.hasBirth != 0 && identity.hasBirth != 0;
        // The inode must agree, with either the device or the path: a disk that comes back under a
        // new device number is still matched by its path. Where both birth times are known they
        // must agree too, which rules out a new file that was given a deleted one's inode.
        if (named.inode == identity.inode && (named.device == identity.device || journal.named_ == path.string()) &&
            (!births ||
             (named.birthSeconds == identity.birthSeconds && named.birthNanoseconds == identity.birthNanoseconds)))
            return true;
    }
    // The last journal read belongs to some other file; with its path kept, a Remove would delete
    // it.
    journal.file_.Reset();
    journal.path_.clear();
    return false;
}

bool Journal::IsPending(int file, const std::filesystem::path& path) {
    const std::filesystem::path folder = Folder();
    Identity identity;
    if (folder.empty() || !IdentityOf(file, identity)) return false;
    std::error_code ignored;
    Journal journal;
    return Find(folder, identity, std::filesystem::absolute(path, ignored), journal);
}

Journal::Found Journal::RollBack(Descriptor& file, bool writable, const std::filesystem::path& path,
                                 std::string& reason) {
    const std::filesystem::path folder = Folder();
    Identity identity;
    if (folder.empty() || !IdentityOf(file.Get(), identity)) return Found::None;
    std::error_code ignored;
    Journal journal;
    if (!Find(folder, identity, std::filesystem::absolute(path, ignored), journal)) return Found::None;
    // Checked whole before a byte of it goes back.
    const int check = journal.ReadBack([](const char*, std::size_t, std::uint64_t) { return 0; });
    if (check != 0) {
        reason = std::string(PartWritten) + ", and its journal " + journal.path_.string() +
                 (check == EBADMSG ? " is damaged" : " could not be read: " + Message(check));
        return Found::Failed;
    }
    // Tested after the search, so a file without a journal can still be opened for reading alone.
    // The journal stays for a later try.
    if (!writable) {
        reason =
            std::string(PartWritten) + ", and it can't be opened for reading and writing to put its old bytes back";
        return Found::Failed;
    }
    if (!journal.Restore(file)) {
        reason = std::string(PartWritten) + ", and its old bytes could not be put back: " + journal.reason_;
        return Found::Failed;
    }
    // Whole again; a journal that stays only rolls it back to the same bytes.
    journal.Remove();
    return Found::RolledBack;
}
