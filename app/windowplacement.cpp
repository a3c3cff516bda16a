#include "app/windowplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The start of a span of `length` moved the least into [first, first + room).
int Inside(int start, int length, int first, int room) {
    if (length >= room) return first;
    return std::clamp(start, first, first + room - length);
}

}  // namespace

void WindowPlacement::Install(QWidget* window) { window->installEventFilter(new WindowPlacement(window)); }

QPoint WindowPlacement::TopLeft(const QRect& frame, const QRect& available) {
    return {Inside(frame.x(), frame.width(), available.x(), available.width()),
            Inside(frame.y(), frame.height(), available.y(), available.height())};
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show) return false;
    auto* window = static_cast<QWidget*>(watched);
    // pos() is where the frame was asked to go. Its size is known here where
    // the platform tells it before the window is mapped (not on X11, whose
    // window manager adds the frame afterwards).
    const QRect frame(window->pos(), window->frameGeometry().size());
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = window->screen();
    const QPoint topLeft = TopLeft(frame, screen->availableGeometry());
    if (topLeft != frame.topLeft()) window->move(topLeft);
    // Later showings keep wherever the user put the window.
    window->removeEventFilter(this);
    deleteLater();
    return false;
}
