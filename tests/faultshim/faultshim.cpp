// Preloaded into a test program to make the file calls on one folder fail on
// demand: a disk that fills up, a sync that reports an I/O error, a write cut
// short. Inert until the program calls quillbarn_faults_arm:
//
//   quillbarn_faults_arm("/tmp/scratch", "write:2:ENOSPC,create:*:EACCES");
//
// Each rule is call:nth:error. The call is one of the names below ("create"
// is an open that creates, O_CREAT or O_TMPFILE; "open" any other), nth
// counts that call on the folder's files from 1, or is * for every one, and
// the error is an errno name, "short" for a read or write of half the bytes,
// "zero" for one that moves none, or "kill" for a SIGKILL right after the
// call was made, as a crash or a power loss would stop the program there.
// Only paths under the folder (relative ones while the working directory is)
// and descriptors opened on them are counted; quillbarn_faults_count tells
// how often a call was.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/xattr.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Call {
    Open,
    Create,
    Read,
    Write,
    Fsync,
    Ftruncate,
    Fallocate,
    Rename,
    Linkat,
    Close,
    Fchown,
    Fchmod,
    Fstat,
    Flock,
    Unlink,
    Fsetxattr,
    CallCount
};

constexpr const char* CallNames[CallCount] = {"open",      "create", "read",   "write",    "fsync",  "ftruncate",
                                              "fallocate", "rename", "linkat", "close",    "fchown", "fchmod",
                                              "fstat",     "flock",  "unlink", "fsetxattr"};

// Not errors: a transfer of half the bytes or of none, and a kill after the
// call.
constexpr int ShortWrite = -1;
constexpr int ZeroLength = -2;
constexpr int KillAfter = -3;

struct Rule {
    Call call;
    int nth;  // 0: every call
    int error;
};

struct {
    bool armed = false;
    char folder[4096] = {};
    std::size_t folderLength = 0;
    Rule rules[32] = {};
    int ruleCount = 0;
    int counts[CallCount] = {};
    bool watched[65536] = {};
} state;

int ErrorNamed(const char* name, std::size_t length) {
    static constexpr struct {
        const char* name;
        int error;
    } Names[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC},    {"EDQUOT", EDQUOT},         {"EACCES", EACCES},
                 {"EPERM", EPERM},   {"EINTR", EINTR},      {"EOPNOTSUPP", EOPNOTSUPP}, {"EROFS", EROFS},
                 {"ENOSYS", ENOSYS}, {"short", ShortWrite}, {"zero", ZeroLength},       {"kill", KillAfter}};
    for (const auto& entry : Names)
        if (std::strlen(entry.name) == length && std::strncmp(entry.name, name, length) == 0) return entry.error;
    std::fprintf(stderr, "faultshim: unknown error %.*s\n", static_cast<int>(length), name);
    std::abort();
}

bool UnderFolder(const char* path) {
    return std::strncmp(path, state.folder, state.folderLength) == 0 &&
           (path[state.folderLength] == '\0' || path[state.folderLength] == '/');
}

// A relative path is under the folder when the working directory is.
bool Under(const char* path) {
    if (!state.armed || path == nullptr) return false;
    if (path[0] == '/') return UnderFolder(path);
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) != nullptr && UnderFolder(cwd);
}

bool Watched(int fd) { return state.armed && fd >= 0 && fd < 65536 && state.watched[fd]; }

