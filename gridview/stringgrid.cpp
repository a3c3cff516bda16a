#include "gridview/stringgrid.h"

#include "gridview/celleditor.h"
#include "gridview/cellmove.h"
#include "gridview/celltext.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

namespace {

constexpr int Pitch = GridGeometry::Pitch;

std::string_view BytesOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

StringGrid::StringGrid(GridStore& store, QWidget* parent)
    : QFrame(parent), store_(&store), editor_(this), menu_(this), announcer_(*this) {
    widths_.fill(defaultWidth_);
    // The classic sunken border, 2 pixels on each side.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    CellEditor* editor = editor_.Editor();
    // Its context menu and Ctrl+C on a range are the grid's.
    editor->installEventFilter(this);
    connect(menu_.InsertRow(), &QAction::triggered, this, &StringGrid::InsertRow);
    connect(menu_.DeleteRow(), &QAction::triggered, this, &StringGrid::DeleteRow);
    connect(menu_.MenuKey(), &QAction::triggered, this, &StringGrid::ShowMenuAtCurrentCell);
    connect(editor, &QLineEdit::textEdited, this, &StringGrid::WriteEditorText);
    connect(editor, &CellEditor::FocusEntered, this, [this] {
        EnterGrid();
        // Told once Qt has told of the editor taking the focus.
        if (!QAccessible::isActive()) return;
        announcer_.FocusEntered();
        QMetaObject::invokeMethod(this, &StringGrid::AnnounceCurrentCell, Qt::QueuedConnection);
    });
    connect(editor, &CellEditor::FocusLeft, this, &StringGrid::LeaveGrid);
    // The editor's changes are the current cell's. Qt tells them of the
    // editor itself, which clients don't see.
    connect(editor, &QLineEdit::textChanged, this, [this](const QString& text) { announcer_.EditorTextChanged(text); });
    connect(editor, &QLineEdit::cursorPositionChanged, this,
            [this](int, int position) { announcer_.EditorCursorMoved(position); });
    connect(editor, &QLineEdit::selectionChanged, this, [this] { announcer_.EditorSelectionChanged(); });
    store_->SetObserver(this);
}

StringGrid::~StringGrid() {
    disconnect(editor_.Editor(), nullptr, this, nullptr);
    // Qt ends the editor and the actions only after this, and assistive
    // technology may ask about the grid meanwhile: it then finds a plain
    // widget, not the table that reads this view.
    if (QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(table));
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

bool StringGrid::IsEditorOpen() const { return editor_.IsOpen(); }

QLineEdit* StringGrid::Editor() const { return editor_.Editor(); }

QLineEdit* StringGrid::EditorOver(int col, int row) const {
    return row > 0 && col == col_ && row == row_ && editor_.IsOpen() ? editor_.Editor() : nullptr;
}

// ---- geometry ----

GridGeometry StringGrid::Geometry() const { return {contentsRect(), widths_, store_->RowCount(), topRow_, leftCol_}; }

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
    const int leftCol = std::exchange(col_, col);
    const int leftRow = std::exchange(row_, row);
    if (!extend) {
        anchorCol_ = col;
        anchorRow_ = row;
    }
    ScrollIntoView(col, row);
    update();
    PlaceEditor();
    AnnounceCurrentCell();
    if (leftCol != col || leftRow != row) emit CurrentCellLeft(leftCol, leftRow);
}

void StringGrid::SetCurrentCell(int col, int row) {
    if (LastRow() < 1) return;
    MoveTo(std::clamp(col, 0, GridStore::ColCount - 1), std::clamp(row, 1, LastRow()), false);
}

bool StringGrid::KeepCurrentCellIn(int newCount) {
    const int last = std::max(1, newCount - 1);
    const int leftRow = row_;
    row_ = std::min(row_, last);
    anchorRow_ = std::min(anchorRow_, last);
    topRow_ = std::min(topRow_, last);
    ScrollIntoView(col_, row_);
    update();
    if (row_ == leftRow) return false;
    emit CurrentCellLeft(col_, leftRow);
    return true;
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
    if (userEdits_ > 0 && failedRow_ >= first && failedRow_ <= last && written(failedCol_, failedRow_))
        ClearFailedCell();
    AnnounceTexts(first, last, written);
    // A write from elsewhere into the current cell shows in the editor, with
    // the whole new text selected; the editor's own writes are already there.
    if (editor_.Writing() || !editor_.WasShown() || row_ < first || row_ > last || row_ > LastRow() ||
        !written(col_, row_))
        return;
    editor_.Want();
    PlaceEditor(true);
}

void StringGrid::RowCountChanged(int oldCount, int newCount) {
    const bool moved = KeepCurrentCellIn(newCount);
    PlaceEditor();
    announcer_.RowCountChanged(oldCount, newCount);
    if (moved) AnnounceCurrentCell();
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
    const bool moved = KeepCurrentCellIn(newCount);
    anchorCol_ = col_;
    anchorRow_ = row_;
    PlaceEditor(true);
    if (row < std::max(oldCount, newCount)) {
        announcer_.RowShifted(row, by > 0);
        if (moved || row <= row_) AnnounceCurrentCell();
    }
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
    if (editor_.Col() >= 0) editor_.FollowColumn(follow(editor_.Col()));
    update();
    PlaceEditor();
    AnnounceTexts(0, LastRow(), [](int, int) { return true; });
}

void StringGrid::StoreEnded() {
    ended_ = std::make_unique<GridStore>(1);
    store_ = ended_.get();
    update();
}

// ---- focus and the editor ----

bool StringGrid::HasGridFocus() const { return hasFocus() || editor_.Editor()->hasFocus(); }

void StringGrid::EnterGrid() {
    if (!editor_.Enter()) return;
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
    if (now == this || now == editor_.Editor()) return;
    if (editor_.Leave()) qApp->removeEventFilter(this);
    update();
}

void StringGrid::PlaceEditor(bool reload, Qt::FocusReason reason) {
    QRect area;
    if (editor_.Wanted() && store_->RowCount() > 1) area = CellRect(col_, row_);
    // Inside the frame of a failed cell, so the frame stays in sight.
    constexpr int frame = CellPainter::FailureFrame;
    if (col_ == failedCol_ && row_ == failedRow_) area.adjust(frame, frame, -frame, -frame);
    editor_.Place(area, col_, row_, *store_, reload, reason);
}

void StringGrid::WriteCell(int col, int row, const QString& text) {
    // The editor's text goes back in the encoding it came in; another cell's
    // in the encoding it has.
    const bool fromEditor = editor_.Shows(col, row);
    const EncodedCell cell = fromEditor ? editor_.Encode(text) : EncodeCell(text, EncodingOf(store_->Cell(col, row)));
    const UserEdit edit(*this);
    if (fromEditor) {
        const auto writing = editor_.WhileWriting();
        store_->SetCell(col, row, BytesOf(cell.bytes));
    } else {
        store_->SetCell(col, row, BytesOf(cell.bytes));
    }
}

void StringGrid::WriteEditorText(const QString& text) {
    if (editor_.Col() >= 0) WriteCell(editor_.Col(), editor_.Row(), text);
}

void StringGrid::EditCell(int col, int row, int start, int end, const QString& text) {
    if (col < 0 || col >= GridStore::ColCount || row < 1 || row > LastRow()) return;
    if (EditorOver(col, row)) {
        editor_.Editor()->Replace(start, end, text);
    } else {
        WriteCell(col, row, CellEditor::Replaced(DecodeCell(store_->Cell(col, row)), start, end, text));
    }
}

void StringGrid::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    announcer_.FocusEntered();
    const bool refocusing = editor_.Refocusing();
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
    if (watched == editor_.Editor()) {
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
    } else {
        // The current cell pressed again: the editor opens on it where it
        // stands, without scrolling.
        if (!extend) {
            anchorCol_ = col;
            anchorRow_ = row;
        }
        editor_.Want();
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
        store_->MoveColumn(outcome.col, outcome.value);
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
    editor_.Shown();
}

// ---- drawing ----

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
    const CellPainter cells(palette());
    const bool focused = HasGridFocus();
    const auto drawRow = [&](int row, int top) {
        const GridStore::RowTexts texts = store_->RowCells(row);
        for (int c = firstCol; c < endCol; ++c)
            cells.Paint(painter, QRect(lefts[c], top, widths_[c], RowHeight), LookOf(c, row, focused), texts[c]);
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

CellPainter::Look StringGrid::LookOf(int col, int row, bool focused) const {
    const bool current = col == col_ && row == row_;
    const bool inRange = col >= std::min(col_, anchorCol_) && col <= std::max(col_, anchorCol_) &&
                         row >= std::min(row_, anchorRow_) && row <= std::max(row_, anchorRow_);
    CellPainter::Look look;
    look.header = row == 0;
    look.selected = !look.header && inRange && !(current && focused);
    look.failed = col == failedCol_ && row == failedRow_;
    look.focusFrame = current && focused && !editor_.IsOpen();
    return look;
}

// ---- assistive technology ----

void StringGrid::AnnounceTexts(int firstRow, int lastRow, const std::function<bool(int, int)>& written) {
    if (!QAccessible::isActive()) return;
    // Only what is in view: a load or an evaluation writes every row.
    const GridGeometry::Rows rows = Geometry().RowsInView(firstRow, lastRow);
    announcer_.TextsWritten(firstRow == 0, rows.first, rows.last, written);
}

// ---- rows put in and taken out ----

void StringGrid::InsertRow() { store_->InsertRow(row_); }

void StringGrid::DeleteRow() {
    if (LastRow() < 1) return;
    if (LastRow() == 1) {
        // Never down to the header row alone: the last position row is emptied.
        store_->SetCells(1, GridStore::RowTexts{}, (1u << GridStore::ColCount) - 1);
        return;
    }
    store_->DeleteRow(row_);
}

// ---- the menu ----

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
    ShowMenu(mapToGlobal(at), editor_.Editor()->hasFocus());
}

void StringGrid::ShowMenu(const QPoint& globalPos, bool withEditorCommands) {
    menu_.Popup(globalPos, withEditorCommands && editor_.IsOpen() ? editor_.Editor() : nullptr);
}

// ---- copying a range ----

QString StringGrid::SelectedRangeText() const {
    if (col_ == anchorCol_ && row_ == anchorRow_) return {};
    QString text;
    for (int row = std::min(row_, anchorRow_); row <= std::max(row_, anchorRow_); ++row) {
        for (int col = std::min(col_, anchorCol_); col <= std::max(col_, anchorCol_); ++col) {
            if (col != std::min(col_, anchorCol_)) text += QLatin1Char('\t');
            text += DecodeCell(store_->Cell(col, row));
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

// ---- the failure mark ----

void StringGrid::MarkFailedCell(int col, int row) {
    if (col == failedCol_ && row == failedRow_) return;
    const QRect before = CellRect(failedCol_, failedRow_);
    failedCol_ = col;
    failedRow_ = row;
    update(before);
    update(CellRect(col, row));
    PlaceEditor();
}
