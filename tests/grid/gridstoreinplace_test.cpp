// Rows laid out where they lie in adopted bytes: which texts qualify, that a
// later write never reaches a neighbour's bytes, and that adopted memory is
// let go of only when no row points into it any more.

#include "grid/gridstore.h"
#include "tests/grid/adoptedrecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned AllColumns = (1u << GridStore::ColCount) - 1;

Texts Position(const std::string& stock) {
    return {stock, "100", "12 3/8", "1247,49", "13", "1290,01", "42,52", "3,41"};
}

void ExpectRow(const GridStore& store, int row, const Texts& texts) {
    for (int col = 0; col < GridStore::ColCount; ++col)
        EXPECT_EQ(store.Cell(col, row), texts[col]) << "cell " << col << "," << row;
}

struct LayoutCase {
    const char* name;
    std::vector<Texts> records;
    std::string before;  // the bytes before the first record
    bool adopted;        // the memory handed to the store
    bool inPlace;        // the store writes its lengths into the memory
};

const LayoutCase LayoutCases[] = {
    {"TypicalPosition", {Position("IBM")}, "#", true, true},
    {"EmptyTexts", {Texts{}}, "#", true, true},
    {"TextOf127Bytes", {Position(std::string(127, 's'))}, "#", true, true},
    // A length of 128 needs two bytes, one more than the separator gives.
    {"TextOf128BytesIsCopied", {Position(std::string(128, 's'))}, "#", true, false},
    // No byte before the first text for its length.
    {"FirstTextAtTheStartIsCopied", {Position("IBM")}, "", true, false},
    {"MemoryNotAdoptedIsCopied", {Position("IBM")}, "#", false, false},
};

class InPlaceLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(InPlaceLayout, TextsReadBackWhereverTheyAreLaidOut) {
    const LayoutCase& c = GetParam();
    const AdoptedRecords bytes = AdoptedRecords::Of(c.records, c.before);
    const std::string original = bytes.Copy();
    GridStore store;
    if (c.adopted) store.AdoptBytes(bytes.memory, bytes.size);
    store.SetRowInPlace(1, bytes.Views(0, c.records));
    ExpectRow(store, 1, c.records[0]);
    EXPECT_EQ(bytes.Copy() != original, c.inPlace);
}

