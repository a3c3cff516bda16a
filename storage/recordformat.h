#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

class GridStore;

// The bytes of the data file and the grid's texts, mapped both ways.

// Walks `bytes` into rows 1 and down. A ";" ends one of the record's first
// seven fields (later ones are dropped), a "#" or a line feed ends the record
// and fills column 7, and text after the last terminator is dropped. RowCount
// becomes row + margin at the first ";" of each record. Cells the bytes don't
// name keep their texts. Throws std::length_error when the row numbers would
// overflow, and whatever the store throws. The store's observer hears of
// the load once, in one batch. Now and then `done(n)` is told that the first
// n bytes will not be looked at again. Returns the records that set RowCount,
// the positions read.
long long ReadRecords(GridStore& grid, std::string_view bytes, int margin,
                      const std::function<void(std::size_t)>& done = nullptr);
// The same over bytes the grid takes over and writes (GridStore::AdoptBytes):
// a record of eight fields becomes its row where it lies, so a file written
// by the program is read in one pass, without a copy of its texts.
long long ReadRecords(GridStore& grid, std::shared_ptr<char> bytes, std::size_t size, int margin);

// The length of the records of rows 1 to RowCount - 1, as WriteRecords
// hands them out.
std::size_t RecordsSize(const GridStore& grid);

// Hands the records of rows 1 to RowCount - 1 to `put` in pieces of about
// `chunkSize` bytes. Stops and returns false as soon as `put` does.
bool WriteRecords(const GridStore& grid, std::size_t chunkSize, const std::function<bool(std::string_view)>& put);
