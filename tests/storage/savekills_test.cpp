// Saves killed right after one of their file calls, as a crash or a power
// cut stops a program anywhere: after the next load the file holds exactly
// its old bytes or exactly the new ones, every time, for every call a save
// makes, both ways a save goes (a new file renamed over the old one, and a
// write in place under its journal), with the file growing and shrinking.
// A killed save leaves at most one hidden temporary, and the next load
// removes it.
//
// The kills come from the fault shim (tests/faultshim), armed in a child
// process on a folder that holds both the data file's folder and the state
// folder with the journals.

#include "storage/journal.h"
#include "storage/portfolio.h"

#include "grid/gridstore.h"
#include "tests/childprocess.h"
#include "tests/faultshim/faultshim.h"
#include "tests/storage/storagetestsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr int Fewer = 15000;  // 1.6 MB
constexpr int More = 25000;   // 2.7 MB

enum class Way { Replacing, ReplacingThroughNamedFile, InPlace };

struct KillCase {
    const char* name;
    Way way;
    int oldRows;
    int newRows;
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

const KillCase KillCases[] = {
    {"ReplacingGrowing", Way::Replacing, Fewer, More},
    {"ReplacingShrinking", Way::Replacing, More, Fewer},
    {"ReplacingThroughNamedFileGrowing", Way::ReplacingThroughNamedFile, Fewer, More},
    {"ReplacingThroughNamedFileShrinking", Way::ReplacingThroughNamedFile, More, Fewer},
    // A file with a second name is written in place.
    {"InPlaceGrowing", Way::InPlace, Fewer, More},
    {"InPlaceShrinking", Way::InPlace, More, Fewer},
};

// The calls that change something on the disk.
const char* const KilledCalls[] = {"write",  "fsync", "ftruncate", "fallocate", "fchmod",
                                   "linkat", "close", "rename",    "unlink"};

class SaveKillTest : public ::testing::TestWithParam<KillCase> {
protected:
    void SetUp() override {
        root_ = MakeScratchDirectory();
        dir_ = root_ / "data";
        data_ = dir_ / "data.pdb";
        std::filesystem::create_directory(dir_);
        ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
        journals_ = root_ / "state" / "quillbarn";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // The old file, with a second name where the save is to go in place.
    void WriteOld() {
        WriteBytes(data_, RowsBytes(GetParam().oldRows, 'o'));
        std::error_code ignored;
        std::filesystem::remove(dir_ / "other.pdb", ignored);
        if (GetParam().way == Way::InPlace) std::filesystem::create_hard_link(data_, dir_ / "other.pdb");
    }

    std::string Rules(const std::string& kill) const {
        std::string rules = GetParam().way == Way::ReplacingThroughNamedFile ? "create:1:EOPNOTSUPP" : "";
        if (!kill.empty()) rules += (rules.empty() ? "" : ",") + kill;
        return rules;
    }

    // Saves in a child armed with `rules`: true when the child was killed.
    bool SaveKilled(const GridStore& grid, const std::string& rules, std::map<std::string, int>* counts = nullptr) {
        int channel[2];
        EXPECT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            quillbarn_faults_arm(root_.c_str(), rules.c_str());
            const bool saved = SavePortfolio(grid, data_).ok;
            std::string answer;
            for (const char* call : KilledCalls) answer += std::to_string(quillbarn_faults_count(call)) + " ";
            (void)!::write(channel[1], answer.data(), answer.size());
            ::_exit(saved ? 0 : 1);
        }
        ::close(channel[1]);
        std::string answer;
        char buffer[256];
        ssize_t got;
        while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
            answer.append(buffer, static_cast<std::size_t>(got));
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (counts != nullptr) {
            std::istringstream in(answer);
            for (const char* call : KilledCalls) in >> (*counts)[call];
        }
        if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << rules;
        return false;
    }

    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const std::string& name : Entries(dir_))
            if (name != "data.pdb" && name != "other.pdb") names.push_back(name);
        return names;
    }

    // The live journals.
    std::vector<std::string> Journals() const {
        std::vector<std::string> names;
        std::error_code error;
        if (std::filesystem::exists(journals_, error))
            for (const std::string& name : Entries(journals_))
                if (name.ends_with(".journal")) names.push_back(name);
        return names;
    }

    std::filesystem::path root_, dir_, data_, journals_;
};

