// Saves whose file calls fail, one fault at a time, as a full disk, a quota,
// a signal or a failing device makes them fail, and saves that race each
// other. Whatever happens, the file holds either its old bytes or the whole
// new ones, the outcome reported says which, and no temporary file is left.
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

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

// Rows of 100-byte texts: three write chunks and more.
void FillRows(GridStore& grid, int rows, char letter) {
    grid.SetRowCount(rows + 1);
    for (int row = 1; row <= rows; ++row) grid.SetCell(0, row, std::string(100, letter));
}

std::string RowsBytes(int rows, char letter) {
    std::string bytes;
    for (int row = 0; row < rows; ++row) bytes += std::string(100, letter) + ";;;;;;;#";
    return bytes;
}

// "saved", "not durable: <reason>" or "failed: <reason>", and " | <note>"
// when there is one.
std::string Outcome(const PortfolioResult& result) {
    std::string outcome =
        result.ok ? (result.durable ? "saved" : "not durable: " + result.reason) : "failed: " + result.reason;
    if (!result.note.empty()) outcome += " | " + result.note;
    return outcome;
}

std::string SaveWithFaults(const GridStore& grid, const std::filesystem::path& file, const std::string& rules) {
    return InChildProcess([&] {
        quillbarn_faults_arm(file.parent_path().c_str(), rules.c_str());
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
    // A file that may only be written can't be read first: no way back.
    {"InPlaceWriteOnlyFails", true, Huge, Large, "open:1:EACCES,write:2:EIO",
     "failed: Input/output error; the previous contents could not be restored", Left::Mixed},
    // The way back fails too: said so, not hidden.
    {"InPlaceRestoreFails", true, Huge, Large, "write:2:EIO,write:3:EIO",
     "failed: Input/output error; the previous contents could not be restored", Left::Mixed},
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

}  // namespace

int main(int argc, char** argv) {
    if (!PreloadFaultShim(argv, FAULT_SHIM)) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