INSTANTIATE_TEST_SUITE_P(Cases, InPlaceLayout, ::testing::ValuesIn(LayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Views that are not one record's fields back to back are copied, and the
// memory is left as it was.
TEST(InPlaceRows, TextsNotBackToBackAreCopied) {
    const std::vector<Texts> records = {Position("IBM"), Position("SAP")};
    const AdoptedRecords bytes = AdoptedRecords::Of(records);
    const std::string original = bytes.Copy();
    GridStore store;
    store.AdoptBytes(bytes.memory, bytes.size);
    GridStore::RowTexts views = bytes.Views(0, records);
    views[7] = bytes.Views(1, records)[7];
    store.SetRowInPlace(1, views);
    Texts expected = records[0];
    expected[7] = records[1][7];
    ExpectRow(store, 1, expected);
    EXPECT_EQ(bytes.Copy(), original);
}

// Two rows side by side: every write to one, fitting or not, leaves the
// other's bytes alone.
TEST(InPlaceRows, WritesNeverReachTheNeighbouringRow) {
    const std::vector<Texts> records = {Position("IBM"), Position("SAP"), Position("KO")};
    const std::vector<std::string> writes = {
        "", "1", "1247,4", "1247,49", "1247,499", std::string(100, 'x'), std::string(300, 'y')};
    for (const std::string& text : writes)
        for (int col = 0; col < GridStore::ColCount; ++col) {
            const AdoptedRecords bytes = AdoptedRecords::Of(records);
            GridStore store;
            store.AdoptBytes(bytes.memory, bytes.size);
            for (int row = 1; row <= 3; ++row) store.SetRowInPlace(row, bytes.Views(row - 1, records));
            store.SetCell(col, 2, text);
            Texts expected = records[1];
            expected[col] = text;
            ExpectRow(store, 1, records[0]);
            ExpectRow(store, 2, expected);
            ExpectRow(store, 3, records[2]);
            GridStore::RowTexts written;
            for (int c = 0; c < GridStore::ColCount; ++c) written[c] = records[1][c];
            written[col] = text;
            store.SetCells(2, written, AllColumns);
            ExpectRow(store, 1, records[0]);
            ExpectRow(store, 2, expected);
            ExpectRow(store, 3, records[2]);
        }
}

// What a reload does: newer bytes for some rows; the rows left in the older
// bytes are copied out before those are let go of, and the newer are kept
// while a row lies in them.
TEST(InPlaceRows, AdoptedMemoryLivesWhileARowPointsIntoIt) {
    const std::vector<Texts> first = {Position("A"), Position("B"), Position("C")};
    const std::vector<Texts> second = {Position("X")};
    std::weak_ptr<char> firstMemory;
    std::weak_ptr<char> secondMemory;
    GridStore store;
    {
        const AdoptedRecords bytes = AdoptedRecords::Of(first);
        firstMemory = bytes.memory;
        store.AdoptBytes(bytes.memory, bytes.size);
        for (int row = 1; row <= 3; ++row) store.SetRowInPlace(row, bytes.Views(row - 1, first));
        store.ReleaseOlderBytes();
    }
    EXPECT_FALSE(firstMemory.expired());
    {
        const AdoptedRecords bytes = AdoptedRecords::Of(second);
        secondMemory = bytes.memory;
        store.AdoptBytes(bytes.memory, bytes.size);
        store.SetRowInPlace(1, bytes.Views(0, second));
        store.ReleaseOlderBytes();
    }
    EXPECT_TRUE(firstMemory.expired());
    EXPECT_FALSE(secondMemory.expired());
    ExpectRow(store, 1, second[0]);
    ExpectRow(store, 2, first[1]);
    ExpectRow(store, 3, first[2]);
    // A moved column gives every row a block of its own.
    store.MoveColumn(0, 7);
    EXPECT_TRUE(secondMemory.expired());
    EXPECT_EQ(store.Cell(7, 1), "X");

    // Memory that no row was laid out in is not kept.
    const std::vector<Texts> tooLong = {Position(std::string(200, 'L'))};
    const AdoptedRecords unused = AdoptedRecords::Of(tooLong);
    store.AdoptBytes(unused.memory, unused.size);
    store.SetRowInPlace(1, unused.Views(0, tooLong));
    store.ReleaseOlderBytes();
    EXPECT_EQ(unused.memory.use_count(), 1);
    ExpectRow(store, 1, tooLong[0]);
}

// Loads of random records in place, between random edits, rows put in and
// taken out and columns moved, against a plain model; under the sanitizers
// also every byte a row reads or writes.
TEST(InPlaceRows, RandomLoadsAndEditsMatchPlainModel) {
    std::mt19937 random(20261216);
    const int lengths[] = {0, 1, 3, 7, 12, 40, 127, 128, 300};
    const auto randomText = [&] {
        std::string text(static_cast<std::size_t>(lengths[random() % std::size(lengths)]), '\0');
        // Any byte but the separators, as a loader finds the fields.
        for (char& ch : text) {
            do {
                ch = static_cast<char>(random());
            } while (ch == ';' || ch == '#' || ch == '\n');
        }
        return text;
    };
    GridStore store;
    std::vector<Texts> model(1);
    const auto modelRow = [&](int row) -> Texts& {
        if (model.size() <= static_cast<std::size_t>(row)) model.resize(static_cast<std::size_t>(row) + 1);
        return model[static_cast<std::size_t>(row)];
    };
    for (int step = 0; step < 3000; ++step) {
        const int choice = static_cast<int>(random() % 40);
        if (choice == 0) {
            std::vector<Texts> records(1 + random() % 30);
            for (Texts& texts : records)
                for (std::string& text : texts) text = random() % 3 ? randomText() : std::string();
            const AdoptedRecords bytes = AdoptedRecords::Of(records, random() % 4 ? "#" : "");
            store.AdoptBytes(bytes.memory, bytes.size);
            const int first = 1 + static_cast<int>(random() % 10);
            for (std::size_t r = 0; r < records.size(); ++r) {
                const int row = first + static_cast<int>(r);
                store.SetRowInPlace(row, bytes.Views(r, records));
                modelRow(row) = records[r];
            }
            store.ReleaseOlderBytes();
        } else if (choice <= 2) {
            const int at = 1 + static_cast<int>(random() % (model.size() + 3));
            const auto index = static_cast<std::size_t>(at);
            if (choice == 1) {
                store.InsertRow(at);
                if (index < model.size()) model.insert(model.begin() + at, Texts{});
            } else {
                store.DeleteRow(at);
                if (index < model.size()) model.erase(model.begin() + at);
            }
        } else if (choice == 3) {
            const int from = static_cast<int>(random() % 8);
            const int to = static_cast<int>(random() % 8);
            store.MoveColumn(from, to);
            for (Texts& texts : model) {
                const std::string moved = texts[from];
                if (from < to) {
                    for (int c = from; c < to; ++c) texts[c] = texts[c + 1];
                } else {
                    for (int c = from; c > to; --c) texts[c] = texts[c - 1];
                }
                texts[to] = moved;
            }
        } else {
            const int row = 1 + static_cast<int>(random() % (model.size() + 2));
            if (choice % 2) {
                const int col = static_cast<int>(random() % 8);
                const std::string text = randomText();
                store.SetCell(col, row, text);
                modelRow(row)[col] = text;
            } else {
                // The evaluation's kind of write: some columns of a row at once.
                const unsigned mask = static_cast<unsigned>(random()) & AllColumns;
                Texts texts;
                GridStore::RowTexts views;
                for (int col = 0; col < GridStore::ColCount; ++col) {
                    texts[col] = randomText();
                    views[col] = texts[col];
                }
                store.SetCells(row, views, mask);
                for (int col = 0; col < GridStore::ColCount; ++col)
                    if (mask & (1u << col)) modelRow(row)[col] = texts[col];
            }
        }
        if (step % 100 == 99)
            for (std::size_t row = 0; row < model.size(); ++row) ExpectRow(store, static_cast<int>(row), model[row]);
    }
}

}  // namespace
