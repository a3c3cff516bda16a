// Saves whose file calls fail, one fault at a time, as a full disk, a quota,
// a signal or a failing device makes them fail, and saves that race each
// other. Whatever happens, the file holds either its old bytes or the whole
// new ones, the outcome reported says which, and no temporary file is left.
// Also: what a save keeps of the file (its other names, its attributes), the
// journal of a write in place where it can't be written, the temporaries
// killed saves left, and loads whose reads end early.
//
// The faults come from a shim preloaded into this program (tests/faultshim),
// armed in a child process for each save.

#include "storage/portfolio.h"
#include "storage/replacementfile.h"
#include "storage/wholefile.h"

#include "grid/gridstore.h"
#include "tests/childprocess.h"
#include "tests/faultshim/faultshim.h"
#include "tests/storage/storagetestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

// "saved", "not durable: <reason>" or "failed: <reason>", and " | <note>"
// when there is one.
std::string Outcome(const PortfolioResult& result) {
    std::string outcome =
        result.ok ? (result.durable ? "saved" : "not durable: " + result.reason) : "failed: " + result.reason;
    if (!result.note.empty()) outcome += " | " + result.note;
    return outcome;
}

// Armed on the file's folder, or on `folder`.
std::string SaveWithFaults(const GridStore& grid, const std::filesystem::path& file, const std::string& rules,
                           const std::filesystem::path& folder = {}) {
    return InChildProcess([&] {
        quillbarn_faults_arm((folder.empty() ? file.parent_path() : folder).c_str(), rules.c_str());
        return Outcome(SavePortfolio(grid, file));
    });
}

// Makes the folder refuse new files, so the save writes in place.
const std::string InPlace = "create:*:EACCES";

enum class Left { New, Old, Mixed };

