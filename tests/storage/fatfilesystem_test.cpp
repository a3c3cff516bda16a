// Saves and loads on a FAT file system, as on a USB stick or a folder shared
// with Windows: it keeps no permissions or owners (fchmod fails with ENOSYS
// through FUSE), and no unnamed files (O_TMPFILE fails with EOPNOTSUPP). A
// FAT image is made and mounted through FUSE (fusefat); where that can't be
// done here, the tests skip and say why.

#include "storage/portfolio.h"

#include "grid/gridstore.h"
#include "tests/storage/storagetestsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class FatTest : public ScratchDirectory {
protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a FAT image through FUSE needs root here";
        if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse on this machine";
        for (const char* tool : {"mkfs.vfat", "fusefat", "fusermount"})
            if (!Succeeds(std::string("command -v ") + tool))
                GTEST_SKIP() << tool << " is not installed (dosfstools, fusefat, fuse3)";
        const std::filesystem::path image = state_ / "fat.img";
        mount_ = state_ / "fat";
        std::filesystem::create_directory(mount_);
        if (!Succeeds("mkfs.vfat -C " + image.string() + " 8192"))
            GTEST_SKIP() << "mkfs.vfat could not make a FAT image";
        if (!Succeeds("fusefat -o rw+ " + image.string() + " " + mount_.string()))
            GTEST_SKIP() << "fusefat could not mount the FAT image";
        mounted_ = true;
        data_ = mount_ / "data.pdb";
    }
    void TearDown() override {
        if (mounted_) Succeeds("fusermount -u " + mount_.string());
        ScratchDirectory::TearDown();
    }

    std::filesystem::path mount_;
    bool mounted_ = false;
};

struct FatCase {
    const char* name;
    const char* before;  // the file's bytes, or null for none
};

void PrintTo(const FatCase& c, std::ostream* out) { *out << c.name; }

const FatCase FatCases[] = {
    {"NewFile", nullptr},
    {"OverAnOldFile", "old;;;;;;;#old;;;;;;;#old;;;;;;;#"},
};

class FatSaveTest : public FatTest, public ::testing::WithParamInterface<FatCase> {};

TEST_P(FatSaveTest, SavesAndLoadsBack) {
    if (GetParam().before != nullptr) WriteBytes(data_, GetParam().before);
    GridStore grid(1);
    grid.SetRowCount(2001);
    for (int row = 1; row <= 2000; ++row) grid.SetCell(0, row, "IBM " + std::to_string(row));
    const PortfolioResult saved = SavePortfolio(grid, data_);
    ASSERT_TRUE(saved.ok) << saved.reason;
    EXPECT_TRUE(saved.durable);
    EXPECT_EQ(Entries(mount_), std::vector<std::string>{"data.pdb"});

    GridStore loaded(1);
    const PortfolioResult load = LoadPortfolio(loaded, 1, data_);
    ASSERT_TRUE(load.ok) << load.reason;
    EXPECT_EQ(load.positions, 2000);
    EXPECT_EQ(Picture(loaded), Picture(grid));
}

INSTANTIATE_TEST_SUITE_P(Cases, FatSaveTest, ::testing::ValuesIn(FatCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