// The error to fail this call with, 0 for none, ShortWrite for half a write.
int Fault(Call call) {
    const int count = ++state.counts[call];
    for (int i = 0; i < state.ruleCount; ++i) {
        const Rule& rule = state.rules[i];
        if (rule.call == call && (rule.nth == 0 || rule.nth == count)) return rule.error;
    }
    return 0;
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int Failed(int error) {
    errno = error;
    return -1;
}

// Makes the call, unless a rule fails it, and is killed after it where a
// rule says so.
template <typename Real>
auto Counted(Call call, bool watched, Real real) -> decltype(real()) {
    const int fault = watched ? Fault(call) : 0;
    if (fault > 0) return Failed(fault);
    const auto result = real();
    if (fault == KillAfter) ::kill(::getpid(), SIGKILL);
    return result;
}

bool Creates(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// Every open goes through openat, counted on the way.
int OpenWatched(int dirfd, const char* path, int flags, va_list args) {
    const mode_t mode = Creates(flags) ? va_arg(args, mode_t) : 0;
    static auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    const int fd = Counted(Creates(flags) ? Create : Open, Under(path), [&] { return next(dirfd, path, flags, mode); });
    if (fd >= 0 && fd < 65536) state.watched[fd] = Under(path);
    return fd;
}

// A read or write of `count` bytes on `fd` by `real(count)`, failed, cut
// short or followed by a kill as a rule says.
template <typename Real>
ssize_t Transfer(Call call, int fd, size_t count, Real real) {
    const int fault = Watched(fd) ? Fault(call) : 0;
    if (fault > 0) return Failed(fault);
    if (fault == ZeroLength) return 0;
    if (fault == ShortWrite && count > 1) count /= 2;
    const ssize_t result = real(count);
    if (fault == KillAfter) ::kill(::getpid(), SIGKILL);
    return result;
}

}  // namespace

extern "C" {

void quillbarn_faults_arm(const char* folder, const char* rules) {
    std::snprintf(state.folder, sizeof state.folder, "%s", folder);
    state.folderLength = std::strlen(state.folder);
    state.ruleCount = 0;
    for (const char* p = rules; *p != '\0';) {
        const char* end = std::strchr(p, ',');
        if (end == nullptr) end = p + std::strlen(p);
        const char* first = std::strchr(p, ':');
        const char* second = first ? std::strchr(first + 1, ':') : nullptr;
        if (second == nullptr || second > end) {
            std::fprintf(stderr, "faultshim: bad rule %s\n", p);
            std::abort();
        }
        Rule& rule = state.rules[state.ruleCount++];
        rule.call = CallCount;
        for (int call = 0; call < CallCount; ++call)
            if (std::strlen(CallNames[call]) == static_cast<std::size_t>(first - p) &&
                std::strncmp(CallNames[call], p, static_cast<std::size_t>(first - p)) == 0)
                rule.call = static_cast<Call>(call);
        if (rule.call == CallCount) {
            std::fprintf(stderr, "faultshim: unknown call in %s\n", p);
            std::abort();
        }
        rule.nth = first[1] == '*' ? 0 : std::atoi(first + 1);
        rule.error = ErrorNamed(second + 1, static_cast<std::size_t>(end - second - 1));
        p = *end == ',' ? end + 1 : end;
    }
    std::memset(state.counts, 0, sizeof state.counts);
    state.armed = true;
}

int quillbarn_faults_count(const char* call) {
    for (int i = 0; i < CallCount; ++i)
        if (std::strcmp(CallNames[i], call) == 0) return state.counts[i];
    return -1;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = OpenWatched(AT_FDCWD, path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = OpenWatched(AT_FDCWD, path, flags, args);
    va_end(args);
    return fd;
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = OpenWatched(dirfd, path, flags, args);
    va_end(args);
    return fd;
}

ssize_t read(int fd, void* buffer, size_t count) {
    static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    return Transfer(Read, fd, count, [&](size_t n) { return next(fd, buffer, n); });
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return Transfer(Read, fd, count, [&](size_t n) { return next(fd, buffer, n, offset); });
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) { return pread(fd, buffer, count, offset); }

ssize_t write(int fd, const void* buffer, size_t count) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    return Transfer(Write, fd, count, [&](size_t n) { return next(fd, buffer, n); });
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return Transfer(Write, fd, count, [&](size_t n) { return next(fd, buffer, n, offset); });
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) { return pwrite(fd, buffer, count, offset); }

int fsync(int fd) {
    static auto next = Next<int (*)(int)>("fsync");
    return Counted(Fsync, Watched(fd), [&] { return next(fd); });
}

int ftruncate(int fd, off_t length) {
    static auto next = Next<int (*)(int, off_t)>("ftruncate");
    return Counted(Ftruncate, Watched(fd), [&] { return next(fd, length); });
}

int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

int fallocate(int fd, int mode, off_t offset, off_t length) {
    static auto next = Next<int (*)(int, int, off_t, off_t)>("fallocate");
    return Counted(Fallocate, Watched(fd), [&] { return next(fd, mode, offset, length); });
}

int fallocate64(int fd, int mode, off_t offset, off_t length) { return fallocate(fd, mode, offset, length); }

int rename(const char* from, const char* to) {
    static auto next = Next<int (*)(const char*, const char*)>("rename");
    return Counted(Rename, Under(to), [&] { return next(from, to); });
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    static auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return Counted(Linkat, Under(to), [&] { return next(fromDir, from, toDir, to, flags); });
}

int unlink(const char* path) {
    static auto next = Next<int (*)(const char*)>("unlink");
    return Counted(Unlink, Under(path), [&] { return next(path); });
}

int close(int fd) {
    static auto next = Next<int (*)(int)>("close");
    if (Watched(fd)) {
        state.watched[fd] = false;
        // Closed all the same, as Linux does whatever close() reports.
        const int fault = Fault(Close);
        const int result = next(fd);
        if (fault == KillAfter) ::kill(::getpid(), SIGKILL);
        return fault > 0 ? Failed(fault) : result;
    }
    if (fd >= 0 && fd < 65536) state.watched[fd] = false;
    return next(fd);
}

int fchown(int fd, uid_t owner, gid_t group) {
    static auto next = Next<int (*)(int, uid_t, gid_t)>("fchown");
    return Counted(Fchown, Watched(fd), [&] { return next(fd, owner, group); });
}

int fchmod(int fd, mode_t mode) {
    static auto next = Next<int (*)(int, mode_t)>("fchmod");
    return Counted(Fchmod, Watched(fd), [&] { return next(fd, mode); });
}

int fstat(int fd, struct stat* info) {
    static auto next = Next<int (*)(int, struct stat*)>("fstat");
    return Counted(Fstat, Watched(fd), [&] { return next(fd, info); });
}

int fstat64(int fd, struct stat64* info) {
    static auto next = Next<int (*)(int, struct stat64*)>("fstat64");
    return Counted(Fstat, Watched(fd), [&] { return next(fd, info); });
}

int flock(int fd, int operation) {
    static auto next = Next<int (*)(int, int)>("flock");
    return Counted(Flock, Watched(fd), [&] { return next(fd, operation); });
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    static auto next = Next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    return Counted(Fsetxattr, Watched(fd), [&] { return next(fd, name, value, size, flags); });
}

}  // extern "C"
