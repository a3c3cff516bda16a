#pragma once

// Shared by the storage tests: a scratch directory per test, whole-file
// reads and writes, and a comparable picture of a grid.

#include "grid/gridstore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct CellText {
    int col;
    int row;
    std::string text;
};

inline void Fill(GridStore& grid, const std::vector<CellText>& cells) {
    for (const CellText& cell : cells) grid.SetCell(cell.col, cell.row, cell.text);
}

// Every text the grid holds, hidden rows included, and its row count.
struct GridPicture {
    int rowCount = 0;
    std::vector<std::array<std::string, GridStore::ColCount>> rows;

    bool operator==(const GridPicture&) const = default;
};

inline GridPicture Picture(const GridStore& grid) {
    GridPicture picture;
    picture.rowCount = grid.RowCount();
    int last = -1;
    for (int row = 0; row < grid.StoredRows(); ++row)
        for (int col = 0; col < GridStore::ColCount; ++col)
            if (!grid.Cell(col, row).empty()) last = row;
    for (int row = 0; row <= last; ++row) {
        auto& texts = picture.rows.emplace_back();
        for (int col = 0; col < GridStore::ColCount; ++col) texts[col] = std::string(grid.Cell(col, row));
    }
    return picture;
}

inline std::string Escaped(std::string_view bytes) {
    std::string out;
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += static_cast<char>(byte);
        } else {
            static constexpr char Hex[] = "0123456789abcdef";
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
        }
    }
    return out;
}

inline void PrintTo(const GridPicture& picture, std::ostream* out) {
    *out << "RowCount " << picture.rowCount;
    for (std::size_t row = 0; row < picture.rows.size(); ++row) {
        *out << "\n  row " << row << ":";
        for (const std::string& text : picture.rows[row]) *out << " [" << Escaped(text) << "]";
    }
}

// Rows 1 to `rows` of 100-byte texts of `letter`, about ten thousand to a
// write of the save; and the bytes a save writes of them.
inline void FillRows(GridStore& grid, int rows, char letter) {
    grid.SetRowCount(rows + 1);
    for (int row = 1; row <= rows; ++row) grid.SetCell(0, row, std::string(100, letter));
}

inline std::string RowsBytes(int rows, char letter) {
    std::string bytes;
    for (int row = 0; row < rows; ++row) bytes += std::string(100, letter) + ";;;;;;;#";
    return bytes;
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
    // A new file each time: ext4 flushes a file truncated and written anew
    // on close, which made every rewrite wait for the disk.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

inline std::vector<std::string> Entries(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::filesystem::path MakeScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillbarn-storage-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
}

// A fresh directory for each test, removed afterwards, and a state folder
// of its own beside it for the journals (XDG_STATE_HOME), never the user's.
class ScratchDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeScratchDirectory();
        data_ = dir_ / "data.pdb";
        state_ = MakeScratchDirectory();
        ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
        journals_ = state_ / "quillbarn";
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto& dir : {dir_, state_}) {
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
            std::filesystem::remove_all(dir, ignored);
        }
    }

    // The journals left in the state folder.
    std::vector<std::string> Journals() const {
        std::error_code error;
        return std::filesystem::exists(journals_, error) ? Entries(journals_) : std::vector<std::string>{};
    }

    std::filesystem::path dir_;
    std::filesystem::path data_;
    std::filesystem::path state_;
    std::filesystem::path journals_;
};
