#include "gridview/cellpainter.h"

#include "gridview/celltext.h"
#include "gridview/gridgeometry.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int RowHeight = GridGeometry::RowHeight;
constexpr int GridLine = GridGeometry::GridLine;
constexpr int Pitch = GridGeometry::Pitch;
constexpr int TextInset = GridGeometry::TextInset;
constexpr int FailureFlag = 8;

}  // namespace

// The failed cell's frame and fill: red that reads as an error on a light
// window colour and on a dark one. The shape (a thick frame and a flag in
// the corner) says it without the colour.
CellPainter::CellPainter(const QPalette& palette) : palette_(palette) {
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    failureFrame_ = dark ? QColor(255, 120, 120) : QColor(192, 0, 0);
    failureFill_ = dark ? QColor(96, 24, 24) : QColor(255, 222, 222);
}

void CellPainter::Paint(QPainter& painter, const QRect& cell, const Look& look, std::string_view bytes) const {
    const QPalette& pal = palette_;
    const bool header = look.header;
    const bool selected = look.selected;
    const QColor back = pal.color(header ? QPalette::Button : selected ? QPalette::Highlight : QPalette::Base);
    const QColor fore = pal.color(header     ? QPalette::ButtonText
                                  : selected ? QPalette::HighlightedText
                                             : QPalette::Text);
    const QColor line = pal.color(header ? QPalette::Dark : QPalette::Button);

    painter.fillRect(cell, look.failed && !selected ? failureFill_ : back);
    painter.fillRect(QRect(cell.left() + cell.width(), cell.top(), GridLine, Pitch), line);
    painter.fillRect(QRect(cell.left(), cell.top() + RowHeight, cell.width(), GridLine), line);
    if (header && cell.width() > 1) {
        painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), 1), pal.color(QPalette::Light));
        painter.fillRect(QRect(cell.left(), cell.top(), 1, RowHeight), pal.color(QPalette::Light));
        painter.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), pal.color(QPalette::Mid));
        painter.fillRect(QRect(cell.right(), cell.top(), 1, RowHeight), pal.color(QPalette::Mid));
    }
    if (cell.width() > TextInset && !bytes.empty()) {
        // No more of a long text than can show: a character is at least a
        // pixel wide and at most four bytes long.
        const auto shown = static_cast<std::size_t>(cell.width() + 8) * 4;
        painter.setPen(fore);
        painter.drawText(cell.adjusted(TextInset, TextInset, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         DecodeCellStart(bytes, shown));
    }
    if (look.failed) {
        painter.save();
        painter.setPen(QPen(failureFrame_, FailureFrame, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(cell).adjusted(1, 1, -1, -1));
        // A flag in the top right corner, as a spreadsheet marks a cell in error.
        QPainterPath flag;
        flag.moveTo(cell.right() + 1 - FailureFlag - FailureFrame, cell.top());
        flag.lineTo(cell.right() + 1, cell.top());
        flag.lineTo(cell.right() + 1, cell.top() + FailureFlag + FailureFrame);
        flag.closeSubpath();
        painter.fillPath(flag, failureFrame_);
        painter.restore();
    }
    if (look.focusFrame && cell.width() > 2) {
        painter.setPen(QPen(fore, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}
