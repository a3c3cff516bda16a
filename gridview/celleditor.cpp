#include "gridview/celleditor.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

#include <algorithm>
#include <limits>

#include "gridview/keychordfilter.h"

namespace {

// Takes the refused characters out of whatever the user's change inserted,
// leaving the rest of the text as it was: a cell written by the program keeps
// its text until the user edits that very stretch.
class SeparatorFilter : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override {
        if (loading) return Acceptable;
        const qsizetype shorter = std::min(input.size(), accepted.size());
        qsizetype prefix = 0;
        while (prefix < shorter && input[prefix] == accepted[prefix]) ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && input[input.size() - 1 - suffix] == accepted[accepted.size() - 1 - suffix])
            ++suffix;
        const qsizetype end = input.size() - suffix;
        QString kept;
        kept.reserve(end - prefix);
        for (qsizetype i = prefix; i < end; ++i) {
            if (!CellEditor::IsRefused(input[i])) {
                kept += input[i];
            } else if (i < pos) {
                --pos;
            }
        }
        if (kept.size() != end - prefix) input.replace(prefix, end - prefix, kept);
        return Acceptable;
    }

    QString accepted;
    bool loading = false;
};

SeparatorFilter* FilterOf(QValidator* validator) { return static_cast<SeparatorFilter*>(validator); }

}  // namespace

CellEditor::CellEditor(QWidget* grid) : QLineEdit(grid), filter_(new SeparatorFilter(this)) {
    setFrame(false);
    // The grid draws its texts GridGeometry::TextInset (2) pixels in from the
    // cell's left and top edges; a frameless line edit already keeps 2 pixels
    // at the left and 1 at the top.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextMargins(0, 1, 0, 0);
    // Reached by the grid, never by Tab on its own.
    setFocusPolicy(Qt::ClickFocus);
    setValidator(filter_);
    KeyChordFilter::Install(this);
    // Cell texts have no length limit; QLineEdit's default of 32,767 would
    // cut a longer one from a file at its first edit.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { FilterOf(filter_)->accepted = text; });
}

bool CellEditor::IsRefused(QChar c) { return c == u';' || c == u'#' || c == u'\n' || c == u'\r'; }

QString CellEditor::Replaced(QString text, int start, int end, const QString& inserted) {
    const int count = static_cast<int>(text.size());
    start = std::clamp(start, 0, count);
    end = std::clamp(end, start, count);
    QString kept;
    kept.reserve(inserted.size());
    for (QChar c : inserted)
        if (!IsRefused(c)) kept += c;
    return text.replace(start, end - start, kept);
}

void CellEditor::Replace(int start, int end, const QString& inserted) {
    const int count = static_cast<int>(text().size());
    start = std::clamp(start, 0, count);
    end = std::clamp(end, start, count);
    setSelection(start, end - start);
    insert(inserted);
}

void CellEditor::Load(const QString& text) {
    FilterOf(filter_)->loading = true;
    setText(text);
    FilterOf(filter_)->loading = false;
    selectAll();
}

bool CellEditor::PassesToGrid(const QKeyEvent& event) const {
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const bool nothingSelected = !hasSelectedText();
    const bool wholeSelected = hasSelectedText() && selectionLength() == text().size();
    switch (event.key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        case Qt::Key_Left:
        case Qt::Key_Home:
            return ctrl || wholeSelected || (nothingSelected && cursorPosition() == 0);
        case Qt::Key_Right:
        case Qt::Key_End:
            return ctrl || wholeSelected || (nothingSelected && cursorPosition() == text().size());
        default:
            return false;
    }
}

void CellEditor::ToggleSelection() {
    if (hasSelectedText() && selectionLength() == text().size()) {
        deselect();
        end(false);
    } else {
        selectAll();
    }
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
    if (PassesToGrid(*event)) {
        if (parentWidget()) QCoreApplication::sendEvent(parentWidget(), event);
        event->accept();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ToggleSelection();
            event->accept();
            return;
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            break;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && std::all_of(typed.begin(), typed.end(), IsRefused)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CellEditor::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit FocusEntered();
}

void CellEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit FocusLeft(event->reason());
}
