#pragma once

#include <chrono>

// The advisory lock that keeps two programs from writing data.pdb at once,
// and a reader from seeing half a save. Savers take it exclusively, loaders
// shared.
inline constexpr std::chrono::milliseconds DefaultLockWait{5000};

// The reason given when another program held the lock for the whole wait.
inline constexpr const char* FileInUse = "The file is in use by another program";

// Takes flock()'s `operation` (LOCK_SH or LOCK_EX) on `fd`, waiting up to
// `wait` for another holder to let go: 0, or the errno of the failure,
// EWOULDBLOCK when the wait ran out.
int LockFile(int fd, int operation, std::chrono::milliseconds wait);
