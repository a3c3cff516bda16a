#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

// Where a window opens: where it was placed when its whole frame fits the
// available area of its screen, else moved the least distance that brings it
// inside. A frame wider or taller than the area starts at the area's left or
// top edge. Scaling (QT_SCALE_FACTOR, a larger font) can make the designed
// place run off a small screen.
class WindowPlacement : public QObject {
    Q_OBJECT

public:
    // Places `window` when it is first shown.
    static void Install(QWidget* window);

    // The frame's top-left corner in the available area.
    static QPoint TopLeft(const QRect& frame, const QRect& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
