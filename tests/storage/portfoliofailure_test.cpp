// Loads and saves that fail: the grid or the previous file stays as it was,
// and no temporary file is left behind.

#include "storage/portfolio.h"

#include "grid/gridstore.h"
#include "tests/childprocess.h"
#include "tests/storage/storagetestsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

// How a save in a child process is held back: `unprivileged` saves as nobody
// when the test runs as root, as permission bits bind only an unprivileged
// user; `smallDisk` stops the writes at 64 KiB with the file size limit, a
// disk that fills up part-way.
struct SaveLimits {
    bool unprivileged = false;
    bool smallDisk = false;
};

// "saved", or why the save failed.
std::string SaveInChild(const GridStore& grid, const std::filesystem::path& file, SaveLimits limits) {
    return InChildProcess([&] {
        // The saver's own state folder, for the journal of a write in place.
        const char* state = std::getenv("XDG_STATE_HOME");
        if (limits.unprivileged && ::geteuid() == 0 &&
            (::chown(state, Nobody, Nobody) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            return std::string("setuid failed");
        if (limits.smallDisk) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64 << 10, 64 << 10};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
        }
        const PortfolioResult result = SavePortfolio(grid, file);
        return result.ok ? std::string("saved") : result.reason;
    });
}

GridStore& SomePositions(GridStore& grid) {
    grid.SetRowCount(4);
    Fill(grid, {{0, 1, "IBM"}, {1, 1, "100"}, {0, 2, "SAP"}, {7, 3, "x"}});
    return grid;
}

// Several megabytes: far beyond the small disk.
GridStore& ManyPositions(GridStore& grid) {
    grid.SetRowCount(50001);
    for (int row = 1; row <= 50000; ++row) grid.SetCell(0, row, std::string(100, 'p'));
    return grid;
}

const std::string Previous = "previous;contents;;;;;;#";
const std::string SomePositionsBytes = "IBM;100;;;;;;#SAP;;;;;;;#;;;;;;;x#";

// --- loading

struct LoadFailureCase {
    const char* name;
    // Makes the data file; returns a descriptor to hold open during the
    // load, or -1.
    std::function<int(const std::filesystem::path&)> make;
    // Missing, as before a first save, or no plain file, rather than a
    // file that could not be read.
    bool missing = false;
    bool notAFile = true;
};

void PrintTo(const LoadFailureCase& c, std::ostream* out) { *out << c.name; }

int NoDescriptor(bool made) {
    EXPECT_TRUE(made);
    return -1;
}

const LoadFailureCase LoadFailureCases[] = {
    {"Missing", [](const std::filesystem::path&) { return -1; }, true, false},
    {"Directory",
     [](const std::filesystem::path& file) { return NoDescriptor(std::filesystem::create_directory(file)); }},
    {"DanglingLink",
     [](const std::filesystem::path& file) {
         std::filesystem::create_symlink("nowhere", file);
         return -1;
     },
     true, false},
    // Opening a pipe for reading waits for a writer: the load must not.
    {"PipeWithoutWriter",
     [](const std::filesystem::path& file) { return NoDescriptor(::mkfifo(file.c_str(), 0600) == 0); }},
    {"PipeWithWriter",
     [](const std::filesystem::path& file) {
         EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
         const int writer = ::open(file.c_str(), O_RDWR);
         EXPECT_EQ(::write(writer, "A;B#", 4), 4);
         return writer;
     }},
    // Reads as an empty file, and as an endless one.
    {"NullDevice",
     [](const std::filesystem::path& file) {
         std::filesystem::create_symlink("/dev/null", file);
         return -1;
     }},
    {"ZeroDevice",
     [](const std::filesystem::path& file) {
         std::filesystem::create_symlink("/dev/zero", file);
         return -1;
     }},
    {"Socket",
     [](const std::filesystem::path& file) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         file.string().copy(address.sun_path, sizeof address.sun_path - 1);
         EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         return fd;
     }},
};

class LoadFailureTest : public ScratchDirectory, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LoadFailureTest, LeavesGridUntouched) {
    const int held = GetParam().make(data_);
    GridStore grid;
    SomePositions(grid);
    const GridPicture before = Picture(grid);
    const PortfolioResult result = LoadPortfolio(grid, 1, data_);
    if (held >= 0) ::close(held);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(result.missing, GetParam().missing);
    EXPECT_EQ(result.notAFile, GetParam().notAFile);
    EXPECT_EQ(Picture(grid), before);
    // Only a file that isn't there is one a save will create.
    EXPECT_EQ(result.file, std::filesystem::absolute(data_));
    EXPECT_EQ(result.positions, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadFailureTest, ::testing::ValuesIn(LoadFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A few hundred megabytes, nearly all of them one unterminated text.
TEST_F(ScratchDirectory, LoadsFileOfHundredsOfMegabytes) {
    WriteBytes(data_, "A;B#");
    std::filesystem::resize_file(data_, std::uintmax_t{300} << 20);
    GridStore grid;
    const PortfolioResult result = LoadPortfolio(grid, 1, data_);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(0, 1), "A");
    EXPECT_EQ(grid.Cell(7, 1), "B");
    EXPECT_EQ(grid.StoredRows(), 2);
}

// --- saving

TEST_F(ScratchDirectory, SaveWithoutDirectoryLeavesNothing) {
    GridStore grid;
    const PortfolioResult result = SavePortfolio(grid, dir_ / "missing" / "data.pdb");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "No such file or directory");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{});
}

