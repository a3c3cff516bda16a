#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "app/messageboxdialogs.h"

// The application object: the title, the number separators of the user's
// locale, and the error box for every failure that escapes an event handler.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The running application; null before one is made.
    static Application* Instance();

    // The program file's name cut at its first full stop, all after the first
    // character in lower case: "ABC.EXE" gives "Abc", "quillbarn" stays "quillbarn".
    static QString TitleFromProgramFile(const QString& fileName);
    // A message whose last byte is above the full stop (0x2E) gets one:
    // "Boom" -> "Boom.", "Why?" -> "Why?."; "Done.", "Stop!", "a)" and the
    // empty message stay as they are.
    static std::string ErrorBoxText(const std::string& message);

    const QString& Title() const { return title_; }

    Dialogs& Boxes() { return *dialogs_; }
    // Replaces the message boxes, e.g. by a test's answers; null restores them.
    void SetBoxes(Dialogs* dialogs);

    // The whole life of the program: builds the main window, shows it and
    // runs the event loop until it closes. A failure while building is shown
    // in the error box and ends the program. Returns 0 in every case.
    int Run(const std::function<std::unique_ptr<QWidget>()>& createMainWindow);

    // Runs an event handler of the program. A failure must not unwind through
    // Qt's frames, which are built without exception support and would skip
    // their clean-up, so it is held here and shown in the error box once the
    // event that ran the handler has been delivered.
    static void RunHandler(const std::function<void()>& handler) noexcept;

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows `message` in the error box with the full-stop rule applied.
    void ShowError(const std::string& message);

protected:
    bool event(QEvent* event) override;

private:
    void ReadNumberFormats();
    void ShowPendingError();

    QString title_;
    MessageBoxDialogs messageBoxes_;
    Dialogs* dialogs_ = &messageBoxes_;
    // How many notify() calls are under way, and the failure held for the
    // one at pendingDepth_.
    int notifyDepth_ = 0;
    int pendingDepth_ = 0;
    bool hasPending_ = false;
    std::string pendingMessage_;
};
