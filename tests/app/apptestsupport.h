#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <QFile>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/resource.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "app/application.h"
#include "tests/childprocess.h"
#include "app/dialogs.h"
#include "app/tform1.h"
#include "gridview/stringgrid.h"
#include "calc/numberformatsettings.h"

// The main window's controls, found as anything outside the window finds
// them: by object name, which is each control's design name.
class Controls {
public:
    explicit Controls(QWidget& window)
        : grid(Find<StringGrid>(window, "StringGrid1")),
          commission(Find<QLineEdit>(window, "Comission")),
          commissionLabel(Find<QLabel>(window, "Label1")),
          reload(Find<QPushButton>(window, "Button3")),
          save(Find<QPushButton>(window, "Button2")),
          exit(Find<QPushButton>(window, "Button1")),
          panel(Find<QWidget>(window, "Panel2")),
          statusBar(Find<QStatusBar>(window, "StatusBar1")) {}

    StringGrid* grid;
    QLineEdit* commission;
    QLabel* commissionLabel;
    QPushButton* reload;
    QPushButton* save;
    QPushButton* exit;
    QWidget* panel;
    QStatusBar* statusBar;

private:
    template <typename Control>
    static Control* Find(QWidget& window, const char* name) {
        auto* control = window.findChild<Control*>(QLatin1String(name));
        if (!control) qFatal("the window has no control %s", name);
        return control;
    }
};

// Answers the program's boxes and records each one asked, with whether the
// main window was on screen at that moment.
class FakeDialogs : public Dialogs {
public:
    struct Box {
        QString kind;
        QString caption;
        QString text;
        bool windowShown = false;
        // The pointer a box comes up with: the wait pointer of the work
        // before it must be gone.
        bool busyPointer = false;
    };

    std::vector<Box> boxes;
    bool answerYes = false;
    bool answerReplace = false;

    void LoadFailed() override { Record(QStringLiteral("LoadFailed"), {}, {}); }
    void SaveFailed(const QString& text) override { Record(QStringLiteral("SaveFailed"), {}, text); }
    bool ConfirmSaveBeforeExit() override {
        Record(QStringLiteral("ConfirmSaveBeforeExit"), {}, {});
        return answerYes;
    }
    bool ConfirmReplaceUnreadable(const QString& path) override {
        Record(QStringLiteral("ConfirmReplaceUnreadable"), {}, path);
        return answerReplace;
    }
    void FileRolledBack(const QString& path) override { Record(QStringLiteral("FileRolledBack"), {}, path); }
    void ShowError(const QString& caption, const QString& text) override {
        Record(QStringLiteral("ShowError"), caption, text);
    }

    QStringList Kinds() const {
        QStringList kinds;
        for (const Box& box : boxes) kinds << box.kind;
        return kinds;
    }

private:
    void Record(const QString& kind, const QString& caption, const QString& text) {
        bool shown = false;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<TForm1*>(widget) && widget->isVisible()) shown = true;
        boxes.push_back({kind, caption, text, shown, QApplication::overrideCursor() != nullptr});
    }
};

// Points the working directory at a fresh temporary one for one test, so no
// test ever meets the user's data file.
class TemporaryWorkingDirectory {
public:
    TemporaryWorkingDirectory() : previous_(QDir::currentPath()) { QDir::setCurrent(directory_.path()); }
    ~TemporaryWorkingDirectory() { QDir::setCurrent(previous_); }
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    QString Path() const { return directory_.path(); }

private:
    QString previous_;
    QTemporaryDir directory_;
};

inline QByteArray ReadFile(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Makes writes beyond `bytes` fail with "File too large" while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

// What a test of the main window starts from: a fresh temporary working
// directory, decimal commas, and boxes that FakeDialogs answers. The test
// class calls SetUpWindowTest from init() and TearDownWindowTest from
// cleanup().
class WindowFixture {
protected:
    void SetUpWindowTest() {
        directory_.emplace();
        // The journals of saves in place, never in the user's state folder.
        stateDirectory_.emplace();
        qputenv("XDG_STATE_HOME", stateDirectory_->path().toUtf8());
        commaLocale_.emplace(',', '.');
        boxes_ = FakeDialogs();
        Application::Instance()->SetBoxes(&boxes_);
    }
    void TearDownWindowTest() {
        Application::Instance()->SetBoxes(nullptr);
        commaLocale_.reset();
        directory_.reset();
        stateDirectory_.reset();
    }

    std::unique_ptr<TForm1> CreateForm() { return std::make_unique<TForm1>(boxes_); }

    // Created, shown and active, as after start-up.
    std::unique_ptr<TForm1> ShowForm() {
        auto form = CreateForm();
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get())) qWarning("the window did not become active");
        return form;
    }

    std::optional<TemporaryWorkingDirectory> directory_;
    std::optional<QTemporaryDir> stateDirectory_;
    std::optional<ScopedFormatSettings> commaLocale_;
    FakeDialogs boxes_;
};

// Runs a QtTest class under the program's own application object.
// InChildProcess for a test with Qt running.
QString InChild(const std::function<QString()>& body) {
    // Safe only while no other thread might hold a lock the child needs. The
    // test runner's watchdog waits idle, and the child never reaches it.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (task.toInt() == ::getpid() || !name.open(QIODevice::ReadOnly)) continue;
        const QByteArray thread = name.readAll().trimmed();
        if (thread != "QtTest Watchdog")
            return QStringLiteral("can't fork beside thread %1").arg(QString::fromUtf8(thread));
    }
    return QString::fromStdString(InChildProcess([&] { return body().toStdString(); }));
}

#define QUILLBARN_APP_TEST_MAIN(TestClass)      \
    int main(int argc, char** argv) {           \
        Application application(argc, argv);    \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }
