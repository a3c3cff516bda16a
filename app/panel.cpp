/*
 * Paints a raised bevel along the widget's edge, then a sunken one inset by one pixel.
 */
#include "app/panel.h"

#include <QPainter>
#include <qdrawutil.h>

Panel::Panel(QWidget* parent) : QWidget(parent) {}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), false, 1);
    qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), true, 1);
}
