/*
 * Tests the application object: the title and error text it derives, what it does with failures
 * thrown in event handlers, how it runs a window, and where its number separators come from.
 * Failures are provoked by sending a User event to a FailingObject, and show up as boxes recorded
 * by FakeDialogs, which init installs afresh. All tests share the one Application that main builds
 * under a German locale. main also copies the separators into the test object before a test can
 * change them.
 */
#include <QEvent>
#include <QLocale>
#include <QTimer>

#include <stdexcept>

#include "apptestsupport.h"
#include "calc/exception.h"
#include "calc/numberformatsettings.h"

namespace {

// An object whose event handling fails the way a handler of the program can.
class FailingObject : public QObject {
public:
    // The first two throw out of event() with different exception types; the third throws inside
    // Application::RunHandler, so nothing leaves event().
    enum class Kind { ProgramFailure, LibraryFailure, HeldByRunHandler };

    explicit FailingObject(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    // Becomes true only when RunHandler has returned normally, which lets a test tell whether a
    // box came up before or after that.
    bool handlerFinished = false;

    bool event(QEvent* event) override {
        // Only User events fail; the rest, which Qt may send by itself, are handled as usual.
        if (event->type() != QEvent::User) return QObject::event(event);
        switch (kind_) {
            case Kind::ProgramFailure:
                throw EConvertError(message_);
            case Kind::LibraryFailure:
                throw std::runtime_error(message_);
            case Kind::HeldByRunHandler:
                // RunHandler has to catch this. If it let the exception through, the next line
                // would not run.
                Application::RunHandler([this] { throw EVariantError(message_); });
                handlerFinished = true;
                return true;
        }
        return false;
    }

private:
    Kind kind_;
    std::string message_;
};

}  // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private:
    FakeDialogs boxes_;

private slots:
    void init() {
        // Starts each test with no recorded boxes, so that counts and indexes refer to that test
        // alone.
        boxes_ = FakeDialogs();
        Application::Instance()->SetBoxes(&boxes_);
    }
    // Also takes out the local Watcher that one test installs in place of boxes_.
    void cleanup() { Application::Instance()->SetBoxes(nullptr); }

    // The rows fix the rule: cut at the first stop, keep the first character as it is, and put the
    // rest in lower case. "ABC.EXE" becomes "ABC", then "Abc".
    void titleFromProgramFile_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        // clang-format off
        QTest::newRow("lower case") << "quillbarn" << "quillbarn";
        QTest::newRow("upper case with extension") << "ABC.EXE" << "Abc";
        QTest::newRow("cut at the first stop") << "my.prog.bin" << "my";
        QTest::newRow("mixed") << "QUILL-Barn2" << "Quill-barn2";
        QTest::newRow("one character") << "q" << "q";
        QTest::newRow("stop first") << ".hidden" << "";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void titleFromProgramFile() {
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QCOMPARE(Application::TitleFromProgramFile(fileName), title);
    }

    // Follows from the executable's name, so renaming the test program breaks this and the caption
    // checked below.
    void titleOfThisProgram() { QCOMPARE(Application::Instance()->Title(), QStringLiteral("application_test")); }

