#include "gridview/stringgrid.h"

#include "gridview/celleditor.h"
#include "gridview/cellmove.h"
#include "gridview/celltext.h"
#include "gridview/stringgridaccessible.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

namespace {

constexpr int Pitch = GridGeometry::Pitch;
constexpr int TextInset = 2;

// The failed cell's frame and fill: red that reads as an error on a light
// window colour and on a dark one. The shape (a thick frame and a flag in
// the corner) says it without the colour.
struct FailureColours {
    QColor frame;
    QColor fill;
};

FailureColours FailureColoursFor(const QPalette& palette) {
    if (palette.color(QPalette::Base).lightness() < 128) return {QColor(255, 120, 120), QColor(96, 24, 24)};
    return {QColor(192, 0, 0), QColor(255, 222, 222)};
}

constexpr int FailureFrame = 2;
constexpr int FailureFlag = 8;

}  // namespace

StringGrid::StringGrid(GridStore& store, QWidget* parent)
    : QFrame(parent), store_(store), editor_(new CellEditor(this)) {
    widths_.fill(defaultWidth_);
    // The classic sunken border, 2 pixels on each side.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    editor_->hide();
    // Its context menu and Ctrl+C on a range are the grid's.
    editor_->installEventFilter(this);
    CreateActions();
    connect(editor_, &QLineEdit::textEdited, this, &StringGrid::WriteEditorText);
    connect(editor_, &CellEditor::FocusEntered, this, &StringGrid::EnterGrid);
    connect(editor_, &CellEditor::FocusLeft, this, &StringGrid::LeaveGrid);
    store_.SetObserver(this);
}

StringGrid::~StringGrid() {
    store_.SetObserver(nullptr);
    disconnect(editor_, nullptr, this, nullptr);
}

int StringGrid::DefaultColWidth() const { return defaultWidth_; }

void StringGrid::SetDefaultColWidth(int width) {
    defaultWidth_ = std::max(0, width);
    widths_.fill(defaultWidth_);
    update();
    PlaceEditor();
}

int StringGrid::ColWidth(int col) const { return widths_.at(static_cast<std::size_t>(col)); }

void StringGrid::SetColWidth(int col, int width) {
    int& stored = widths_.at(static_cast<std::size_t>(col));
    width = std::max(0, width);
    if (stored == width) return;
    stored = width;
    update();
    PlaceEditor();
}

int StringGrid::Col() const { return col_; }
int StringGrid::Row() const { return row_; }

bool StringGrid::IsEditorOpen() const { return !editor_->isHidden(); }

QLineEdit* StringGrid::Editor() const { return editor_; }

// ---- geometry ----

GridGeometry StringGrid::Geometry() const { return {contentsRect(), widths_, store_.RowCount(), topRow_, leftCol_}; }

QRect StringGrid::CellRect(int col, int row) const { return Geometry().CellRect(col, row); }

int StringGrid::ColumnAt(int x) const { return Geometry().ColumnAt(x); }

int StringGrid::RowAt(int y) const { return Geometry().RowAt(y); }

// ---- moving around ----

void StringGrid::ScrollIntoView(int col, int row) {
    GridGeometry geometry = Geometry();
    geometry.ScrollIntoView(col, row);
    topRow_ = geometry.topRow;
    leftCol_ = geometry.leftCol;
}

void StringGrid::MoveTo(int col, int row, bool extend) {
    col_ = col;
    row_ = row;
    if (!extend) {
        anchorCol_ = col;
        anchorRow_ = row;
    }
    ScrollIntoView(col, row);
    update();
    PlaceEditor();
    AnnounceCurrentCell();
}

void StringGrid::UpdateRows(int first, int last) {
    const GridGeometry geometry = Geometry();
    const QRect& view = geometry.view;
    if (first == 0) update(QRect(view.left(), view.top(), view.width(), Pitch) & view);
    const GridGeometry::Rows rows = geometry.RowsInView(first, last);
    if (rows.IsEmpty()) return;
    update(QRect(view.left(), geometry.RowTop(rows.first), view.width(), (rows.last - rows.first + 1) * Pitch) & view);
}

// ---- the store's changes ----

// The written cells are repainted, those of several rows as the rows they
// span, and the editor reloads only if its very cell was written. A write
// outside a batch may be to a hidden row.
void StringGrid::CellsChanged(const ChangedCells& cells) {
    if (cells.FirstRow() > LastRow()) return;
    if (cells.FirstRow() == cells.LastRow()) {
        for (int col = 0; col < GridStore::ColCount; ++col)
            if (cells.Contains(col, cells.FirstRow())) update(CellRect(col, cells.FirstRow()));
    } else {
        UpdateRows(cells.FirstRow(), cells.LastRow());
    }
    TextsWritten(cells.FirstRow(), cells.LastRow(), [&cells](int col, int row) { return cells.Contains(col, row); });
}

void StringGrid::TextsWritten(int first, int last, const std::function<bool(int, int)>& written) {
    AnnounceTexts(first, last, written);
    // A write from elsewhere into the current cell shows in the editor, with
    // the whole new text selected; the editor's own writes are already there.
    if (editorState_.task == EditorState::Task::Writing || editorState_.mode == EditorState::Mode::Unshown ||
        row_ < first || row_ > last || row_ > LastRow() || !written(col_, row_))
        return;
    WantEditor();
    PlaceEditor(true);
}

void StringGrid::RowCountChanged(int oldCount, int newCount) {
    const int last = std::max(1, newCount - 1);
    const bool moved = row_ > last;
    row_ = std::min(row_, last);
    anchorRow_ = std::min(anchorRow_, last);
    topRow_ = std::min(topRow_, last);
    ScrollIntoView(col_, row_);
    update();
    PlaceEditor();
    AnnounceRowCount(oldCount, newCount);
    if (moved) AnnounceCurrentCell();
}

void StringGrid::ColumnMoved(int from, int to) {
    const auto follow = [from, to](int c) {
        if (c == from) return to;
        if (from < to && c > from && c <= to) return c - 1;
        if (from > to && c >= to && c < from) return c + 1;
        return c;
    };
    if (from < to) {
        std::rotate(widths_.begin() + from, widths_.begin() + from + 1, widths_.begin() + to + 1);
    } else {
        std::rotate(widths_.begin() + to, widths_.begin() + from, widths_.begin() + from + 1);
    }
    col_ = follow(col_);
    anchorCol_ = follow(anchorCol_);
    if (failedCol_ >= 0) failedCol_ = follow(failedCol_);
    // The editor keeps showing the same text, so it is not reloaded.
    if (editorCol_ >= 0) editorCol_ = follow(editorCol_);
    update();
    PlaceEditor();
    AnnounceTexts(0, LastRow(), [](int, int) { return true; });
}

// ---- focus and the editor ----

bool StringGrid::HasGridFocus() const { return hasFocus() || editor_->hasFocus(); }

void StringGrid::EnterGrid() {
    if (editorState_.mode == EditorState::Mode::Focused) return;
    editorState_.mode = EditorState::Mode::Focused;
    // The wheel works the grid wherever the pointer is, as long as the grid
    // holds the focus.
    qApp->installEventFilter(this);
    wheel_.Clear();
    update();
}

void StringGrid::LeaveGrid(Qt::FocusReason reason) {
    // A menu or another window taking over for a while is not leaving.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    const QWidget* now = QApplication::focusWidget();
    if (now == this || now == editor_) return;
    if (editorState_.mode == EditorState::Mode::Focused) qApp->removeEventFilter(this);
    editorState_.mode = EditorState::Mode::Closed;
    HideEditor();
    update();
}

void StringGrid::PlaceEditor(bool reload, Qt::FocusReason reason) {
    QRect area;
    if (editorState_.Wanted() && store_.RowCount() > 1) area = CellRect(col_, row_);
    // Inside the frame of a failed cell, so the frame stays in sight.
    if (col_ == failedCol_ && row_ == failedRow_) area.adjust(FailureFrame, FailureFrame, -FailureFrame, -FailureFrame);
    if (area.isEmpty()) {
        HideEditor();
        return;
    }
    const bool opening = editor_->isHidden();
    if (editor_->geometry() != area) editor_->setGeometry(area);
    if (opening || reload || editorCol_ != col_ || editorRow_ != row_) {
        editorCol_ = col_;
        editorRow_ = row_;
        const std::string_view bytes = store_.Cell(col_, row_);
        editorEncoding_ = EncodingOf(bytes);
        editor_->Load(DecodeCell(bytes, editorEncoding_));
    }
    if (opening) editor_->show();
    // The grid held the focus while the editor had no room.
    if (hasFocus()) editor_->setFocus(reason);
}

void StringGrid::WantEditor() {
    if (editorState_.mode != EditorState::Mode::Focused) editorState_.mode = EditorState::Mode::Open;
}

void StringGrid::HideEditor() {
    if (editor_->isHidden()) return;
    if (editor_->hasFocus()) {
        // Hiding the focused editor would pass the focus on to the next
        // control; the grid keeps it instead.
        QScopedValueRollback guard(editorState_.task, EditorState::Task::Refocusing);
        setFocus(Qt::OtherFocusReason);
    }
    editor_->hide();
    editorCol_ = editorRow_ = -1;
}

void StringGrid::WriteEditorText(const QString& text) {
    if (editorCol_ < 0) return;
    // Written back as the cell's own encoding, so an edit of an old
    // single-byte text keeps it single-byte.
    EncodedCell cell = EncodeCell(text, editorEncoding_);
    editorEncoding_ = cell.encoding;
    if (editorCol_ == failedCol_ && editorRow_ == failedRow_) ClearFailedCell();
    QScopedValueRollback guard(editorState_.task, EditorState::Task::Writing);
    store_.SetCell(editorCol_, editorRow_,
                   std::string_view(cell.bytes.constData(), static_cast<std::size_t>(cell.bytes.size())));
}

void StringGrid::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    StringGridAccessible::FocusEntered(this);
    const bool refocusing = editorState_.task == EditorState::Task::Refocusing;
    if (!refocusing) {
        EnterGrid();
        PlaceEditor(true, event->reason());
    }
    // A press announces the cell it lands on itself. Otherwise the cell is
    // announced once Qt has announced the grid taking the focus, from outside
    // or back from its hidden editor, which it does only after this handler.
    if ((refocusing || event->reason() != Qt::MouseFocusReason) && QAccessible::isActive())
        QMetaObject::invokeMethod(this, &StringGrid::AnnounceCurrentCell, Qt::QueuedConnection);
}

void StringGrid::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    LeaveGrid(event->reason());
}

bool StringGrid::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab never act on the grid: they go to the neighbours of
    // the grid itself, skipping the editor inside it.
    QWidget* w = this;
    while ((w = next ? w->nextInFocusChain() : w->previousInFocusChain()) != this) {
        if (isAncestorOf(w) || w->window() != window()) continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
        if (!w->isEnabled() || !w->isVisibleTo(window())) continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return true;
}

// ---- user input ----

void StringGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && CopyRange()) {
        event->accept();
        return;
    }
    const CellMove move = CellMove::ForKey(Geometry(), col_, row_, event->key(), event->modifiers());
    if (move.kind == CellMove::Kind::Ignored) {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
    Apply(move);
}

// A move of the current cell by the user is a click; scrolling alone is not.
void StringGrid::Apply(const CellMove& move) {
    if (move.kind == CellMove::Kind::Scroll) {
        topRow_ = move.topRow;
        update();
        PlaceEditor();
    } else if (move.kind == CellMove::Kind::Move) {
        topRow_ = move.topRow;
        leftCol_ = move.leftCol;
        MoveTo(move.col, move.row, move.extend);
        emit Click();
    }
}

