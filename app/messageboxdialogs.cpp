/*
 * Shows each message of the Dialogs interface as a modal QMessageBox and waits until the user
 * closes it. The two file failures share one helper, while the confirmations turn the pressed
 * button into a bool, where anything but Yes is false. Each box lives on the stack for one call
 * with the active window as its parent, so nothing is kept between calls.
 */
#include "app/messageboxdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

namespace {

// QMessageBox centres itself over its parent; the exit question stands in the
// middle of the screen instead. Its size is only known once it is shown.
class ScreenCentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // The base class runs first because it settles the box's size; the frame is then centred on
    // the part of the screen that is free for windows. With a free area of 1920 by 1040 at 0,0, a
    // frame of 400 by 200 goes to 760,420.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (QScreen* current = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(current->availableGeometry().center());
            // move() positions the window including its frame, so the corner has to come from
            // frameGeometry() and not from geometry().
            move(frame.topLeft());
        }
    }
};

// Cancel is offered beside OK, but the answer is dropped: either button just closes the box.
void ShowFileError(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("File Error"), text, QMessageBox::Ok | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace

void MessageBoxDialogs::LoadFailed() {
    ShowFileError(QStringLiteral("Can't perform one of the following file operations: Open, Seek, Read, Close."));
}

void MessageBoxDialogs::SaveFailed(const QString& text) { ShowFileError(text); }

bool MessageBoxDialogs::ConfirmSaveBeforeExit() {
    ScreenCentredMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                                QStringLiteral("Save your changes before exit?"), QMessageBox::Yes | QMessageBox::No,
                                QApplication::activeWindow());
    // Spelled out so Y and N stay the accelerators whatever the theme names them.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Yes"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box counts as No, on which Button1Click closes the window without
    // saving.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool MessageBoxDialogs::ConfirmReplaceUnreadable(const QString& path) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Confirm"),
                    QStringLiteral("%1 could not be read when it was last loaded, so the grid does not hold its "
                                   "positions. Replace it with the grid?")
                        .arg(path),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Yes"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    // Replacing positions nobody has seen takes a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    // Dismissing the box gives false as well, and TForm1::Save then returns before it writes.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MessageBoxDialogs::FileRolledBack(const QString& path) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Interrupted Save"),
                    QStringLiteral("%1 was found part written by a save that was interrupted (a crash, a killed "
                                   "program or a power loss). It was rolled back to the positions it held before "
                                   "that save.")
                        .arg(path),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void MessageBoxDialogs::ShowError(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