    // A stop is added when the last byte is greater than '.', 0x2E. So '/', 0x2F, gets one, and so
    // does '?', 0x3F, while '-', 0x2D, and '!', 0x21, stay as they are.
    void errorBoxText_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("letter") << QByteArray("Invalid variant type conversion")
                                << QByteArray("Invalid variant type conversion.");
        QTest::newRow("digit") << QByteArray("code 7") << QByteArray("code 7.");
        QTest::newRow("colon") << QByteArray("reason:") << QByteArray("reason:.");
        QTest::newRow("question mark") << QByteArray("Why?") << QByteArray("Why?.");
        QTest::newRow("slash, just above the stop") << QByteArray("a/") << QByteArray("a/.");
        QTest::newRow("full stop") << QByteArray("Done.") << QByteArray("Done.");
        QTest::newRow("exclamation mark") << QByteArray("Stop!") << QByteArray("Stop!");
        QTest::newRow("comma") << QByteArray("a,") << QByteArray("a,");
        QTest::newRow("hyphen") << QByteArray("a-") << QByteArray("a-");
        QTest::newRow("closing parenthesis") << QByteArray("(a)") << QByteArray("(a)");
        QTest::newRow("apostrophe") << QByteArray("'a'") << QByteArray("'a'");
        QTest::newRow("blank") << QByteArray("a ") << QByteArray("a ");
        // The last byte is 0xA9. Compared as a signed char it would be negative, below the stop,
        // and get none; this row holds the comparison to unsigned bytes.
        QTest::newRow("byte above 0x7f") << QByteArray("caf\xc3\xa9") << QByteArray("caf\xc3\xa9.");
        // There is no last byte to look at, and no lone stop may appear.
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
    }
    void errorBoxText() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, text);
        QCOMPARE(QByteArray::fromStdString(Application::ErrorBoxText(message.toStdString())), text);
    }

    void failureEscapingAnEventIsShown_data() {
        QTest::addColumn<int>("kind");
        // Passed as int, so that the enum need not be declared to Qt's metatype system; the test
        // casts it back.
        QTest::newRow("program failure") << int(FailingObject::Kind::ProgramFailure);
        QTest::newRow("library failure") << int(FailingObject::Kind::LibraryFailure);
        QTest::newRow("held by the handler guard") << int(FailingObject::Kind::HeldByRunHandler);
    }
    void failureEscapingAnEventIsShown() {
        QFETCH(int, kind);
        FailingObject object(FailingObject::Kind(kind), "Something went wrong");
        QEvent event(QEvent::User);
        // sendEvent delivers at once, so the box must have been recorded when it returns, without
        // an event loop. All three kinds must look the same to the user.
        QCoreApplication::sendEvent(&object, &event);
        QCOMPARE(boxes_.Kinds(), QStringList{"ShowError"});
        QCOMPARE(boxes_.boxes[0].caption, QStringLiteral("application_test"));
        QCOMPARE(boxes_.boxes[0].text, QStringLiteral("Something went wrong."));

        // The program goes on: the next event is delivered as usual.
        QCoreApplication::sendEvent(&object, &event);
        QCOMPARE(boxes_.boxes.size(), std::size_t{2});
    }

    void guardedFailureIsShownOnceItsEventIsDone() {
        FailingObject object(FailingObject::Kind::HeldByRunHandler, "late");
        bool finishedWhenShown = false;
        // Notes the state of the failing object at the moment the box comes up, then records the
        // box as usual. Both pointers must be set before it is installed.
        struct Watcher : FakeDialogs {
            FailingObject* object;
            bool* finished;
            void ShowError(const QString& caption, const QString& text) override {
                *finished = object->handlerFinished;
                FakeDialogs::ShowError(caption, text);
            }
        } watcher;
        watcher.object = &object;
        watcher.finished = &finishedWhenShown;
        Application::Instance()->SetBoxes(&watcher);
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&object, &event);
        QCOMPARE(watcher.Kinds(), QStringList{"ShowError"});
        // True only if the box waited until the handler had gone on past RunHandler.
        QVERIFY(finishedWhenShown);
    }

    void failureWhileBuildingTheWindowEndsTheProgram() {
        // The return type is spelled out because a body that only throws would be deduced as void.
        // Run must return by itself here, as there is no window whose closing could end it.
        const int code = Application::Instance()->Run(
            []() -> std::unique_ptr<QWidget> { throw EConvertError("Can't build the window"); });
        // The exit code does not tell of the failure; only the box does.
        QCOMPARE(code, 0);
        QCOMPARE(boxes_.Kinds(), QStringList{"ShowError"});
        QCOMPARE(boxes_.boxes[0].text, QStringLiteral("Can't build the window."));
    }

    void runShowsTheWindowAndEndsWhenItCloses() {
        QWidget* shown = nullptr;
        // Noted while the program runs, since the window may no longer exist when Run returns.
        bool wasVisible = false;
        const int code = Application::Instance()->Run([&] {
            auto window = std::make_unique<QWidget>();
            shown = window.get();
            // Fires once the event loop runs, by which time Run must have shown the window.
            // Closing it, the last window, is what ends the loop.
            QTimer::singleShot(0, window.get(), [&] {
                wasVisible = shown->isVisible();
                shown->close();
            });
            return window;
        });
        QCOMPARE(code, 0);
        QVERIFY(wasVisible);
        QVERIFY(boxes_.boxes.empty());
    }

    void startUpReadsTheSeparatorsOfTheSystemLocale() {
        // main() below runs under a German locale: decimal comma, thousands point.
        QCOMPARE(settingsAtStartUp.DecimalSeparator, ',');
        QCOMPARE(settingsAtStartUp.ThousandSeparator, '.');
    }

    void localeChangeRereadsTheSeparators() {
        // Values the German locale can't give: finding ',' and '.' afterwards proves that the
        // event made the program read them again.
        ScopedFormatSettings scoped('x', 'y');
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QCOMPARE(NumberFormatSettings::Current().DecimalSeparator, ',');
        QCOMPARE(NumberFormatSettings::Current().ThousandSeparator, '.');
    }

public:
    // Public because main fills it in, between building the Application and running the tests.
    NumberFormatSettings settingsAtStartUp;
};

int main(int argc, char** argv) {
    // Has to come before the Application is built, which reads the locale as it starts. LC_ALL
    // overrides the other locale variables, so the result does not depend on the user's own.
    qputenv("LC_ALL", "de_DE.UTF-8");
    Application application(argc, argv);
    ApplicationTest test;
    test.settingsAtStartUp = NumberFormatSettings::Current();
    return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