struct FaultCase {
    const char* name;
    bool inPlace;
    // The old file's and the new contents' rows: more new rows than old make
    // the file grow, fewer make it shrink.
    int oldRows;
    int newRows;
    const char* rules;
    const char* outcome;
    Left left;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

constexpr int Small = 1000;   // 100 KB
constexpr int Large = 25000;  // 2.7 MB
constexpr int Huge = 40000;   // 4.3 MB

// clang-format off
const FaultCase FaultCases[] = {
    // A new file beside the old one, renamed over it.
    {"CreateFails", false, Small, Large, "create:1:EIO", "failed: Input/output error", Left::Old},
    {"NoUnnamedFiles", false, Small, Large, "create:1:EOPNOTSUPP", "saved", Left::New},
    {"DiskFullOnReserve", false, Small, Large, "fallocate:1:ENOSPC", "failed: No space left on device", Left::Old},
    {"NoReserve", false, Small, Large, "fallocate:1:EOPNOTSUPP", "saved", Left::New},
    {"DiskFullOnFirstWrite", false, Small, Large, "write:1:ENOSPC", "failed: No space left on device", Left::Old},
    {"QuotaOnSecondWrite", false, Small, Large, "write:2:EDQUOT", "failed: Disk quota exceeded", Left::Old},
    {"WriteFails", false, Small, Large, "write:3:EIO", "failed: Input/output error", Left::Old},
    {"WriteInterrupted", false, Small, Large, "write:1:EINTR", "saved", Left::New},
    {"ShortWrite", false, Small, Large, "write:1:short", "saved", Left::New},
    {"EveryWriteShort", false, Small, Large, "write:*:short", "saved", Left::New},
    {"TargetOpenFails", false, Small, Large, "open:1:EIO", "failed: Input/output error", Left::Old},
    // Only written, then: the lock needs no more.
    {"TargetWriteOnly", false, Small, Large, "open:1:EACCES", "saved", Left::New},
    {"LockFails", false, Small, Large, "flock:1:EIO", "failed: Input/output error", Left::Old},
    {"StatOfTargetFails", false, Small, Large, "fstat:1:EIO", "failed: Input/output error", Left::Old},
    {"StatOfNewFileFails", false, Small, Large, "fstat:2:EIO", "failed: Input/output error", Left::Old},
    {"PermissionsFail", false, Small, Large, "fchmod:1:EIO", "failed: Input/output error", Left::Old},
    {"SyncFails", false, Small, Large, "fsync:1:EIO", "failed: Input/output error", Left::Old},
    {"SyncInterrupted", false, Small, Large, "fsync:1:EINTR", "failed: Interrupted system call", Left::Old},
    {"NamingFails", false, Small, Large, "linkat:1:EIO", "failed: Input/output error", Left::Old},
    {"CloseFails", false, Small, Large, "close:1:EIO", "failed: Input/output error", Left::Old},
    {"CloseInterrupted", false, Small, Large, "close:1:EINTR", "saved", Left::New},
    {"RenameFails", false, Small, Large, "rename:1:EIO", "failed: Input/output error", Left::Old},
    {"RenameRefused", false, Small, Large, "rename:1:EACCES", "failed: Permission denied", Left::Old},
    // The first open is the target's, the second the look for temporaries
    // that killed saves left.
    {"FolderUnopenable", false, Small, Large, "open:3:EACCES", "not durable: Permission denied", Left::New},
    {"FolderSyncFails", false, Small, Large, "fsync:2:EIO", "not durable: Input/output error", Left::New},
    {"TemporaryNotRemoved", false, Small, Large, "create:1:EOPNOTSUPP,write:1:EIO,unlink:1:EIO",
     "failed: Input/output error | Can't remove the temporary file", Left::Old},

    // In place: the folder takes no new files.
    {"InPlace", true, Small, Large, "", "saved", Left::New},
    {"InPlaceShrinking", true, Huge, Large, "", "saved", Left::New},
    {"InPlaceOldBytesUnreadable", true, Small, Large, "read:1:EIO", "failed: Input/output error", Left::Old},
    {"InPlaceDiskFullOnReserve", true, Small, Large, "fallocate:1:ENOSPC", "failed: No space left on device",
     Left::Old},
    {"InPlaceNoReserve", true, Small, Large, "fallocate:1:EOPNOTSUPP", "saved", Left::New},
    {"InPlaceNoRoomWithoutReserve", true, Small, Large, "fallocate:1:EOPNOTSUPP,ftruncate:1:EDQUOT",
     "failed: Disk quota exceeded", Left::Old},
    {"InPlaceDiskFullOnFirstWrite", true, Small, Large, "write:1:ENOSPC", "failed: No space left on device; the previous contents were restored", Left::Old},
    {"InPlaceSecondWriteFails", true, Huge, Large, "write:2:EIO", "failed: Input/output error; the previous contents were restored", Left::Old},
    {"InPlaceWriteInterrupted", true, Small, Large, "write:1:EINTR", "saved", Left::New},
    {"InPlaceEveryWriteShort", true, Small, Large, "write:*:short", "saved", Left::New},
    {"InPlaceCutFails", true, Huge, Large, "ftruncate:1:EIO", "failed: Input/output error; the previous contents were restored", Left::Old},
    {"InPlaceCutInterrupted", true, Huge, Large, "ftruncate:1:EINTR", "saved", Left::New},
    {"InPlaceSyncFails", true, Huge, Large, "fsync:1:EIO", "failed: Input/output error; the previous contents were restored", Left::Old},
    {"InPlaceSyncInterrupted", true, Small, Large, "fsync:1:EINTR", "failed: Interrupted system call; the previous contents were restored", Left::Old},
    {"InPlaceCloseFails", true, Small, Large, "close:1:EIO", "saved | Closing", Left::New},
    // Old bytes that could not be read whole can't be kept: nothing is
    // written.
    {"InPlaceOldBytesReadShort", true, Huge, Large, "read:2:zero", "failed: The file could not be read whole",
     Left::Old},
    // A file that may only be written can't be read first: no journal, as
    // none can keep its bytes, and no way back.
    {"InPlaceWriteOnly", true, Small, Large, "open:1:EACCES", "saved", Left::New},
    {"InPlaceWriteOnlyFails", true, Huge, Large, "open:1:EACCES,write:2:EIO",
     "failed: Input/output error; the previous contents could not be restored, as the file may only be written",
     Left::Mixed},
    // The way back fails too: said so, not hidden.
    {"InPlaceRestoreFails", true, Huge, Large, "write:2:EIO,write:3:EIO",
     "failed: Input/output error; the previous contents could not be restored now: its journal", Left::Mixed},
    // The bytes written back don't read back as the old ones: no restore is
    // claimed, though they went back.
    {"InPlaceRestoreNotReadBack", true, Huge, Large, "write:2:EIO,read:6:zero",
     "failed: Input/output error; the previous contents could not be restored now: its journal", Left::Old},
};
// clang-format on

class SaveFaultTest : public ScratchDirectory, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SaveFaultTest, ReportsWhatTheFileHolds) {
    const FaultCase& c = GetParam();
    const std::string before = RowsBytes(c.oldRows, 'o');
    WriteBytes(data_, before);
    ::chmod(data_.c_str(), 0640);
    struct stat old {};
    ASSERT_EQ(::stat(data_.c_str(), &old), 0);
    GridStore grid(1);
    FillRows(grid, c.newRows, 'n');