TEST_P(SaveKillTest, NextLoadFindsOldOrNewBytes) {
    const KillCase& c = GetParam();
    const std::string before = RowsBytes(c.oldRows, 'o');
    const std::string after = RowsBytes(c.newRows, 'n');
    GridStore grid(1);
    FillRows(grid, c.newRows, 'n');

    WriteOld();
    std::map<std::string, int> counts;
    ASSERT_FALSE(SaveKilled(grid, Rules(""), &counts));
    ASSERT_EQ(ReadBytes(data_), after);
    if (c.way == Way::InPlace) {
        // The journal's writes are counted too.
        ASSERT_GT(counts["write"], 2 * (c.oldRows / 10000));
    }

    std::string table;
    for (const char* call : KilledCalls) {
        if (counts[call] == 0) continue;
        table.append("  ").append(call).append(":");
        for (int nth = 1; nth <= counts[call]; ++nth) {
            WriteOld();
            std::string kill = call;
            kill.append(":").append(std::to_string(nth)).append(":kill");
            const bool killed = SaveKilled(grid, Rules(kill));
            const std::vector<std::string> left = Temporaries();
            EXPECT_LE(left.size(), 1u) << kill;
            const bool journal = !Journals().empty();

            GridStore loaded(1);
            const PortfolioResult result = LoadPortfolio(loaded, 1, data_);
            ASSERT_TRUE(result.ok) << kill << ": " << result.reason;
            const std::string now = ReadBytes(data_);
            const bool old = now == before;
            EXPECT_TRUE(old || now == after) << kill << ": " << now.size() << " bytes";
            EXPECT_EQ(result.positions, old ? c.oldRows : c.newRows) << kill;
            EXPECT_EQ(result.rolledBack, journal) << kill;
            EXPECT_EQ(Temporaries(), std::vector<std::string>{}) << kill;
            EXPECT_EQ(Journals(), std::vector<std::string>{}) << kill;
            if (c.way == Way::InPlace) {
                EXPECT_EQ(ReadBytes(dir_ / "other.pdb"), now) << kill;
            }
            table.append(" ").append(std::to_string(nth)).append(killed ? "" : "(not killed)");
            table.append(old ? "=old" : "=new").append(journal ? "(rolled back)" : "");
            table.append(left.empty() ? "" : "(+1 temporary)");
        }
        table += "\n";
    }
    std::cout << c.name << ", kill after call #n → file after the next load:\n" << table;
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveKillTest, ::testing::ValuesIn(KillCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a journal after a restart

// Device numbers can change from one boot to the next (a USB stick, a
// volume manager's disks): a journal that names the file by its path and
// inode still rolls it back; one naming another path on another device is
// another file's, and stays.
class JournalAfterRestartTest : public ScratchDirectory, public ::testing::WithParamInterface<bool> {};

TEST_P(JournalAfterRestartTest, IsFoundByPathAndInode) {
    const bool samePath = GetParam();
    const std::string before = RowsBytes(Fewer, 'o');
    WriteBytes(data_, before);
    std::filesystem::create_hard_link(data_, dir_ / "other.pdb");
    GridStore grid(1);
    FillRows(grid, More, 'n');
    ASSERT_EQ(InChildProcess([&] {
                  quillbarn_faults_arm(dir_.c_str(), "write:2:kill");
                  SavePortfolio(grid, data_);
                  return std::string("not killed");
              }),
              "child did not finish");
    const std::vector<std::string> journals = Journals();
    ASSERT_EQ(journals.size(), 1u);
    const std::filesystem::path journal = journals_ / journals.front();
    std::string bytes = ReadBytes(journal);
    // The header: magic, device, inode, … , path length at 52, the path at
    // 56, then the header's CRC-32.
    bytes[8] = static_cast<char>(bytes[8] ^ 0x40);
    std::uint32_t pathLength = 0;
    std::memcpy(&pathLength, bytes.data() + 52, sizeof pathLength);
    if (!samePath) bytes[56 + pathLength - 1] = 'X';
    const auto sum = static_cast<std::uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), 56 + pathLength));
    std::memcpy(bytes.data() + 56 + pathLength, &sum, sizeof sum);
    {
        std::ofstream out(journal, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string mixed = ReadBytes(data_);
    ASSERT_NE(mixed, before);

    GridStore loaded(1);
    const PortfolioResult result = LoadPortfolio(loaded, 1, data_);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.rolledBack, samePath);
    EXPECT_TRUE(ReadBytes(data_) == (samePath ? before : mixed));
    EXPECT_EQ(Journals().size(), samePath ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Paths, JournalAfterRestartTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Same" : "Other"); });

// --- a journal that does not check out

struct DamageCase {
    const char* name;
    // Where a byte of the journal is changed, from its end; or 0 to cut its
    // last byte off.
    long fromEnd;
    bool save;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

const DamageCase DamageCases[] = {
    {"OldBytesLoad", 1, false}, {"OldBytesSave", 1, true},
    {"CutShortLoad", 0, false}, {"CutShortSave", 0, true},  // the header: its checksum no longer fits
    {"HeaderLoad", -10, false},
};

class JournalDamageTest : public ScratchDirectory, public ::testing::WithParamInterface<DamageCase> {};

// Never used to roll back: the load or save fails and says why, and the file
// and the journal stay as they are, for the user to look at.
TEST_P(JournalDamageTest, IsNotUsed) {
    const DamageCase& c = GetParam();
    WriteBytes(data_, RowsBytes(Fewer, 'o'));
    std::filesystem::create_hard_link(data_, dir_ / "other.pdb");
    GridStore grid(1);
    FillRows(grid, More, 'n');
    const std::string killed = InChildProcess([&] {
        quillbarn_faults_arm(dir_.c_str(), "write:2:kill");
        SavePortfolio(grid, data_);
        return std::string("not killed");
    });
    ASSERT_EQ(killed, "child did not finish");
    const std::vector<std::string> journals = Journals();
    ASSERT_EQ(journals.size(), 1u);
    const std::filesystem::path journal = journals_ / journals.front();
    std::string bytes = ReadBytes(journal);
    if (c.fromEnd == 0) {
        bytes.pop_back();
    } else {
        const std::size_t at =
            c.fromEnd > 0 ? bytes.size() - static_cast<std::size_t>(c.fromEnd) : static_cast<std::size_t>(-c.fromEnd);
        bytes[at] = static_cast<char>(bytes[at] ^ 1);
    }
    {
        std::ofstream out(journal, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string mixed = ReadBytes(data_);

    GridStore other(1);
    const PortfolioResult result = c.save ? SavePortfolio(grid, data_) : LoadPortfolio(other, 1, data_);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.rolledBack);
    const std::string expected =
        "An interrupted save left the file part written, and its journal " + journal.string() + " is damaged";
    EXPECT_EQ(result.reason, expected);
    EXPECT_TRUE(ReadBytes(data_) == mixed);
    EXPECT_TRUE(ReadBytes(journal) == bytes);
    EXPECT_EQ(Picture(other), Picture(GridStore(1)));
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalDamageTest, ::testing::ValuesIn(DamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
    if (!PreloadFaultShim(argv, FAULT_SHIM)) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
