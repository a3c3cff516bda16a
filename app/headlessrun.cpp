/*
 * Loads, evaluates and saves the positions on a grid store that no widget shows. Run takes these
 * steps in order and returns 1 at the first that fails; as the save comes last, a failed row means
 * no save is tried. Messages go through Tell, which makes their text printable and writes them to
 * standard error.
 */
#include "app/headlessrun.h"

#include <QFile>

#include <cstdio>
#include <exception>
#include <new>

#include "app/formtexts.h"
#include "app/localenumberformats.h"
#include "app/statustext.h"
#include "calc/ansistring.h"
#include "calc/evaluaterows.h"
#include "calc/exception.h"
#include "grid/gridstore.h"
#include "storage/portfolio.h"

namespace {

// "Reload data" reads the file with no spare row below the positions.
constexpr int ReloadMargin = 1;

void Tell(const QString& text) {
    // The line feed is added after Printable, which would otherwise turn it into \x0A.
    const QByteArray line = ("quillbarn: " + HeadlessRun::Printable(text) + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

QString FileName(const PortfolioResult& result) { return QFile::decodeName(result.file.string().c_str()); }

QString Reason(const PortfolioResult& result) { return QString::fromUtf8(result.reason); }

}  // namespace

QString HeadlessRun::Printable(const QString& text) {
    QString printable;
    printable.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            // The upper case applies to the digits alone, so the x stays small: a tab gives \x09
            // and an escape \x1B.
            printable += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        } else {
            printable += c;
        }
    }
    return printable;
}

int HeadlessRun::Run(const Options& options) {
    // Must come before the default commission is built, as that is written with the decimal
    // separator in use.
    LocaleNumberFormats::Read();
    // The window's grid: its ten rows before a load, the headers that name
    // a failed cell's column.
    GridStore store;
    // Nothing here is ever undone.
    store.SetRecording(false);
    FormTexts::WriteHeaders(store);
    const PortfolioResult loaded = LoadPortfolio(store, ReloadMargin);
    // Told ahead of the load's own outcome, so the user learns of the rollback even if reading
    // then fails.
    if (loaded.rolledBack)
        Tell(QStringLiteral("%1 was part written by an interrupted save; it was rolled back to the positions it "
                            "held before that save")
                 .arg(FileName(loaded)));
    if (!loaded.ok) {
        Tell(QStringLiteral("can't read %1: %2").arg(FileName(loaded), Reason(loaded)));
        return 1;
    }
    if (!options.evaluate) return 0;

    QString commission = options.commission.value_or(FormTexts::DefaultCommission());
    // As the box does, emptied.
    if (commission.isEmpty()) commission = QStringLiteral("0");
    try {
        EvaluateRows(store, AnsiString(commission.toUtf8().toStdString()));
    } catch (const Exception& failure) {
        // A failure tied to a cell is worded with its place in the grid; one without a cell has
        // only its message.
        Tell(failure.Cell() ? StatusText::Failed(failure, store, FormTexts::CommissionCaption(), commission)
                            : QString::fromStdString(failure.Message()));
        return 1;
    } catch (const std::bad_alloc&) {
        Tell(QStringLiteral("Out of memory"));
        return 1;
    }

    const PortfolioResult saved = SavePortfolio(store);
    // A note is told whether or not the save succeeded, so it comes before the check of the
    // outcome.
    if (!saved.note.empty()) Tell(QStringLiteral("saving %1: %2").arg(FileName(saved), QString::fromUtf8(saved.note)));
    if (!saved.ok) {
        Tell(QStringLiteral("can't save %1: %2").arg(FileName(saved), Reason(saved)));
        return 1;
    }
    // Only a warning: the save itself succeeded, so the status stays 0.
    if (!saved.durable)
        Tell(QStringLiteral("%1 was saved, but its folder could not be synced (%2): the positions may not survive "
                            "a power loss")
                 .arg(FileName(saved), Reason(saved)));
    return 0;
}
