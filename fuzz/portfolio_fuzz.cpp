// Data file bytes -> load into a fresh grid -> save -> load into another fresh
// grid, with both row margins.
//
// The first load is checked against a plain byte-by-byte model of the reading
// rules, the save against the record layout written out from the grid's
// visible rows. A load never leaves ";", "#" or a line feed inside a cell, so
// the saved bytes must bring back exactly the visible rows: with margin 1 the
// same RowCount and, saved again, the same bytes; with margin 2 one more, empty
// spare row and one more empty record. Some inputs also go through the data
// file itself, LoadPortfolio and SavePortfolio.

#include "fuzzcheck.h"

#include "grid/gridstore.h"
#include "storage/portfolio.h"
#include "storage/recordformat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using fuzzcheck::Escaped;

// Where the data files go: $QUILLBARN_FUZZ_SCRATCH (scripts/fuzz makes one on
// a memory file system and removes it), else a new directory under /tmp.
const fs::path& ScratchDirectory() {
    static const fs::path directory = [] {
        if (const char* given = std::getenv("QUILLBARN_FUZZ_SCRATCH")) {
            fs::create_directories(given);
            return fs::path(given);
        }
        std::string pattern = (fs::temp_directory_path() / "quillbarn-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fuzzcheck::Fail("no scratch directory for the data files");
        return fs::path(pattern);
    }();
    return directory;
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good(), "writing the input file " + file.string());
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    FUZZ_CHECK(in.good(), "reading back " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Row = std::array<std::string, GridStore::ColCount>;

// The reading rules, byte by byte, over a grid that starts with `rowCount`
// rows and no texts.
struct ModelGrid {
    int rowCount;
    std::vector<Row> rows;

    Row& At(std::size_t row) {
        if (rows.size() <= row) rows.resize(row + 1);
        return rows[row];
    }
};

ModelGrid ModelLoad(std::string_view bytes, int margin, int initialRowCount) {
    ModelGrid model{initialRowCount, {}};
    std::string text;
    std::size_t field = 0;
    std::size_t row = 1;
    for (const char byte : bytes) {
        if (byte == ';') {
            if (field < GridStore::ColCount - 1) {
                model.At(row)[field] = text;
                if (field == 0) model.rowCount = static_cast<int>(row) + margin;
            }
            text.clear();
            ++field;
        } else if (byte == '#' || byte == '\n') {
            model.At(row)[GridStore::ColCount - 1] = text;
            text.clear();
            field = 0;
            ++row;
        } else {
            text += byte;
        }
    }
    return model;
}

std::string CellAt(const ModelGrid& model, int col, int row) {
    return static_cast<std::size_t>(row) < model.rows.size()
               ? model.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]
               : std::string();
}

// What a save of rows 1 to RowCount - 1 must write.
std::string RecordsOf(const GridStore& grid) {
    std::string bytes;
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int col = 0; col < GridStore::ColCount; ++col) {
            bytes += grid.Cell(col, row);
            bytes += col < GridStore::ColCount - 1 ? ';' : '#';
        }
    return bytes;
}

std::string Where(int margin, int col, int row) {
    return "margin " + std::to_string(margin) + ", cell (" + std::to_string(col) + ", " + std::to_string(row) + ")";
}

// The records a save writes, collected from pieces of at most about
// `chunkSize` bytes.
std::string Written(const GridStore& grid, std::size_t chunkSize) {
    std::string bytes;
    const bool complete = WriteRecords(grid, chunkSize, [&bytes](std::string_view piece) {
        FUZZ_CHECK(!piece.empty(), "an empty piece handed out");
        bytes += piece;
        return true;
    });
    FUZZ_CHECK(complete, "writing stopped by itself");
    return bytes;
}

void CheckGridAgainstModel(const GridStore& grid, const ModelGrid& model, int margin) {
    FUZZ_CHECK(grid.RowCount() == model.rowCount, "RowCount " + std::to_string(grid.RowCount()) +
                                                      " after the load, expected " + std::to_string(model.rowCount) +
                                                      " (margin " + std::to_string(margin) + ")");
    const int storedRows = std::max(grid.StoredRows(), static_cast<int>(model.rows.size()));
    for (int row = 0; row < storedRows; ++row)
        for (int col = 0; col < GridStore::ColCount; ++col)
            FUZZ_CHECK(grid.Cell(col, row) == CellAt(model, col, row),
                       Where(margin, col, row) + " holds " + Escaped(grid.Cell(col, row)) + ", expected " +
                           Escaped(CellAt(model, col, row)));
}

std::shared_ptr<char> CopyOf(std::string_view bytes) {
    std::shared_ptr<char> copy(new char[bytes.size() + 1], std::default_delete<char[]>());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return copy;
}

// Returns what the save wrote.
std::string CheckRoundTrip(std::string_view input, int margin, std::size_t chunkSize) {
    const ModelGrid model = ModelLoad(input, margin, GridStore().RowCount());
    GridStore first;
    ReadRecords(first, input, margin);
    CheckGridAgainstModel(first, model, margin);

    // The same bytes read where they lie, as a file is, twice as "Reload
    // data" pressed twice: the second load's rows replace the first's, and
    // those it leaves are copied out of the first bytes before they go.
    GridStore inPlace;
    ReadRecords(inPlace, CopyOf(input), input.size(), margin);
    CheckGridAgainstModel(inPlace, model, margin);
    ReadRecords(inPlace, CopyOf(input), input.size(), margin);
    CheckGridAgainstModel(inPlace, model, margin);

    const std::string firstBytes = Written(first, chunkSize);
    FUZZ_CHECK(firstBytes == RecordsOf(first), "saved " + Escaped(firstBytes) + ", expected " +
                                                   Escaped(RecordsOf(first)) + " (pieces of " +
                                                   std::to_string(chunkSize) + ")");

    GridStore second;
    ReadRecords(second, firstBytes, margin);
    const int spareRows = margin - 1;
    FUZZ_CHECK(second.RowCount() == first.RowCount() + spareRows,
               "RowCount " + std::to_string(first.RowCount()) + " after the first load, " +
                   std::to_string(second.RowCount()) + " after the second (margin " + std::to_string(margin) + ")");
    for (int row = 1; row < second.RowCount(); ++row)
        for (int col = 0; col < GridStore::ColCount; ++col) {
            const std::string_view expected = row < first.RowCount() ? first.Cell(col, row) : std::string_view();
            FUZZ_CHECK(second.Cell(col, row) == expected, Where(margin, col, row) + " reads back as " +
                                                              Escaped(second.Cell(col, row)) + ", saved " +
                                                              Escaped(expected));
        }

    std::string spare;
    for (int i = 0; i < spareRows; ++i) spare += ";;;;;;;#";
    const std::string secondBytes = Written(second, chunkSize);
    FUZZ_CHECK(secondBytes == firstBytes + spare, "saved again " + Escaped(secondBytes) + ", first saved " +
                                                      Escaped(firstBytes) + " (margin " + std::to_string(margin) + ")");
    return firstBytes;
}

// The same through the data file itself: what LoadPortfolio stores and what
// SavePortfolio leaves in the file.
void CheckFiles(std::string_view input, const std::string& expectedBytes) {
    const fs::path inputFile = ScratchDirectory() / "input.pdb";
    const fs::path savedFile = ScratchDirectory() / "saved.pdb";
    WriteBytes(inputFile, input);
    GridStore grid;
    const PortfolioResult loaded = LoadPortfolio(grid, 1, inputFile);
    FUZZ_CHECK(loaded.ok, "LoadPortfolio failed: " + loaded.reason);
    CheckGridAgainstModel(grid, ModelLoad(input, 1, GridStore().RowCount()), 1);
    const PortfolioResult saved = SavePortfolio(grid, savedFile);
    FUZZ_CHECK(saved.ok, "SavePortfolio failed: " + saved.reason);
    const std::string bytes = ReadBytes(savedFile);
    FUZZ_CHECK(bytes == expectedBytes, "the file holds " + Escaped(bytes) + ", expected " + Escaped(expectedBytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Small pieces put record and text ends at every place of a piece; the
    // largest keeps the case of everything in one piece.
    const std::size_t chunkSize = size % 24 < 23 ? size % 24 + 1 : std::size_t{1} << 16;
    const std::string saved = CheckRoundTrip(input, 1, chunkSize);
    CheckRoundTrip(input, 2, chunkSize);
    // The file calls cost a thousand times the rest (SavePortfolio's buffer
    // alone is a megabyte under the sanitizers), and do the same whatever the
    // bytes, so only one input in sixteen goes through them.
    if (std::hash<std::string_view>{}(input) % 16 == 0) CheckFiles(input, saved);
    return 0;
}
