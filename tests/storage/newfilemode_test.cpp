// The permissions a save gives a new data file: what open() with 0666 would
// give it, from the umask or, where the folder has one, its default ACL.

#include "storage/newfilemode.h"

#include "tests/storage/storagetestsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Acl = NewFileMode::DefaultAcl;

struct RuleCase {
    const char* name;
    mode_t umask;
    std::optional<Acl> acl;
    mode_t mode;
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

const RuleCase RuleCases[] = {
    {"UsualUmask", 022, std::nullopt, 0644},
    {"PrivateUmask", 077, std::nullopt, 0600},
    {"GroupUmask", 002, std::nullopt, 0664},
    {"NoUmask", 0, std::nullopt, 0666},
    // The ACL's bits stand in for the umask's, as far as 0666 allows.
    {"AclOverPrivateUmask", 077, Acl{6, 4, 4, std::nullopt}, 0644},
    {"AclWithExecute", 022, Acl{7, 7, 5, std::nullopt}, 0664},
    // The mask stands for the group.
    {"AclMask", 022, Acl{6, 6, 0, 4}, 0640},
    {"AclMaskWider", 077, Acl{6, 0, 0, 6}, 0660},
    {"AclNothing", 0, Acl{0, 0, 0, std::nullopt}, 0},
};

class NewFileModeRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(NewFileModeRuleTest, GivesWhatOpenWould) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(NewFileMode::Rule(0666, c.umask, c.acl), c.mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewFileModeRuleTest, ::testing::ValuesIn(RuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
    const char* name;
    const char* status;
    std::optional<mode_t> umask;
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

const StatusCase StatusCases[] = {
    {"AmongOthers", "Name:\tquillbarn\nUmask:\t0022\nState:\tR (running)\n", 022},
    {"First", "Umask:\t0077\nName:\tx\n", 077},
    {"Last", "Name:\tx\nUmask:\t0027", 027},
    {"Zero", "Umask:\t0000\n", 0},
    // Kernels before 4.7 don't show it.
    {"Missing", "Name:\tx\nState:\tR (running)\n", std::nullopt},
    {"NotOctal", "Umask:\t0089\n", std::nullopt},
    {"Empty", "Umask:\t\n", std::nullopt},
    {"TooLarge", "Umask:\t01777\n", std::nullopt},
    {"OnlyAsPartOfAName", "XUmask:\t0022\n", std::nullopt},
};

class UmaskInTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(UmaskInTest, ReadsTheUmaskLine) { EXPECT_EQ(NewFileMode::UmaskIn(GetParam().status), GetParam().umask); }

INSTANTIATE_TEST_SUITE_P(Cases, UmaskInTest, ::testing::ValuesIn(StatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NewFileModeTest, ReadsTheProcesssUmask) {
    for (const mode_t umask : {022, 077, 0, 027}) {
        const mode_t previous = ::umask(umask);
        EXPECT_EQ(NewFileMode::Umask(), umask);
        EXPECT_EQ(::umask(previous), umask);
    }
}

// The rule against the kernel: a file created with 0666 in a folder, with
// and without a default ACL, gets what NewFileMode says it gets.
struct FolderCase {
    const char* name;
    const char* defaultAcl;  // for setfacl -d -m, or null for none
    mode_t umask;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

const FolderCase FolderCases[] = {
    {"NoAcl", nullptr, 027},
    {"Acl", "u::rw,g::r,o::r", 077},
    {"AclWithMask", "u::rw,g::r,o::-,u:1234:rw,m::rw", 022},
};

class NewFileModeFolderTest : public ScratchDirectory, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(NewFileModeFolderTest, MatchesTheKernel) {
    const FolderCase& c = GetParam();
    if (c.defaultAcl != nullptr &&
        std::system(("setfacl -d -m " + std::string(c.defaultAcl) + " " + dir_.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no ACLs here";
    const mode_t previous = ::umask(c.umask);
    const mode_t predicted = NewFileMode::In(dir_);
    const int fd = ::open(data_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ::umask(previous);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);
    ::close(fd);
    EXPECT_EQ(predicted, info.st_mode & 07777);
    EXPECT_EQ(NewFileMode::DefaultAclOf(dir_).has_value(), c.defaultAcl != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewFileModeFolderTest, ::testing::ValuesIn(FolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
