#pragma once

#include <filesystem>
#include <string>

class GridStore;

// The data file, resolved against the working directory at each load and save.
inline constexpr const char* DataFileName = "data.pdb";

// How a load or a save went. A failed load leaves the grid untouched when its
// open, seek, read or close failed; a failure while storing keeps what was
// stored before it. A failed save leaves the previous file as it was; one
// written in place says in `reason` whether its old bytes could be put back.
// Hidden temporaries that killed saves left beside the file are removed by
// either.
struct PortfolioResult {
    bool ok = true;
    std::string reason;  // why it failed, e.g. "No space left on device"
    // A load: the file does not exist, as before a first save; or it is no
    // plain file (a directory, a pipe, a device), which no save replaces.
    bool missing = false;
    bool notAFile = false;
    // A save that is ok but not durable wrote the file, but its folder could
    // not be synced (`reason` says why): it may not survive a power loss.
    bool durable = true;
    // What else went wrong, for the log; empty if nothing did.
    std::string note;
    // The file as an absolute path, and the positions a load read: its
    // records holding at least one ";".
    std::filesystem::path file;
    long long positions = 0;
    // The file was found part written by a save that was killed or lost
    // its power, and was first rolled back to the bytes it held before
    // that save (its journal's). A load that could not do so fails.
    bool rolledBack = false;
};

// The data file as the user would name it: its full path.
std::filesystem::path DataFilePath(const std::filesystem::path& file = DataFileName);

PortfolioResult LoadPortfolio(GridStore& grid, int margin, const std::filesystem::path& file = DataFileName);
PortfolioResult SavePortfolio(const GridStore& grid, const std::filesystem::path& file = DataFileName);