void StringGrid::Wheel(const QWheelEvent& event) {
    wheel_.Turn(event.angleDelta().y());
    // Each notch is a move of its own, with its own click.
    while (const int step = wheel_.Take()) Apply(CellMove::ForWheelNotch(Geometry(), col_, row_, step));
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        if (event->type() == QEvent::ContextMenu) {
            const auto* menu = static_cast<QContextMenuEvent*>(event);
            if (menu->reason() == QContextMenuEvent::Keyboard) {
                ShowMenuAtCurrentCell();
            } else {
                ShowMenu(menu->globalPos(), true);
            }
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) &&
            CopyRange())
            return true;
    }
    if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window() && HasGridFocus()) {
        event->accept();
        Wheel(*static_cast<QWheelEvent*>(event));
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const GridGeometry geometry = Geometry();
    if (geometry.InHeader(pos.y())) {
        drag_ = HeaderDrag::ForPress(geometry, pos.x());
        if (drag_.Active()) update();
        return;
    }
    const int col = geometry.ColumnAt(pos.x());
    const int row = geometry.RowAt(pos.y());
    if (col < 0 || row < 1) {
        if (HasGridFocus()) AnnounceCurrentCell();
        return;
    }
    if (!HasGridFocus()) setFocus(Qt::MouseFocusReason);
    // Shift stretches the selected range to the pressed cell.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    if (col != col_ || row != row_) {
        MoveTo(col, row, extend);
    } else if (extend) {
        WantEditor();
        PlaceEditor();
        update();
        AnnounceCurrentCell();
    } else {
        anchorCol_ = col;
        anchorRow_ = row;
        WantEditor();
        PlaceEditor();
        update();
        AnnounceCurrentCell();
    }
    emit Click();
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (drag_.Active()) {
        drag_.x = pos.x();
        update();
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        const GridGeometry geometry = Geometry();
        if (geometry.InHeader(pos.y()) && geometry.SizingColumnAt(pos.x()) >= 0) {
            setCursor(Qt::SplitHCursor);
        } else {
            unsetCursor();
        }
    }
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !drag_.Active()) return;
    const HeaderDrag drag = std::exchange(drag_, HeaderDrag{});
    update();
    const HeaderDrag::Outcome outcome = drag.Release(Geometry(), event->position().toPoint().x());
    if (outcome.kind == HeaderDrag::Outcome::Kind::Width) {
        SetColWidth(outcome.col, outcome.value);
    } else if (outcome.kind == HeaderDrag::Outcome::Kind::Move) {
        store_.MoveColumn(outcome.col, outcome.value);
    }
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click. It belongs to the editor and lands
    // on the grid only when the first press scrolled the cell away from under
    // the pointer; either way the first press has done all there is to do.
    event->accept();
}

void StringGrid::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceEditor();
}

void StringGrid::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (editorState_.mode == EditorState::Mode::Unshown) editorState_.mode = EditorState::Mode::Closed;
}

// ---- drawing ----