    std::string rules = c.rules;
    if (c.inPlace) rules = rules.empty() ? InPlace : InPlace + "," + rules;
    const std::string outcome = SaveWithFaults(grid, data_, rules);

    // A note names the temporary file: only its start is compared.
    const std::string expected = c.outcome;
    EXPECT_EQ(outcome.substr(0, expected.size()), expected) << outcome;

    const std::string after = ReadBytes(data_);
    switch (c.left) {
        case Left::New:
            EXPECT_TRUE(after == RowsBytes(c.newRows, 'n')) << after.size();
            break;
        case Left::Old:
            EXPECT_TRUE(after == before) << after.size();
            break;
        case Left::Mixed:
            EXPECT_TRUE(after != before && after != RowsBytes(c.newRows, 'n'));
            break;
    }
    // Where it could not be put back now, its journal puts it back at the
    // next load; a file that may only be written has no journal.
    const bool journalKept = outcome.find("its journal") != std::string::npos;
    EXPECT_EQ(Journals().size(), journalKept ? 1u : 0u);
    if (journalKept) {
        GridStore loaded(1);
        const PortfolioResult load = LoadPortfolio(loaded, 1, data_);
        EXPECT_TRUE(load.ok && load.rolledBack) << load.reason;
        EXPECT_TRUE(ReadBytes(data_) == before);
        EXPECT_EQ(Journals(), std::vector<std::string>{});
    }
    if (std::string(c.rules).find("unlink") == std::string::npos) {
        EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
    }
    struct stat now {};
    ASSERT_EQ(::stat(data_.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, old.st_mode);
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_ino == old.st_ino, c.inPlace || c.left != Left::New);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFaultTest, ::testing::ValuesIn(FaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The old owner can only be given by root; a refusal is the one reason to
// write in place instead.
struct OwnerCase {
    const char* name;
    const char* rules;
    const char* outcome;
    bool inPlace;
};

void PrintTo(const OwnerCase& c, std::ostream* out) { *out << c.name; }

const OwnerCase OwnerCases[] = {
    {"Given", "", "saved", false},
    {"Refused", "fchown:1:EPERM", "saved", true},
    {"Fails", "fchown:1:EIO", "failed: Input/output error", false},
};

class SaveOwnerTest : public ScratchDirectory, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(SaveOwnerTest, KeepsTheOwnerOrWritesInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const OwnerCase& c = GetParam();
    const std::string before = RowsBytes(Small, 'o');
    WriteBytes(data_, before);
    ASSERT_EQ(::chown(data_.c_str(), Nobody, Nobody), 0);
    struct stat old {};
    ASSERT_EQ(::stat(data_.c_str(), &old), 0);
    GridStore grid(1);
    FillRows(grid, Small, 'n');
    EXPECT_EQ(SaveWithFaults(grid, data_, c.rules), c.outcome);
    struct stat now {};
    ASSERT_EQ(::stat(data_.c_str(), &now), 0);
    EXPECT_EQ(now.st_uid, Nobody);
    EXPECT_EQ(now.st_gid, Nobody);
    EXPECT_EQ(ReadBytes(data_) == before, c.outcome != std::string("saved"));
    EXPECT_EQ(now.st_ino == old.st_ino, c.inPlace || c.outcome != std::string("saved"));
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveOwnerTest, ::testing::ValuesIn(OwnerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- two programs saving at once

struct RaceCase {
    const char* name;
    const char* rules;
};

void PrintTo(const RaceCase& c, std::ostream* out) { *out << c.name; }

const RaceCase RaceCases[] = {{"Replacing", ""}, {"InPlace", "create:*:EACCES"}};

class SaveRaceTest : public ScratchDirectory, public ::testing::WithParamInterface<RaceCase> {};

// Two savers let go at the same moment, rounds on end: the file is always one
// of the two complete files, never a mix, and both say they saved.
TEST_P(SaveRaceTest, FileIsAlwaysOneOfTheTwo) {
    constexpr int Rounds = 150;
    GridStore longer(1);
    GridStore shorter(1);
    FillRows(longer, 15000, 'a');
    FillRows(shorter, 9000, 'b');
    const std::string a = RowsBytes(15000, 'a');
    const std::string b = RowsBytes(9000, 'b');
    WriteBytes(data_, RowsBytes(20000, 'o'));
    for (int round = 0; round < Rounds; ++round) {
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::string outcomes[2];
        pid_t savers[2];
        int answers[2];
        for (int i = 0; i < 2; ++i) {
            int answer[2];
            ASSERT_EQ(::pipe(answer), 0);
            savers[i] = ::fork();
            if (savers[i] == 0) {
                ::close(start[1]);
                ::close(answer[0]);
                quillbarn_faults_arm(dir_.c_str(), GetParam().rules);
                char go;
                (void)!::read(start[0], &go, 1);
                const std::string outcome = Outcome(SavePortfolio(i == 0 ? longer : shorter, data_));
                (void)!::write(answer[1], outcome.data(), outcome.size());
                ::_exit(0);
            }
            ::close(answer[1]);
            answers[i] = answer[0];
        }
        ::close(start[0]);
        ::close(start[1]);  // both go
        for (int i = 0; i < 2; ++i) {
            char buffer[256];
            ssize_t got;
            while ((got = ::read(answers[i], buffer, sizeof buffer)) > 0) outcomes[i].append(buffer, got);
            ::close(answers[i]);
            ::waitpid(savers[i], nullptr, 0);
        }
        ASSERT_EQ(outcomes[0], "saved") << "round " << round;
        ASSERT_EQ(outcomes[1], "saved") << "round " << round;
        const std::string now = ReadBytes(data_);
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
        ASSERT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveRaceTest, ::testing::ValuesIn(RaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the lock

// Holds data.pdb's lock the way another saver would.
class HeldLock {
public:
    HeldLock(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

TEST_F(ScratchDirectory, SaveGivesUpOnAFileInUse) {
    WriteBytes(data_, "old#");
    const HeldLock held(data_);
    GridStore grid(2);
    ReplacementFile replacement(data_, std::chrono::milliseconds(100));
    EXPECT_FALSE(replacement.Open(8));
    EXPECT_EQ(replacement.Reason(), FileInUse);
    EXPECT_EQ(ReadBytes(data_), "old#");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

TEST_F(ScratchDirectory, LoadGivesUpOnAFileBeingSaved) {
    WriteBytes(data_, "old#");
    const HeldLock held(data_);
    WholeFile contents;
    EXPECT_FALSE(contents.Read(data_, std::chrono::milliseconds(100)));
    EXPECT_EQ(contents.Reason(), FileInUse);
}

// The lock is let go while the saver waits: it goes on and saves.
TEST_F(ScratchDirectory, SaveWaitsForAnotherSaver) {
    WriteBytes(data_, "old#");
    GridStore grid(2);
    grid.SetCell(0, 1, "new");
    const int held = ::open(data_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const pid_t saver = ::fork();
    if (saver == 0) {
        // The lock belongs to the open file, which the child shares.
        ::close(held);
        ::_exit(Outcome(SavePortfolio(grid, data_)) == "saved" ? 0 : 1);
    }
    ::usleep(200000);
    EXPECT_EQ(ReadBytes(data_), "old#");
    ::close(held);
    int status = 0;
    ::waitpid(saver, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadBytes(data_), "new;;;;;;;#");
}

// --- the temporary file

// While the new bytes are written, no other user can read them: where the
// system offers unnamed files there is not even a name to open.
TEST_F(ScratchDirectory, TemporaryIsPrivateUntilCommitted) {
    WriteBytes(data_, "old#");
    ::chmod(data_.c_str(), 0644);
    const std::string seen = InChildProcess([&] {
        quillbarn_faults_arm(dir_.c_str(), "");
        ReplacementFile replacement(data_);
        if (!replacement.Open(4) || !replacement.Write("new#")) return std::string("failed");
        const std::vector<std::string> entries = Entries(dir_);
        return std::to_string(entries.size()) + (replacement.Commit() ? " committed" : " failed");
    });
    EXPECT_EQ(seen, "1 committed");
    EXPECT_EQ(ReadBytes(data_), "new#");
    EXPECT_EQ(std::filesystem::status(data_).permissions(), std::filesystem::perms(0644));
}

TEST_F(ScratchDirectory, NamedTemporaryIsPrivateUntilCommitted) {
    WriteBytes(data_, "old#");
    ::chmod(data_.c_str(), 0644);
    const std::string seen = InChildProcess([&] {
        quillbarn_faults_arm(dir_.c_str(), "create:1:EOPNOTSUPP");
        ReplacementFile replacement(data_);
        if (!replacement.Open(4) || !replacement.Write("new#")) return std::string("failed");
        std::string modes;
        for (const std::string& name : Entries(dir_)) {
            struct stat info {};
            ::stat((dir_ / name).c_str(), &info);
            modes += name == "data.pdb" ? "target " : "temporary ";
            modes += std::to_string(info.st_mode & 0777) + " ";
        }
        return modes + (replacement.Commit() ? "committed" : "failed");
    });
    EXPECT_EQ(seen, "temporary " + std::to_string(0600) + " target " + std::to_string(0644) + " committed");
    EXPECT_EQ(ReadBytes(data_), "new#");
    EXPECT_EQ(std::filesystem::status(data_).permissions(), std::filesystem::perms(0644));
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

// A new file gets what open() with 0666 would give it: the umask's
// permissions, or those of the folder's default ACL in their stead.
TEST_F(ScratchDirectory, NewFileFollowsTheFoldersDefaultAcl) {
    // user::rw-, group::r--, other::r--: the kernel's form of the ACL.
    const unsigned char acl[] = {2, 0, 0,    0,    1,    0,    6,    0, 0xff, 0xff, 0xff, 0xff, 4,    0,
                                 4, 0, 0xff, 0xff, 0xff, 0xff, 0x20, 0, 4,    0,    0xff, 0xff, 0xff, 0xff};
    if (::setxattr(dir_.c_str(), "system.posix_acl_default", acl, sizeof acl, 0) != 0) GTEST_SKIP() << "no ACLs here";
    const mode_t previous = ::umask(077);
    GridStore grid(2);
    const PortfolioResult result = SavePortfolio(grid, data_);
    ::umask(previous);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(std::filesystem::status(data_).permissions(), std::filesystem::perms(0644));
}

// The bytes are synced before the close: the save counts, and the note for
// the log says what failed after what.
TEST_F(ScratchDirectory, InPlaceCloseFailingIsNoted) {
    WriteBytes(data_, RowsBytes(Small, 'o'));
    GridStore grid(1);
    FillRows(grid, Small, 'n');
    EXPECT_EQ(SaveWithFaults(grid, data_, InPlace + ",close:1:EIO"),
              "saved | Closing " + data_.string() + " failed after its new contents were synced: Input/output error");
}

// --- file systems that keep no permissions or owners (FAT): setting them
// fails, and the save goes on.

class ModeLessTest : public ScratchDirectory, public ::testing::WithParamInterface<const char*> {};

TEST_P(ModeLessTest, SavesAllTheSame) {
    WriteBytes(data_, RowsBytes(Small, 'o'));
    GridStore grid(1);
    FillRows(grid, Small, 'n');
    EXPECT_EQ(SaveWithFaults(grid, data_, std::string("fchmod:1:") + GetParam()), "saved");
    EXPECT_TRUE(ReadBytes(data_) == RowsBytes(Small, 'n'));
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

INSTANTIATE_TEST_SUITE_P(Errors, ModeLessTest, ::testing::Values("ENOSYS", "EPERM", "EOPNOTSUPP"),
                         [](const auto& info) { return std::string(info.param); });

// --- the journal of a write in place, where it can't be written: nothing
// is written in place, and the reason says why.

struct JournalCase {
    const char* name;
    // The state folder, as XDG_STATE_HOME names it, or null for none; the
    // faults are armed on it.
    enum { Scratch, Unset, AFile } state;
    const char* rules;
    const char* outcome;  // after "failed: The file must be written in place, and "
};

void PrintTo(const JournalCase& c, std::ostream* out) { *out << c.name; }

const JournalCase JournalCases[] = {
    {"NoRoom", JournalCase::Scratch, "write:1:ENOSPC", "its journal could not be written in "},
    {"QuotaOnHeader", JournalCase::Scratch, "write:4:EDQUOT", "its journal could not be written in "},
    {"NotSynced", JournalCase::Scratch, "fsync:1:EIO", "its journal could not be written in "},
    {"FolderNotSynced", JournalCase::Scratch, "fsync:2:EIO", "its journal could not be written in "},
    {"NotCreated", JournalCase::Scratch, "create:1:EACCES", "its journal could not be written in "},
    {"NoStateFolder", JournalCase::Unset, "",
     "there is no folder for its journal (neither XDG_STATE_HOME nor HOME names one)"},
    {"StateFolderIsAFile", JournalCase::AFile, "", "its journal could not be written in "},
};

class JournalUnavailableTest : public ScratchDirectory, public ::testing::WithParamInterface<JournalCase> {};

TEST_P(JournalUnavailableTest, NothingIsWrittenInPlace) {
    const JournalCase& c = GetParam();
    const std::string before = RowsBytes(Huge, 'o');
    WriteBytes(data_, before);
    // A second name: written in place.
    std::filesystem::create_hard_link(data_, dir_ / "other.pdb");
    GridStore grid(1);
    FillRows(grid, Large, 'n');
    if (c.state == JournalCase::AFile) WriteBytes(state_ / "file", "");
    const std::string outcome = InChildProcess([&] {
        if (c.state == JournalCase::Unset) {
            ::unsetenv("XDG_STATE_HOME");
            ::unsetenv("HOME");
        }
        if (c.state == JournalCase::AFile) ::setenv("XDG_STATE_HOME", (state_ / "file").c_str(), 1);
        quillbarn_faults_arm(state_.c_str(), c.rules);
        return Outcome(SavePortfolio(grid, data_));
    });
    const std::string expected = std::string("failed: The file must be written in place, and ") + c.outcome;
    EXPECT_EQ(outcome.substr(0, expected.size()), expected) << outcome;
    EXPECT_TRUE(ReadBytes(data_) == before);
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"data.pdb", "other.pdb"}));
    // Not even a part of a journal is left.
    EXPECT_EQ(Journals(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalUnavailableTest, ::testing::ValuesIn(JournalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- what a save keeps: every name of the file, its extended attributes
// (its ACL among them), its permissions.

// Every extended attribute of the file, by name.
std::map<std::string, std::string> Attributes(const std::filesystem::path& file) {
    std::map<std::string, std::string> attributes;
    char names[4096];
    const ssize_t size = ::listxattr(file.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t length = ::getxattr(file.c_str(), names + at, value, sizeof value);
        attributes[names + at] = length < 0 ? "<unreadable>" : std::string(value, static_cast<std::size_t>(length));
    }
    return attributes;
}

struct KeptCase {
    const char* name;
    bool linked;
    const char* rules;
    bool inPlace;
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

const KeptCase KeptCases[] = {
    {"AttributesCopied", false, "", false},
    // An attribute the new file can't be given: the old one is written.
    {"AttributeRefused", false, "fsetxattr:1:EOPNOTSUPP", true},
    {"SecondName", true, "", true},
};

class SaveKeepsTest : public ScratchDirectory, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(SaveKeepsTest, FileStaysAsItWasButForItsBytes) {
    const KeptCase& c = GetParam();
    WriteBytes(data_, RowsBytes(Small, 'o'));
    ::chmod(data_.c_str(), 0640);
    if (::setxattr(data_.c_str(), "user.note", "kept", 4, 0) != 0) GTEST_SKIP() << "no extended attributes here";
    // Another user may write it: the group bits become the ACL's mask.
    ASSERT_EQ(std::system(("setfacl -m u:1234:rw " + data_.string()).c_str()), 0);
    if (c.linked) std::filesystem::create_hard_link(data_, dir_ / "other.pdb");
    struct stat old {};
    ASSERT_EQ(::stat(data_.c_str(), &old), 0);
    const auto attributes = Attributes(data_);
    ASSERT_EQ(attributes.count("system.posix_acl_access"), 1u);
    GridStore grid(1);
    FillRows(grid, Large, 'n');

    EXPECT_EQ(SaveWithFaults(grid, data_, c.rules), "saved");
    const std::string after = RowsBytes(Large, 'n');
    EXPECT_TRUE(ReadBytes(data_) == after);
    if (c.linked) {
        EXPECT_TRUE(ReadBytes(dir_ / "other.pdb") == after);
    }
    struct stat now {};
    ASSERT_EQ(::stat(data_.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino == old.st_ino, c.inPlace);
    EXPECT_EQ(now.st_nlink, old.st_nlink);
    EXPECT_EQ(now.st_mode, old.st_mode);
    EXPECT_EQ(now.st_gid, old.st_gid);
    EXPECT_EQ(Attributes(data_), attributes);
    EXPECT_EQ(Journals(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeepsTest, ::testing::ValuesIn(KeptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A default ACL of the folder gives a new file an access ACL; the old file
// had none, and the new one gets none either.
TEST_F(ScratchDirectory, ReplacementGetsNoAclTheOldFileLacked) {
    WriteBytes(data_, RowsBytes(Small, 'o'));
    ::chmod(data_.c_str(), 0640);
    if (std::system(("setfacl -d -m u:1234:rwx " + dir_.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no ACLs here";
    const auto attributes = Attributes(data_);
    GridStore grid(1);
    FillRows(grid, Small, 'n');
    ASSERT_TRUE(SavePortfolio(grid, data_).ok);
    EXPECT_EQ(Attributes(data_), attributes);
    EXPECT_EQ(std::filesystem::status(data_).permissions(), std::filesystem::perms(0640));
}

// --- temporaries that killed saves left

class LeftoverTest : public ScratchDirectory, public ::testing::WithParamInterface<bool> {};

// Those nobody holds locked go, by a load as by a save; one a saver at work
// holds locked stays, and so does every other file.
TEST_P(LeftoverTest, AbandonedTemporariesAreRemoved) {
    const bool save = GetParam();
    WriteBytes(data_, "old;;;;;;;#");
    const std::vector<std::string> others = {".data.pdb.bak", ".data.pdb.00000000000ab~", ".other.pdb.00000000000ab",
                                             "data.pdb.00000000000ab"};
    for (const std::string& name : others) WriteBytes(dir_ / name, "x");
    WriteBytes(dir_ / ".data.pdb.00000000000ab", "abandoned");
    WriteBytes(dir_ / ".data.pdb.zzzzzzzzzzzzz", "abandoned");
    WriteBytes(dir_ / ".data.pdb.0123456789xyz", "at work");
    const int held = ::open((dir_ / ".data.pdb.0123456789xyz").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    GridStore grid(2);
    EXPECT_TRUE((save ? SavePortfolio(grid, data_) : LoadPortfolio(grid, 1, data_)).ok);
    ::close(held);
    std::vector<std::string> expected = others;
    expected.push_back(".data.pdb.0123456789xyz");
    expected.push_back("data.pdb");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(dir_), expected);
}

INSTANTIATE_TEST_SUITE_P(By, LeftoverTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Save" : "Load"); });

// --- loads whose reads end early

struct ReadCase {
    const char* name;
    const char* rules;
    const char* outcome;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

const ReadCase ReadCases[] = {
    // The size stays: under the lock nobody shortened it.
    {"EndsBeforeTheSize", "read:1:zero", "The file could not be read whole"},
    {"EndsPartWay", "read:1:short,read:2:zero", "The file could not be read whole"},
    {"ShortReads", "read:*:short", "read 40000"},
    {"Interrupted", "read:1:EINTR", "read 40000"},
};

class LoadReadTest : public ScratchDirectory, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(LoadReadTest, LoadsTheWholeFileOrNothing) {
    WriteBytes(data_, RowsBytes(Huge, 'o'));
    const std::string outcome = InChildProcess([&] {
        quillbarn_faults_arm(dir_.c_str(), GetParam().rules);
        GridStore grid(1);
        const PortfolioResult result = LoadPortfolio(grid, 1, data_);
        return result.ok ? "read " + std::to_string(result.positions) : result.reason;
    });
    EXPECT_EQ(outcome, GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadReadTest, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
    if (!PreloadFaultShim(argv, FAULT_SHIM)) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
