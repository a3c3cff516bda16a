#pragma once

#include <filesystem>
#include <string>

class GridStore;

// The data file, resolved against the working directory at each load and save.
inline constexpr const char* DataFileName = "data.pdb";

struct LoadResult {
    // false: the load failed. After a failed open, seek, read or close the grid
    // is untouched; a failure while storing keeps what was stored before it.
    bool ok = true;
    std::string reason;  // for the developer; the window shows its own text
};

struct SaveResult {
    bool ok = true;
    std::string reason;  // why the save failed, for the user (e.g. "No space left on device")
};

LoadResult LoadPortfolio(GridStore& grid, int margin, const std::filesystem::path& file = DataFileName);
SaveResult SavePortfolio(const GridStore& grid, const std::filesystem::path& file = DataFileName);
