#include "calc/evaluaterows.h"

#include "calc/checkedfloat.h"
#include "calc/conversionservice.h"
#include "calc/numbertext.h"
#include "calc/pricenotation.h"
#include "calc/variant.h"
#include "grid/gridstore.h"

#include "calc/exception.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

enum Column { Shares = 1, Buy = 2, BuyTotal = 3, Sell = 4, SellTotal = 5, Profit = 6, ProfitPercent = 7 };

// The number a text operand of a Variant operation turns into. TextToNumber
// depends only on the text and the separators, which no step of a run can
// change, so a text converted once need not be converted again: the profit
// steps of a row read the two totals back ten times, and the commission is
// the same for every total. Converting through here, right operand before left one and
// both before the arithmetic, fails exactly where the Variant would.
class TextNumber {
public:
    double operator()(std::string_view text) {
        if (!known_ || text != text_.view()) {
            known_ = false;
            text_ = AnsiString(text);
            value_ = TextToNumber(text_);
            known_ = true;
        }
        return value_;
    }

private:
    AnsiString text_;
    double value_ = 0;
    bool known_ = false;
};

class RowEvaluator {
public:
    RowEvaluator(GridStore& grid, const AnsiString& commission) : grid_(grid), commissionText_(commission.view()) {}

    // Texts are read through RowCells, all of a row at once, afresh after
    // every write: a write may move the row's texts, and an observer told of
    // it may change them.
    void Evaluate(int row) {
        SetDefault(Shares, row);
        SetDefault(Buy, row);
        SetDefault(Sell, row);

        bool buyPlain = true;
        bool sellPlain = true;
        // Without a slash the scan yields nothing, so most rows skip it.
        const GridStore::RowTexts inputs = grid_.RowCells(row);
        if (HasSlash(inputs[Buy]) || HasSlash(inputs[Sell])) {
            // Copies: a total written during the scan may move the row's texts.
            buy_ = inputs[Buy];
            sell_ = inputs[Sell];
            // Buy and Sell are scanned side by side, Buy first at each
            // position, so a slash in either text writes its total in the
            // order of the positions.
            PriceScanState buyState;
            PriceScanState sellState;
            const int longer = std::max(buy_.Length(), sell_.Length());
            for (int p = 1; p <= longer; ++p) {
                if (auto price = ScanPricePosition(buy_, p, buyState)) {
                    WriteTotal(row, BuyTotal, price->view(), grid_.Cell(Shares, row));
                    buyPlain = false;
                }
                if (auto price = ScanPricePosition(sell_, p, sellState)) {
                    WriteTotal(row, SellTotal, price->view(), grid_.Cell(Shares, row));
                    sellPlain = false;
                }
            }
        }
        if (buyPlain) {
            const GridStore::RowTexts texts = grid_.RowCells(row);
            WriteTotal(row, BuyTotal, texts[Buy], texts[Shares]);
        }
        if (sellPlain) {
            const GridStore::RowTexts texts = grid_.RowCells(row);
            WriteTotal(row, SellTotal, texts[Sell], texts[Shares]);
        }

        // Each figure is written twice: first as the double's text, then
        // rounded to single precision with two decimals, the percent before
        // the profit.
        WriteText(Profit, row, ProfitFromCells(row));
        WriteText(ProfitPercent, row, PercentFromCells(row));
        WriteFixed2(ProfitPercent, row, PercentFromCells(row).ToSingle());
        WriteFixed2(Profit, row, ProfitFromCells(row).ToSingle());
    }

private:
    static bool HasSlash(std::string_view text) { return text.find('/') != std::string_view::npos; }

    void SetDefault(int col, int row) {
        if (grid_.Cell(col, row).empty()) grid_.SetCell(col, row, "0");
    }

    // (Shares x price) + commission on the buy side, - commission on the sell side.
    void WriteTotal(int row, Column total, std::string_view priceText, std::string_view sharesText) {
        const Variant price(price_(priceText));
        const Variant shares(shares_(sharesText));
        const Variant cost = shares * price;
        const Variant commission(commission_(commissionText_));
        const Variant result = total == BuyTotal ? cost + commission : cost - commission;
        WriteText(total, row, result);
    }

