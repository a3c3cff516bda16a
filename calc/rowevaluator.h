#pragma once

#include "calc/ansistring.h"
#include "calc/failedcell.h"
#include "calc/numberformatsettings.h"
#include "calc/numbertext.h"
#include "calc/positioncolumn.h"
#include "grid/gridstore.h"

#include <optional>
#include <string_view>

// The row evaluation's steps for a grid whose observer hears no single write
// (EvaluateRows keeps a batch open): only the texts a row ends with, or holds
// at a failure, can be seen, so a row is worked out on its own texts and
// written once. Every number still comes from the text it is read from, in
// the order the rules read them (tests/reference holds them write by write),
// so each failure happens at the same step; a figure read again from an
// unchanged text is the number it gave before.
class RowEvaluator {
public:
    // The separators are a value of the run's own: the second thread reads
    // no process-wide setting.
    RowEvaluator(const GridStore& grid, const AnsiString& commission, const NumberFormatSettings& settings)
        : grid_(grid), commissionText_(commission.view()), settings_(settings) {}

    // Works `row` out without writing it: Texts() and Written() then hold
    // what it ends with, or holds at the failure that is rethrown, which
    // carries the cell it stopped at. The texts
    // point into the row's block and into this evaluator, valid until the
    // next Evaluate or a change of the row.
    void Evaluate(int row);

    const GridStore::RowTexts& Texts() const { return texts_; }
    unsigned Written() const { return written_; }

private:
    void Steps();
    // The cell the next step reads or works out, for a failure to name.
    void At(int col, FailedCell::Cause cause) {
        at_ = col;
        cause_ = cause;
    }

    void Write(int col, std::string_view text);
    void PendNumber(int col, double value);

    // (Shares x price) + commission on the buy side, - commission on the sell side.
    void WriteTotal(PositionColumn total, std::string_view priceText);
    void WriteNumber(int col, double value);
    void WriteFixed2(int col, float value);

    // S.total - B.total as their texts read, B.total first.
    double ProfitFromTotals();

    // ((S.total - B.total) x 100) / B.total.
    double PercentFromTotals(double profit);

    const GridStore& grid_;
    std::string_view commissionText_;
    const NumberFormatSettings settings_;
    GridStore::RowTexts texts_{};
    unsigned written_ = 0;
    int at_ = 0;
    FailedCell::Cause cause_ = FailedCell::Cause::NotANumber;
    // Columns holding a number whose text is not made yet.
    unsigned pending_ = 0;
    double pendingValues_[GridStore::ColCount]{};
    char buffers_[GridStore::ColCount][NumberTextBufferSize]{};

    // Numbers read from texts, while those texts stand: a total is mostly
    // known from the digits it was written from.
    std::optional<double> commission_;
    std::optional<double> shares_;
    std::optional<double> buyTotal_;
    std::optional<double> sellTotal_;
};

// Evaluates `row` and writes what it ends with, also when it fails.
void EvaluateAndWrite(GridStore& grid, RowEvaluator& evaluator, int row);
