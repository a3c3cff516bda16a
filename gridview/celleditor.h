#pragma once

#include <QLineEdit>

class QValidator;

// The one-line editor laid over the grid's current cell. It keeps the keys
// that work inside its text and sends the others, the ones that move the
// current cell, to its parent grid. The data file separates cells with ";"
// and records with "#", and has no line breaks, so those characters never get
// into the text: typed ones are dropped and pasted text arrives without them.
class CellEditor : public QLineEdit {
    Q_OBJECT

public:
    explicit CellEditor(QWidget* grid);

    // Shows a cell's text with the whole of it selected. Not the user's input:
    // no textEdited(), and the text is taken as it is.
    void Load(const QString& text);

    static bool IsRefused(QChar c);
    // `text` with the stretch from start to end (clamped to it) replaced by
    // `inserted` as the editor takes it in: without the refused characters.
    static QString Replaced(QString text, int start, int end, const QString& inserted);

    // The stretch from start to end of the text replaced by `inserted`, as
    // if the user had selected it and pasted: the user's edit.
    void Replace(int start, int end, const QString& inserted);

signals:
    void FocusEntered();
    void FocusLeft(Qt::FocusReason reason);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool PassesToGrid(const QKeyEvent& event) const;
    void ToggleSelection();

    QValidator* filter_;
};