    // The cast to text of a result, formatted on the stack: most results
    // are doubles, whose text would otherwise be built, copied and dropped.
    void WriteText(int col, int row, const Variant& value) {
        if (value.Kind() != VariantKind::Double) {
            grid_.SetCell(col, row, value.ToText().view());
            return;
        }
        char buffer[NumberTextBufferSize];
        const char* end = NumberToText(value.AsDouble(), buffer);
        grid_.SetCell(col, row, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    void WriteFixed2(int col, int row, float value) {
        char buffer[NumberTextBufferSize];
        const char* end = FormatFixed2(value, buffer);
        grid_.SetCell(col, row, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    // S.total - B.total, both read from their cells.
    Variant ProfitFromCells(int row) { return ProfitOf(grid_.RowCells(row)); }

    Variant ProfitOf(const GridStore::RowTexts& texts) {
        const Variant buyTotal(buyTotal_(texts[BuyTotal]));
        const Variant sellTotal(sellTotal_(texts[SellTotal]));
        return sellTotal - buyTotal;
    }

    // ((S.total - B.total) x 100) / B.total.
    Variant PercentFromCells(int row) {
        const GridStore::RowTexts texts = grid_.RowCells(row);
        const Variant scaled = ProfitOf(texts) * Variant(100);
        const Variant buyTotal(buyTotal_(texts[BuyTotal]));
        return scaled / buyTotal;
    }

    GridStore& grid_;
    std::string_view commissionText_;
    AnsiString buy_;
    AnsiString sell_;
    TextNumber commission_;
    TextNumber shares_;
    TextNumber price_;
    TextNumber buyTotal_;
    TextNumber sellTotal_;
};

// The same steps where no observer hears each write (none is set, or a batch
// is open): then only the texts a row ends with, or holds at a failure, can be
// seen, so a row is worked out on its own texts and written once. Every
// number still comes from the text it is read from, in the order the steps
// above read them, so each failure happens at the same step; a figure read
// again from an unchanged text is the number it gave before.
class QuietRowEvaluator {
public:
    QuietRowEvaluator(const GridStore& grid, const AnsiString& commission)
        : grid_(grid), commissionText_(commission.view()) {}

    // Works `row` out without writing it: Texts() and Written() then hold
    // what it ends with, or holds at the failure that is rethrown. The texts
    // point into the row's block and into this evaluator, valid until the
    // next Evaluate or a change of the row.
    void Evaluate(int row) {
        texts_ = grid_.RowCells(row);
        written_ = 0;
        pending_ = 0;
        try {
            Steps();
        } catch (...) {
            for (const int col : {Profit, ProfitPercent})
                if (pending_ & (1u << col)) WriteNumber(col, pendingValues_[col]);
            throw;
        }
    }

    const GridStore::RowTexts& Texts() const { return texts_; }
    unsigned Written() const { return written_; }

private:
    void Steps() {
        for (const int col : {Shares, Buy, Sell})
            if (texts_[col].empty()) Write(col, "0");
        // The shares text is read once per total; it cannot change in between.
        sharesKnown_ = false;

        bool buyPlain = true;
        bool sellPlain = true;
        if (HasSlash(texts_[Buy]) || HasSlash(texts_[Sell])) {
            const AnsiString buy(texts_[Buy]);
            const AnsiString sell(texts_[Sell]);
            int buyBlank = 0;
            int sellBlank = 0;
            const int longer = std::max(buy.Length(), sell.Length());
            // ScanPricePosition's steps, without a call for every byte.
            for (int p = 1; p <= longer; ++p) {
                if (ScanPrice(buy, p, buyBlank, BuyTotal)) buyPlain = false;
                if (ScanPrice(sell, p, sellBlank, SellTotal)) sellPlain = false;
            }
        }
        if (buyPlain) WriteTotal(BuyTotal, texts_[Buy]);
        if (sellPlain) WriteTotal(SellTotal, texts_[Sell]);

        // The double's texts of the profit and the percent are written over
        // by their two-decimal texts unless a step in between fails, so they
        // are formatted only then. Formatting a finite double cannot fail,
        // and the checked arithmetic gives only finite ones.
        const double profit = ProfitFromTotals();
        PendNumber(Profit, profit);
        const double percent = PercentFromTotals(profit);
        PendNumber(ProfitPercent, percent);
        WriteFixed2(ProfitPercent, CastToSingle(percent));
        WriteFixed2(Profit, CastToSingle(profit));
    }

    static bool HasSlash(std::string_view text) { return text.find('/') != std::string_view::npos; }

    // One position of the scan over a price text: a blank is remembered, a
    // slash writes the total of the price it ends. True for a slash.
    bool ScanPrice(const AnsiString& text, int p, int& lastBlank, Column total) {
        if (p > text.Length()) return false;
        const char c = text.At(p);
        if (c == ' ') lastBlank = p;
        if (c != '/') return false;
        WriteTotal(total, ParsePriceNotation(text, p, lastBlank).view());
        return true;
    }

    void Write(int col, std::string_view text) {
        texts_[col] = text;
        written_ |= 1u << col;
        pending_ &= ~(1u << col);
    }

    void PendNumber(int col, double value) {
        pendingValues_[col] = value;
        pending_ |= 1u << col;
        written_ |= 1u << col;
    }

    // (Shares x price) + commission on the buy side, - commission on the sell side.
    void WriteTotal(Column total, std::string_view priceText) {
        const double price = TextViewToNumber(priceText);
        if (!sharesKnown_) {
            shares_ = TextViewToNumber(texts_[Shares]);
            sharesKnown_ = true;
        }
        const double cost = NarrowToDouble(CheckedMultiply(shares_, price));
        if (!commissionKnown_) {
            commission_ = TextViewToNumber(commissionText_);
            commissionKnown_ = true;
        }
        const double result = total == BuyTotal ? NarrowToDouble(CheckedAdd(cost, commission_))
                                                : NarrowToDouble(CheckedSubtract(cost, commission_));
        // What the profit steps read back is the total as its text says;
        // mostly known from the digits, otherwise read when it is needed.
        char* buffer = buffers_[total];
        std::optional<double> readBack;
        const char* end = NumberToText(result, buffer, readBack);
        Write(total, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        (total == BuyTotal ? buyTotal_ : sellTotal_) = readBack.value_or(0);
        (total == BuyTotal ? buyTotalKnown_ : sellTotalKnown_) = readBack.has_value();
    }

    void WriteNumber(int col, double value) {
        char* buffer = buffers_[col];
        const char* end = NumberToText(value, buffer);
        Write(col, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    void WriteFixed2(int col, float value) {
        char* buffer = buffers_[col];
        const char* end = FormatFixed2(value, buffer);
        Write(col, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    // S.total - B.total as their texts read, B.total first.
    double ProfitFromTotals() {
        if (!buyTotalKnown_) {
            buyTotal_ = TextViewToNumber(texts_[BuyTotal]);
            buyTotalKnown_ = true;
        }
        if (!sellTotalKnown_) {
            sellTotal_ = TextViewToNumber(texts_[SellTotal]);
            sellTotalKnown_ = true;
        }
        return NarrowToDouble(CheckedSubtract(sellTotal_, buyTotal_));
    }

    // ((S.total - B.total) x 100) / B.total.
    double PercentFromTotals(double profit) const {
        const double scaled = NarrowToDouble(CheckedMultiply(profit, 100.0L));
        return NarrowToDouble(CheckedDivide(scaled, buyTotal_));
    }

    const GridStore& grid_;
    std::string_view commissionText_;
    GridStore::RowTexts texts_{};
    unsigned written_ = 0;
    // Columns holding a number whose text is not made yet.
    unsigned pending_ = 0;
    double pendingValues_[GridStore::ColCount]{};
    char buffers_[GridStore::ColCount][NumberTextBufferSize]{};

    double commission_ = 0;
    bool commissionKnown_ = false;
    double shares_ = 0;
    bool sharesKnown_ = false;
    double buyTotal_ = 0;
    bool buyTotalKnown_ = false;
    double sellTotal_ = 0;
    bool sellTotalKnown_ = false;
};

// Evaluates `row` and writes what it ends with, also when it fails.
void EvaluateAndWrite(GridStore& grid, QuietRowEvaluator& evaluator, int row) {
    try {
        evaluator.Evaluate(row);
    } catch (...) {
        grid.SetCells(row, evaluator.Texts(), evaluator.Written());
        throw;
    }
    grid.SetCells(row, evaluator.Texts(), evaluator.Written());
}

// Rows are independent until the first that fails, so a second core can work
// out rows while this thread evaluates and writes the ones before them. The
// rows go in chunks: this thread takes them from the front, in order, the
// other thread from the back, recording what each row ends with; each chunk
// goes to whichever thread claims it first. Where they meet, this thread
// writes the recorded chunks in order, and the first failure in that order
// ends the run with exactly the writes a single thread makes. A busy second
// core costs at most the wait for the one chunk it is working on.
//
// While both threads run, only rows that are stored already are evaluated:
// writing those never grows the store's table of rows, which the other thread
// reads.
class RowsAhead {
public:
    static constexpr int ChunkRows = 1024;
    // Below this the second thread would not pay for its start.
    static constexpr int MinChunks = 8;

    RowsAhead(const GridStore& grid, const AnsiString& commission, int first, int end)
        : grid_(grid),
          commission_(commission),
          first_(first),
          end_(end),
          count_((end - first + ChunkRows - 1) / ChunkRows),
          chunks_(std::make_unique<Chunk[]>(static_cast<std::size_t>(count_))),
          thread_([this] { Work(); }) {}

    ~RowsAhead() {
        stop_.store(true, std::memory_order_relaxed);
        thread_.join();
    }

    RowsAhead(const RowsAhead&) = delete;
    RowsAhead& operator=(const RowsAhead&) = delete;

    // Writes the rows in order; throws the first failure after its row's
    // writes, as the rows evaluated one after another would.
    void WriteAll(GridStore& grid, QuietRowEvaluator& evaluator) {
        for (int c = 0; c < count_; ++c) {
            Chunk& chunk = chunks_[static_cast<std::size_t>(c)];
            if (!Claim(chunk, Front)) {
                chunk.state.wait(Working, std::memory_order_acquire);
                if (chunk.state.load(std::memory_order_acquire) == Recorded) {
                    Replay(grid, c, chunk);
                    continue;
                }
            }
            for (int row = First(c); row < End(c); ++row) EvaluateAndWrite(grid, evaluator, row);
        }
    }

private:
    enum Owner { Unclaimed, Front, Back };
    // A chunk of the other thread: being worked out, recorded, or left to
    // this thread after a failure that is no row's.
    enum State { Working, Recorded, Abandoned };

    static_assert(NumberTextBufferSize < 256, "a written text's length fits its byte");

    struct Chunk {
        // Each row: its written columns' mask, then each written text behind
        // a length byte.
        std::string results;
        std::exception_ptr failure;  // thrown by the last recorded row
        std::atomic<int> owner{Unclaimed};
        std::atomic<int> state{Working};
    };

    int First(int c) const { return first_ + c * ChunkRows; }
    int End(int c) const { return std::min(First(c) + ChunkRows, end_); }

    static bool Claim(Chunk& chunk, Owner owner) {
        int unclaimed = Unclaimed;
        return chunk.owner.compare_exchange_strong(unclaimed, owner, std::memory_order_acq_rel);
    }

    void Work() {
        QuietRowEvaluator evaluator(grid_, commission_);
        for (int c = count_ - 1; c >= 0 && !stop_.load(std::memory_order_relaxed); --c) {
            Chunk& chunk = chunks_[static_cast<std::size_t>(c)];
            // The front has come this far: the rest is its own.
            if (!Claim(chunk, Back)) return;
            bool failed = false;
            try {
                failed = !Record(evaluator, c, chunk);
                chunk.state.store(Recorded, std::memory_order_release);
            } catch (...) {
                // Out of memory for the record, say: the front meets it itself.
                chunk.state.store(Abandoned, std::memory_order_release);
                failed = true;
            }
            chunk.state.notify_one();
            // The chunks before a failure are the front's.
            if (failed) return;
        }
    }

    // False when a row failed: it is the chunk's last.
    bool Record(QuietRowEvaluator& evaluator, int c, Chunk& chunk) const {
        chunk.results.reserve(static_cast<std::size_t>(End(c) - First(c)) * 40);
        for (int row = First(c); row < End(c); ++row) {
            try {
                evaluator.Evaluate(row);
            } catch (const Exception&) {
                // Only the calculation's own failures are recorded; anything
                // else abandons the chunk to the front, which meets it again.
                chunk.failure = std::current_exception();
            }
            Append(chunk.results, evaluator);
            if (chunk.failure) return false;
        }
        return true;
    }

    static void Append(std::string& results, const QuietRowEvaluator& evaluator) {
        const unsigned written = evaluator.Written();
        results.push_back(static_cast<char>(written));
        for (int col = 0; col < GridStore::ColCount; ++col) {
            if (!(written & (1u << col))) continue;
            const std::string_view text = evaluator.Texts()[col];
            results.push_back(static_cast<char>(text.size()));
            results.append(text);
        }
    }

    void Replay(GridStore& grid, int c, Chunk& chunk) const {
        const char* p = chunk.results.data();
        const char* const end = p + chunk.results.size();
        for (int row = First(c); p != end; ++row) {
            const auto written = static_cast<unsigned char>(*p++);
            GridStore::RowTexts texts{};
            for (int col = 0; col < GridStore::ColCount; ++col) {
                if (!(written & (1u << col))) continue;
                const auto length = static_cast<unsigned char>(*p++);
                texts[col] = std::string_view(p, length);
                p += length;
            }
            grid.SetCells(row, texts, written);
        }
        if (chunk.failure) std::rethrow_exception(chunk.failure);
        std::string().swap(chunk.results);
    }

    const GridStore& grid_;
    const AnsiString& commission_;
    const int first_;
    const int end_;
    const int count_;
    std::unique_ptr<Chunk[]> chunks_;
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: it starts once everything above is set
};

void EvaluateQuietly(GridStore& grid, const AnsiString& commission) {
    QuietRowEvaluator evaluator(grid, commission);
    int row = 1;
    // No observer hears a write, so nothing changes the row count meanwhile.
    const int aheadEnd = std::min(grid.RowCount(), grid.StoredRows());
    if (aheadEnd - row >= RowsAhead::MinChunks * RowsAhead::ChunkRows && std::thread::hardware_concurrency() > 1) {
        std::optional<RowsAhead> ahead;
        try {
            ahead.emplace(grid, commission, row, aheadEnd);
        } catch (const std::system_error&) {
            // No thread to be had: one does all the rows.
        }
        if (ahead) {
            ahead->WriteAll(grid, evaluator);
            row = aheadEnd;
        }
    }
    for (; row < grid.RowCount(); ++row) EvaluateAndWrite(grid, evaluator, row);
}

}  // namespace

void EvaluateRows(GridStore& grid, const AnsiString& commission) {
    if (grid.HearsEachWrite()) {
        // An observer may read or change the grid at every write: the steps
        // run against the grid itself.
        RowEvaluator evaluator(grid, commission);
        for (int row = 1; row < grid.RowCount(); ++row) evaluator.Evaluate(row);
        return;
    }
    EvaluateQuietly(grid, commission);
}