void StringGrid::DrawCell(QPainter& painter, int col, int row, const QRect& cell) const {
    const QPalette& pal = palette();
    const bool header = row == 0;
    const bool current = col == col_ && row == row_;
    const bool focused = HasGridFocus();
    const bool inRange = col >= std::min(col_, anchorCol_) && col <= std::max(col_, anchorCol_) &&
                         row >= std::min(row_, anchorRow_) && row <= std::max(row_, anchorRow_);
    const bool selected = !header && inRange && !(current && focused);

    const QColor back = pal.color(header ? QPalette::Button : selected ? QPalette::Highlight : QPalette::Base);
    const QColor fore = pal.color(header     ? QPalette::ButtonText
                                  : selected ? QPalette::HighlightedText
                                             : QPalette::Text);
    const QColor line = pal.color(header ? QPalette::Dark : QPalette::Button);

    const bool failed = col == failedCol_ && row == failedRow_;
    const FailureColours failure = FailureColoursFor(pal);
    painter.fillRect(cell, failed && !selected ? failure.fill : back);
    painter.fillRect(QRect(cell.left() + cell.width(), cell.top(), GridLine, Pitch), line);
    painter.fillRect(QRect(cell.left(), cell.top() + RowHeight, cell.width(), GridLine), line);
    if (header && cell.width() > 1) {
        painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), 1), pal.color(QPalette::Light));
        painter.fillRect(QRect(cell.left(), cell.top(), 1, RowHeight), pal.color(QPalette::Light));
        painter.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), pal.color(QPalette::Mid));
        painter.fillRect(QRect(cell.right(), cell.top(), 1, RowHeight), pal.color(QPalette::Mid));
    }
    if (cell.width() > TextInset) {
        const std::string_view bytes = store_.Cell(col, row);
        if (!bytes.empty()) {
            // No more of a long text than can show: a character is at least a
            // pixel wide and at most four bytes long.
            const auto shown = static_cast<std::size_t>(cell.width() + 8) * 4;
            painter.setPen(fore);
            painter.drawText(cell.adjusted(TextInset, TextInset, 0, 0),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, DecodeCellStart(bytes, shown));
        }
    }
    if (failed) {
        painter.save();
        painter.setPen(QPen(failure.frame, FailureFrame, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(cell).adjusted(1, 1, -1, -1));
        // A flag in the top right corner, as a spreadsheet marks a cell in error.
        QPainterPath flag;
        flag.moveTo(cell.right() + 1 - FailureFlag - FailureFrame, cell.top());
        flag.lineTo(cell.right() + 1, cell.top());
        flag.lineTo(cell.right() + 1, cell.top() + FailureFlag + FailureFrame);
        flag.closeSubpath();
        painter.fillPath(flag, failure.frame);
        painter.restore();
    }
    if (current && focused && editor_->isHidden() && cell.width() > 2) {
        painter.setPen(QPen(fore, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void StringGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    drawFrame(&painter);
    const GridGeometry geometry = Geometry();
    const QRect& view = geometry.view;
    const QRect dirty = event->rect() & view;
    if (dirty.isEmpty()) return;
    painter.setClipRect(dirty);
    // Right of the last column and below the last row the grid shows its
    // window colour.
    painter.fillRect(dirty, palette().color(QPalette::Base));

    GridGeometry::Widths lefts{};
    int firstCol = leftCol_;
    int endCol = leftCol_;
    for (int x = view.left(); endCol < GridStore::ColCount && x <= dirty.right(); ++endCol) {
        lefts[endCol] = x;
        if (x + widths_[endCol] + GridLine <= dirty.left()) firstCol = endCol + 1;
        x += widths_[endCol] + GridLine;
    }
    const auto drawRow = [&](int row, int top) {
        for (int c = firstCol; c < endCol; ++c) DrawCell(painter, c, row, QRect(lefts[c], top, widths_[c], RowHeight));
    };

    const int dataTop = geometry.DataTop();
    if (dirty.top() < dataTop) drawRow(0, view.top());
    if (dirty.bottom() >= dataTop) {
        const int first = topRow_ + std::max(0, (dirty.top() - dataTop) / Pitch);
        const int last = std::min(LastRow(), topRow_ + (dirty.bottom() - dataTop) / Pitch);
        for (int row = first; row <= last; ++row) drawRow(row, geometry.RowTop(row));
    }

    const QRect marker = drag_.Marker(geometry);
    if (!marker.isEmpty())
        painter.fillRect(
            marker, palette().color(drag_.kind == HeaderDrag::Kind::Sizing ? QPalette::Text : QPalette::Highlight));
}

// ---- assistive technology ----

void StringGrid::AnnounceCurrentCell() { StringGridAccessible::CurrentCellChanged(this); }

void StringGrid::AnnounceTexts(int firstRow, int lastRow, const std::function<bool(int, int)>& written) {
    if (!QAccessible::isActive()) return;
    // Only what is in view: a load or an evaluation writes every row.
    const GridGeometry::Rows rows = Geometry().RowsInView(firstRow, lastRow);
    StringGridAccessible::TextsWritten(this, firstRow == 0, rows.first, rows.last, written);
}

void StringGrid::AnnounceRowCount(int oldCount, int newCount) {
    StringGridAccessible::RowCountChanged(this, oldCount, newCount);
}

// ---- rows put in and taken out ----

void StringGrid::CreateActions() {
    insertRow_ = new QAction(QStringLiteral("&Insert row"), this);
    insertRow_->setObjectName(QStringLiteral("InsertRow"));
    // One sequence each. Qt's key mapping already finds Ctrl+Plus in Shift+=
    // (a US keyboard), in a plus key of its own and in the keypad's; a second
    // sequence that also matched would make the key ambiguous, and it would
    // do nothing.
    insertRow_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    deleteRow_ = new QAction(QStringLiteral("&Delete row"), this);
    deleteRow_->setObjectName(QStringLiteral("DeleteRow"));
    deleteRow_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    for (QAction* action : {insertRow_, deleteRow_, menuKey}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    connect(insertRow_, &QAction::triggered, this, &StringGrid::InsertRow);
    connect(deleteRow_, &QAction::triggered, this, &StringGrid::DeleteRow);
    connect(menuKey, &QAction::triggered, this, &StringGrid::ShowMenuAtCurrentCell);
}

void StringGrid::InsertRow() { store_.InsertRow(row_); }

void StringGrid::DeleteRow() {
    if (LastRow() < 1) return;
    if (LastRow() == 1) {
        // Never down to the header row alone: the last position row is emptied.
        store_.SetCells(1, GridStore::RowTexts{}, (1u << GridStore::ColCount) - 1);
        return;
    }
    store_.DeleteRow(row_);
}

void StringGrid::RowsShifted(int row, int by, int oldCount, int newCount) {
    // A failed cell goes with its row, and with it when it is taken out.
    if (by < 0 && failedRow_ == row) {
        failedCol_ = failedRow_ = -1;
    } else if (failedRow_ > row || (by > 0 && failedRow_ == row)) {
        failedRow_ += by;
    }
    // The current cell keeps its row number, now on the row standing there,
    // and the range shrinks to it.
    const int last = std::max(1, newCount - 1);
    const bool moved = row_ > last;
    row_ = std::min(row_, last);
    anchorCol_ = col_;
    anchorRow_ = row_;
    topRow_ = std::min(topRow_, last);
    ScrollIntoView(col_, row_);
    update();
    PlaceEditor(true);
    if (QAccessible::isActive() && row < std::max(oldCount, newCount)) {
        StringGridAccessible::RowShifted(this, row, by > 0);
        if (moved || row <= row_) AnnounceCurrentCell();
    }
}

void StringGrid::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        ShowMenuAtCurrentCell();
        return;
    }
    // From the mouse only on a position row; the right button moves nothing.
    const QPoint pos = event->pos();
    if (ColumnAt(pos.x()) < 0 || RowAt(pos.y()) < 1) return;
    ShowMenu(event->globalPos(), false);
}

void StringGrid::ShowMenuAtCurrentCell() {
    const QRect cell = CellRect(col_, row_);
    const QPoint at = cell.isEmpty() ? contentsRect().topLeft() : cell.bottomLeft();
    ShowMenu(mapToGlobal(at), editor_->hasFocus());
}

void StringGrid::ShowMenu(const QPoint& globalPos, bool withEditorCommands) {
    // Not exec(): the menu must not hold up the event that opened it.
    QMenu* menu = withEditorCommands && !editor_->isHidden() ? editor_->createStandardContextMenu() : new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* first = menu->actions().value(0);
    menu->insertActions(first, {insertRow_, deleteRow_});
    if (first) menu->insertSeparator(first);
    menu->popup(globalPos);
}

// ---- copying a range ----

QString StringGrid::SelectedRangeText() const {
    if (col_ == anchorCol_ && row_ == anchorRow_) return {};
    QString text;
    for (int row = std::min(row_, anchorRow_); row <= std::max(row_, anchorRow_); ++row) {
        for (int col = std::min(col_, anchorCol_); col <= std::max(col_, anchorCol_); ++col) {
            if (col != std::min(col_, anchorCol_)) text += QLatin1Char('\t');
            text += DecodeCell(store_.Cell(col, row));
        }
        text += QLatin1Char('\n');
    }
    return text;
}

bool StringGrid::CopyRange() {
    const QString text = SelectedRangeText();
    if (text.isEmpty()) return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void StringGrid::MarkFailedCell(int col, int row) {
    if (col == failedCol_ && row == failedRow_) return;
    const QRect before = CellRect(failedCol_, failedRow_);
    failedCol_ = col;
    failedRow_ = row;
    update(before);
    update(CellRect(col, row));
    PlaceEditor();
}
