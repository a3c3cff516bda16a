#pragma once

#include <filesystem>
#include <string>

class GridStore;

// The data file, resolved against the working directory at each load and save.
inline constexpr const char* DataFileName = "data.pdb";

// How a load or a save went. A failed load leaves the grid untouched when its
// open, seek, read or close failed; a failure while storing keeps what was
// stored before it. A failed save leaves the previous file as it was, but for
// one written in place, which holds what got written.
struct PortfolioResult {
    bool ok = true;
    std::string reason;  // why it failed, e.g. "No space left on device"
    // The file as an absolute path, whether it was there at all (a load that
    // failed only because it was missing, which a save will create), and the
    // positions a load read: its records holding at least one ";".
    std::filesystem::path file;
    bool missing = false;
    long long positions = 0;
};

PortfolioResult LoadPortfolio(GridStore& grid, int margin, const std::filesystem::path& file = DataFileName);
PortfolioResult SavePortfolio(const GridStore& grid, const std::filesystem::path& file = DataFileName);
