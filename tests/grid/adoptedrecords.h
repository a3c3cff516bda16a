#pragma once

// Records as a data file holds them, in memory a GridStore may adopt, for
// the tests of rows laid out in place.

#include "grid/gridstore.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Texts = std::array<std::string, GridStore::ColCount>;

struct AdoptedRecords {
    std::shared_ptr<char> memory;
    std::size_t size = 0;
    // Where each record's first text starts.
    std::vector<std::size_t> starts;

    static AdoptedRecords Of(const std::vector<Texts>& records, const std::string& before = "#") {
        std::string bytes = before;
        std::vector<std::size_t> starts;
        for (const Texts& texts : records) {
            starts.push_back(bytes.size());
            for (int col = 0; col < GridStore::ColCount; ++col) {
                bytes += texts[col];
                bytes += col + 1 < GridStore::ColCount ? ';' : '#';
            }
        }
        AdoptedRecords result{std::shared_ptr<char>(new char[bytes.size()], std::default_delete<char[]>()),
                              bytes.size(), starts};
        std::memcpy(result.memory.get(), bytes.data(), bytes.size());
        return result;
    }

    std::string Copy() const { return {memory.get(), size}; }

    // The record's texts as views into the memory, as a loader finds them.
    GridStore::RowTexts Views(std::size_t record, const std::vector<Texts>& records) const {
        GridStore::RowTexts views;
        const char* at = memory.get() + starts[record];
        for (int col = 0; col < GridStore::ColCount; ++col) {
            views[col] = {at, records[record][col].size()};
            at += records[record][col].size() + 1;
        }
        return views;
    }
};
