// Loads and saves that fail: the grid or the previous file stays as it was,
// and no temporary file is left behind.

#include "storage/portfolio.h"

#include "grid/gridstore.h"
#include "tests/storage/storagetestsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

// Runs `body` in a child process, for limits and identities the test
// process must not take on itself, and returns what it returned.
std::string InChild(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string answer = body();
        (void)!::write(channel[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child did not finish";
    return answer;
}

// Permission bits bind only an unprivileged user, so a root test run saves
// as nobody.
std::string SaveAsUnprivileged(const GridStore& grid, const std::filesystem::path& file) {
    return InChild([&] {
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) return std::string("setuid failed");
        const SaveResult result = SavePortfolio(grid, file);
        return result.ok ? std::string("saved") : result.reason;
    });
}

GridStore& SomePositions(GridStore& grid) {
    grid.SetRowCount(4);
    Fill(grid, {{0, 1, "IBM"}, {1, 1, "100"}, {0, 2, "SAP"}, {7, 3, "x"}});
    return grid;
}

const std::string Previous = "previous;contents;;;;;;#";

// --- loading

struct LoadFailureCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
};

void PrintTo(const LoadFailureCase& c, std::ostream* out) { *out << c.name; }

const LoadFailureCase LoadFailureCases[] = {
    {"Missing", [](const std::filesystem::path&) {}},
    {"Directory", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }},
    {"DanglingLink", [](const std::filesystem::path& file) { std::filesystem::create_symlink("nowhere", file); }},
};

class LoadFailureTest : public ScratchDirectory, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LoadFailureTest, LeavesGridUntouched) {
    GetParam().make(data_);
    GridStore grid;
    SomePositions(grid);
    const GridPicture before = Picture(grid);
    const LoadResult result = LoadPortfolio(grid, 1, data_);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(Picture(grid), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadFailureTest, ::testing::ValuesIn(LoadFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A pipe opens (a writer is there) but cannot be sized.
TEST_F(ScratchDirectory, LoadOfUnseekableFileLeavesGridUntouched) {
    ASSERT_EQ(::mkfifo(data_.c_str(), 0600), 0);
    const int writer = ::open(data_.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "A;B#", 4), 4);
    GridStore grid;
    SomePositions(grid);
    const GridPicture before = Picture(grid);
    const LoadResult result = LoadPortfolio(grid, 1, data_);
    ::close(writer);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "Illegal seek");
    EXPECT_EQ(Picture(grid), before);
}

// A few hundred megabytes, nearly all of them one unterminated text.
TEST_F(ScratchDirectory, LoadsFileOfHundredsOfMegabytes) {
    WriteBytes(data_, "A;B#");
    std::filesystem::resize_file(data_, std::uintmax_t{300} << 20);
    GridStore grid;
    const LoadResult result = LoadPortfolio(grid, 1, data_);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(0, 1), "A");
    EXPECT_EQ(grid.Cell(7, 1), "B");
    EXPECT_EQ(grid.StoredRows(), 2);
}

// --- saving

TEST_F(ScratchDirectory, SaveWithoutDirectoryLeavesNothing) {
    GridStore grid;
    const SaveResult result = SavePortfolio(grid, dir_ / "missing" / "data.pdb");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "No such file or directory");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{});
}

TEST_F(ScratchDirectory, SaveOverDirectoryLeavesItAlone) {
    std::filesystem::create_directory(data_);
    WriteBytes(data_ / "inside", Previous);
    GridStore grid;
    const SaveResult result = SavePortfolio(SomePositions(grid), data_);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "Is a directory");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
    EXPECT_EQ(ReadBytes(data_ / "inside"), Previous);
}

struct SaveFailureCase {
    const char* name;
    std::filesystem::perms directory;
    std::filesystem::perms file;
};

void PrintTo(const SaveFailureCase& c, std::ostream* out) { *out << c.name; }

const SaveFailureCase SaveFailureCases[] = {
    {"DirectoryNotWritable", std::filesystem::perms(0555), std::filesystem::perms(0666)},
    {"FileReadOnly", std::filesystem::perms(0777), std::filesystem::perms(0444)},
};

class SaveFailureTest : public ScratchDirectory, public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(SaveFailureTest, KeepsPreviousFile) {
    WriteBytes(data_, Previous);
    std::filesystem::permissions(data_, GetParam().file);
    std::filesystem::permissions(dir_, GetParam().directory);
    GridStore grid;
    const std::string answer = SaveAsUnprivileged(SomePositions(grid), data_);
    std::filesystem::permissions(dir_, std::filesystem::perms(0700));
    EXPECT_EQ(answer, "Permission denied");
    EXPECT_EQ(ReadBytes(data_), Previous);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFailureTest, ::testing::ValuesIn(SaveFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The disk fills up part-way: the file size limit stops the writes after the
// first 64 KiB of a grid of several megabytes.
TEST_F(ScratchDirectory, SaveFailingPartWayKeepsPreviousFile) {
    WriteBytes(data_, Previous);
    GridStore grid(1);
    grid.SetRowCount(50001);
    for (int row = 1; row <= 50000; ++row) grid.SetCell(0, row, std::string(100, 'p'));
    const std::string answer = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
        const SaveResult result = SavePortfolio(grid, data_);
        return result.ok ? std::string("saved") : result.reason;
    });
    EXPECT_EQ(answer, "File too large");
    EXPECT_EQ(ReadBytes(data_), Previous);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"data.pdb"});
}

// The same limit with a grid that fits: the save goes through, so the
// failure above is the limit's and not the child's.
TEST_F(ScratchDirectory, SaveWithinFileSizeLimitSucceeds) {
    WriteBytes(data_, Previous);
    GridStore grid;
    const std::string answer = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
        const SaveResult result = SavePortfolio(SomePositions(grid), data_);
        return result.ok ? std::string("saved") : result.reason;
    });
    EXPECT_EQ(answer, "saved");
    EXPECT_EQ(ReadBytes(data_), "IBM;100;;;;;;#SAP;;;;;;;#;;;;;;;x#");
}

}  // namespace
