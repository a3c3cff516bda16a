#include "app/tform1.h"

#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTime>
#include <QVBoxLayout>

#include <optional>

#include "app/application.h"
#include "app/busycursor.h"
#include "app/columnwidths.h"
#include "app/dialogs.h"
#include "app/formtexts.h"
#include "app/panel.h"
#include "app/statustext.h"
#include "app/windowplacement.h"
#include "gridview/keychordfilter.h"
#include "gridview/stringgrid.h"
#include "calc/evaluaterows.h"
#include "calc/exception.h"
#include "storage/portfolio.h"

namespace {

// The row margin of a load: at start-up one spare row is left below the
// positions for typing a new one; "Reload data" leaves none.
constexpr int StartUpMargin = 2;
constexpr int ReloadMargin = 1;

QFont PixelFont(const QString& family, int pixelSize, bool bold = false) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QString FileName(const PortfolioResult& result) { return QFile::decodeName(result.file.string().c_str()); }

QPushButton* CreateButton(const char* name, const QString& caption, int left, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 11, 76, 28);
    // Enter clicks a focused button as Space does; outside a dialog Qt does
    // that only for auto-default buttons.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

TForm1::TForm1(Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    CreateControls();
    ConnectEvents();

    Comission->setText(FormTexts::DefaultCommission());
    FormTexts::WriteHeaders(store_);
    FormResize();
    Load(StartUpMargin);
}

void TForm1::CreateControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quillbarn  ver. 1b"));
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 12));
    move(346, 287);
    resize(611, 325);
    WindowPlacement::Install(this);

    StringGrid1 = new StringGrid(store_, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setAccessibleName(QStringLiteral("Positions"));
    CreatePanel();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(true);

    LayOutControls();
}

void TForm1::CreatePanel() {
    Panel2 = new Panel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(49);

    Label1 = new QLabel(FormTexts::CommissionCaption(), Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Designed as 47 pixels from x 20 for a narrow font; a wider stand-in
    // grows leftwards so the label never runs under the commission box.
    const QSize label = Label1->sizeHint().expandedTo(QSize(47, 13));
    Label1->setGeometry(20 + 47 - label.width(), 17, label.width(), label.height());

    // Alt and the underlined letter click a button; the names read out stay
    // the captions without the "&".
    Button3 = CreateButton("Button3", QStringLiteral("&Reload data"), 208, Panel2);
    Button2 = CreateButton("Button2", QStringLiteral("&Save"), 296, Panel2);
    Button1 = CreateButton("Button1", QStringLiteral("E&xit"), 381, Panel2);

    Comission = new QLineEdit(Panel2);
    Comission->setObjectName(QStringLiteral("Comission"));
    Comission->setGeometry(72, 12, 57, 24);
    Comission->setFont(PixelFont(QStringLiteral("System"), 13, true));
    Comission->setCursor(Qt::PointingHandCursor);
    KeyChordFilter::Install(Comission);
    // Read out by its label's caption, as a screen reader announces it.
    Label1->setBuddy(Comission);
}

void TForm1::LayOutControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window may be made as small as the user likes; the columns then
    // shrink to nothing (see FormResize).
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(StringGrid1, 1);
    layout->addWidget(Panel2);
    layout->addWidget(StatusBar1);

    setTabOrder(Button3, Button2);
    setTabOrder(Button2, Button1);
    setTabOrder(Button1, Comission);
    setTabOrder(Comission, StringGrid1);
    // Taken when the window first becomes active.
    Button3->setFocus();
}

