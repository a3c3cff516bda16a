#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

// Keeps a key chord from typing into a text box. On X11 Qt hands a line edit
// the letter of a chord that no shortcut took (Alt+E types "e"), so a
// mistyped shortcut would overwrite the text. The chord still reaches the
// box without its text: Ctrl+C, Ctrl+V, Ctrl+Z and the other editing keys
// work as before, and keys the box passes on still go to its parent.
class KeyChordFilter : public QObject {
    Q_OBJECT

public:
    // Filters the key presses of `box` for as long as the box lives.
    static void Install(QWidget* box);

    // Whether a key pressed with these modifiers may type its text. AltGr,
    // the third-level shift of European keyboards, types: X11 reports it as
    // Qt::GroupSwitchModifier, some remote desktops as Ctrl+Alt with the
    // character already made ("€", "@").
    static bool Types(Qt::KeyboardModifiers modifiers, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
