#include "storage/filelock.h"

#include "storage/descriptor.h"

#include <cerrno>
#include <thread>

#include <sys/file.h>

int LockFile(int fd, int operation, std::chrono::milliseconds wait) {
    // Polled rather than blocking, so the wait has an end: a program that
    // hangs holding the lock must not freeze this one.
    constexpr std::chrono::milliseconds Poll{20};
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (RetryInterrupted([&] { return ::flock(fd, operation | LOCK_NB); }) == 0) return 0;
        if (errno != EWOULDBLOCK) return errno;
        if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
        std::this_thread::sleep_for(Poll);
    }
}