void TForm1::ConnectEvents() {
    connect(Button3, &QPushButton::clicked, this, [this] { Application::RunHandler([this] { Button3Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Application::RunHandler([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Application::RunHandler([this] { Button1Click(); }); });
    connect(Comission, &QLineEdit::textChanged, this,
            [this] { Application::RunHandler([this] { ComissionChange(); }); });
    connect(StringGrid1, &StringGrid::Click, this, [this] { Application::RunHandler([this] { StringGrid1Click(); }); });
}

AnsiString TForm1::CommissionText() const { return AnsiString(Comission->text().toUtf8().toStdString()); }

void TForm1::Load(int margin) {
    const PortfolioResult result = WhileBusy([&] { return LoadPortfolio(store_, margin); });
    unreadable_ = !result.ok && !result.missing && !result.notAFile;
    const QString status = result.ok        ? StatusText::Loaded(FileName(result), result.positions)
                           : result.missing ? StatusText::Missing(FileName(result))
                                            : StatusText::Unreadable(FileName(result));
    SetFileStatus(result.rolledBack ? StatusText::AfterRollBack(status) : status);
    if (result.rolledBack) dialogs_.FileRolledBack(FileName(result));
    if (result.ok) return;
    // The box names no cause; the log does.
    qWarning("Can't load %s: %s", DataFileName, result.reason.c_str());
    dialogs_.LoadFailed();
}

bool TForm1::Save() {
    if (unreadable_ && !dialogs_.ConfirmReplaceUnreadable(QString::fromStdString(DataFilePath().string())))
        return false;
    const PortfolioResult result = WhileBusy([&] { return SavePortfolio(store_); });
    if (!result.note.empty()) qWarning("Saving %s: %s", DataFileName, result.note.c_str());
    const QString name = QString::fromUtf8(DataFileName);
    const QString reason = QString::fromUtf8(result.reason);
    if (result.rolledBack) dialogs_.FileRolledBack(FileName(result));
    if (!result.ok) {
        dialogs_.SaveFailed(QStringLiteral("Can't save %1: %2.").arg(name, reason));
        return false;
    }
    unreadable_ = false;
    const QString status = StatusText::Saved(FileName(result), QTime::currentTime());
    SetFileStatus(result.rolledBack ? StatusText::AfterRollBack(status) : status);
    if (!result.durable)
        dialogs_.SaveFailed(
            QStringLiteral("%1 was saved, but its folder could not be synced (%2): the positions may not survive "
                           "a power loss.")
                .arg(name, reason));
    return true;
}

void TForm1::Button2Click() { Save(); }

void TForm1::Button3Click() { Load(ReloadMargin); }

void TForm1::StringGrid1Click() {
    BusyCursor busy;
    try {
        // The grid hears of the million writes of a large portfolio once.
        GridStore::Batch batch(store_);
        EvaluateRows(store_, CommissionText());
    } catch (const Exception& failure) {
        // Shown here as well as in the error box, which still comes.
        ShowFailure(&failure);
        throw;
    } catch (...) {
        ShowFailure(nullptr);
        throw;
    }
    ShowFailure(nullptr);
}

void TForm1::ComissionChange() {
    // Never empty: emptied, the box holds "0". Blanks, letters or a foreign
    // notation stay, and fail only when the evaluation converts them.
    if (Comission->text().isEmpty()) Comission->setText(QStringLiteral("0"));
}

void TForm1::Button1Click() {
    // A failed save keeps the window open: closing would lose every edit
    // since the last save.
    if (dialogs_.ConfirmSaveBeforeExit() && !Save()) return;
    close();
}

void TForm1::FormResize() {
    StringGrid1->SetDefaultColWidth(2);
    const int clientWidth = width();
    StringGrid1->resize(clientWidth, StringGrid1->height());
    const ColumnWidths widths = ColumnWidths::ForGridWidth(StringGrid1->width());
    StringGrid1->SetColWidth(0, widths.first);
    for (int col = 1; col < GridStore::ColCount; ++col) StringGrid1->SetColWidth(col, widths.other);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Application::RunHandler([this] { FormResize(); });
}

void TForm1::SetFileStatus(const QString& text) {
    fileStatus_ = text;
    ShowStatus();
}

// The run's outcome replaces the last one's at once, so the status bar
// changes, and is announced, only when the outcome differs.
void TForm1::ShowFailure(const Exception* failure) {
    const std::optional<FailedCell> cell = failure ? failure->Cell() : std::nullopt;
    if (cell && cell->col != FailedCell::Commission) {
        StringGrid1->MarkFailedCell(cell->col, cell->row);
    } else {
        StringGrid1->ClearFailedCell();
    }
    failureStatus_ =
        cell && failure ? StatusText::Failed(*failure, store_, Label1->text(), Comission->text()) : QString();
    ShowStatus();
}

void TForm1::ShowStatus() {
    // The message is the status bar's accessible name, and a change of it is
    // announced to assistive technology.
    StatusBar1->showMessage(failureStatus_.isEmpty() ? fileStatus_ : failureStatus_);
}