TEST_F(ScratchDirectory, SaveOverDirectoryLeavesItAlone) {
    std::filesystem::create_directory(data_);
    WriteBytes(data_ / "inside", Previous);
    GridStore grid;
    const PortfolioResult result = SavePortfolio(SomePositions(grid), data_);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "Is a directory");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
    EXPECT_EQ(ReadBytes(data_ / "inside"), Previous);
}

// Saves by a user other than root, who is bound by the permission bits and
// can give a file to nobody else. A file made by the test belongs to root.
struct SaveAsUserCase {
    const char* name;
    std::filesystem::perms directory;
    std::filesystem::perms file;
    bool fileOwnedBySaver;
    const char* answer;
    enum { Kept, InPlace, Replaced } outcome;
};

void PrintTo(const SaveAsUserCase& c, std::ostream* out) { *out << c.name; }

const SaveAsUserCase SaveAsUserCases[] = {
    // No new file can go beside it, but the file itself may be written.
    {"FolderRefusesNewFiles", std::filesystem::perms(0555), std::filesystem::perms(0666), true, "saved",
     SaveAsUserCase::InPlace},
    // A new file would be the saver's, not the owner's.
    {"SharedFileOfAnotherOwner", std::filesystem::perms(0777), std::filesystem::perms(0666), false, "saved",
     SaveAsUserCase::InPlace},
    {"OwnFile", std::filesystem::perms(0777), std::filesystem::perms(0644), true, "saved", SaveAsUserCase::Replaced},
    {"FileReadOnly", std::filesystem::perms(0777), std::filesystem::perms(0444), true, "Permission denied",
     SaveAsUserCase::Kept},
    {"FileAndFolderReadOnly", std::filesystem::perms(0555), std::filesystem::perms(0444), true, "Permission denied",
     SaveAsUserCase::Kept},
};

class SaveAsUserTest : public ScratchDirectory, public ::testing::WithParamInterface<SaveAsUserCase> {};

TEST_P(SaveAsUserTest, SavesOrKeepsPreviousFile) {
    const SaveAsUserCase& c = GetParam();
    const bool root = ::geteuid() == 0;
    if (!c.fileOwnedBySaver && !root) {
        GTEST_SKIP() << "only root can make a file that belongs to another user";
    }
    // Longer than the new contents, so an in-place write must cut it.
    const std::string previous = Previous + Previous + Previous;
    WriteBytes(data_, previous);
    if (c.fileOwnedBySaver && root) {
        ASSERT_EQ(::chown(data_.c_str(), Nobody, Nobody), 0);
    }
    std::filesystem::permissions(data_, c.file);
    struct stat before {};
    ASSERT_EQ(::stat(data_.c_str(), &before), 0);
    std::filesystem::permissions(dir_, c.directory);

    GridStore grid;
    const std::string answer = SaveInChild(SomePositions(grid), data_, {.unprivileged = true});
    std::filesystem::permissions(dir_, std::filesystem::perms(0700));

    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
    struct stat after {};
    ASSERT_EQ(::stat(data_.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (c.outcome == SaveAsUserCase::Kept) {
        EXPECT_EQ(ReadBytes(data_), previous);
    } else {
        EXPECT_EQ(ReadBytes(data_), SomePositionsBytes);
        EXPECT_EQ(after.st_ino == before.st_ino, c.outcome == SaveAsUserCase::InPlace);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveAsUserTest, ::testing::ValuesIn(SaveAsUserCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In place, a disk too small for the new contents is found before any old
// byte is overwritten.
TEST_F(ScratchDirectory, SaveInPlaceTooLargeKeepsPreviousFile) {
    WriteBytes(data_, Previous);
    std::filesystem::permissions(data_, std::filesystem::perms(0666));
    std::filesystem::permissions(dir_, std::filesystem::perms(0555));
    GridStore grid(1);
    const std::string answer = SaveInChild(ManyPositions(grid), data_, {.unprivileged = true, .smallDisk = true});
    std::filesystem::permissions(dir_, std::filesystem::perms(0700));
    EXPECT_EQ(answer, "File too large");
    EXPECT_EQ(ReadBytes(data_), Previous);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

// Nothing but a regular file is written: a pipe would hold the save up for
// ever, and a device or socket is no place for positions.
TEST_F(ScratchDirectory, SaveRefusesWhatIsNotARegularFile) {
    ASSERT_EQ(::mkfifo(data_.c_str(), 0666), 0);
    GridStore grid;
    const PortfolioResult result = SavePortfolio(SomePositions(grid), data_);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "Not a regular file");
    struct stat info {};
    ASSERT_EQ(::lstat(data_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

// The disk fills up part-way: the file size limit stops the writes after the
// first 64 KiB of a grid of several megabytes.
TEST_F(ScratchDirectory, SaveFailingPartWayKeepsPreviousFile) {
    WriteBytes(data_, Previous);
    GridStore grid(1);
    const std::string answer = SaveInChild(ManyPositions(grid), data_, {.smallDisk = true});
    EXPECT_EQ(answer, "File too large");
    EXPECT_EQ(ReadBytes(data_), Previous);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

// The same limit with a grid that fits: the save goes through, so the
// failure above is the limit's and not the child's.
TEST_F(ScratchDirectory, SaveWithinFileSizeLimitSucceeds) {
    WriteBytes(data_, Previous);
    GridStore grid;
    const std::string answer = SaveInChild(SomePositions(grid), data_, {.smallDisk = true});
    EXPECT_EQ(answer, "saved");
    EXPECT_EQ(ReadBytes(data_), SomePositionsBytes);
}

}  // namespace
