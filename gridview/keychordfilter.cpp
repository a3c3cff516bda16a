#include "gridview/keychordfilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

void KeyChordFilter::Install(QWidget* box) { box->installEventFilter(new KeyChordFilter(box)); }

bool KeyChordFilter::Types(Qt::KeyboardModifiers modifiers, const QString& text) {
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::NoModifier) return true;
    // A real Ctrl+Alt chord on X11 carries a control character, never a
    // printable one.
    return held == (Qt::ControlModifier | Qt::AltModifier) && !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

bool KeyChordFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().isEmpty() || Types(key->modifiers(), key->text())) return false;
    QKeyEvent bare(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), QString(), key->isAutoRepeat(), key->count(), key->device());
    // Delivered as the original would be, parents included when the box
    // ignores it; the original then goes no further.
    QCoreApplication::sendEvent(watched, &bare);
    event->accept();
    return true;
}
