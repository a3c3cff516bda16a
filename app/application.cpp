/*
 * Runs the event loop and turns exceptions that escape the program's code into error boxes. Inside
 * an event, RunHandler stores a handler's failure with the current notify depth, and notify shows
 * it once the delivery at that depth has returned. Failures that reach notify or Run directly are
 * caught there. All of these end in ShowError, which uses the dialogs set at the time.
 */
#include "app/application.h"

#include <QEvent>
#include <QFileInfo>
#include <QIcon>

#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "app/accessiblefactory.h"
#include "app/localenumberformats.h"
#include "app/memoryreserve.h"
#include "calc/exception.h"

namespace {

// Short enough to need no memory of its own.
constexpr const char* OutOfMemory = "Out of memory";

// Runs `work`: the message of a failure that escapes it, if one does. Ours
// carry theirs; anything else thrown is a library's, and says what().
template <typename Work>
std::optional<std::string> FailureOf(Work&& work) {
    try {
        work();
    } catch (const Exception& failure) {
        return failure.Message();
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base, whose branch would otherwise give the
        // library's wording.
        return OutOfMemory;
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return std::nullopt;
}

QIcon ProgramIcon() {
    // Without Qt's SVG plugin the drawing can't be read; the picture rendered
    // from it stands in.
    QIcon drawing(QStringLiteral(":/quillbarn.svg"));
    return drawing.isNull() ? QIcon(QStringLiteral(":/quillbarn.png")) : drawing;
}

}  // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv), title_(TitleFromProgramFile(QFileInfo(applicationFilePath()).fileName())) {
    setWindowIcon(ProgramIcon());
    setDesktopFileName(QStringLiteral("org.quillbarn.Quillbarn"));
    InstallAccessibleFactory();
    MemoryReserve::Install();
    ReadNumberFormats();
}

Application::~Application() = default;

Application* Application::Instance() { return qobject_cast<Application*>(QCoreApplication::instance()); }

QString Application::TitleFromProgramFile(const QString& fileName) {
    // A name that begins with a full stop is cut to nothing, so the title is empty.
    const qsizetype stop = fileName.indexOf(QLatin1Char('.'));
    QString name = stop < 0 ? fileName : fileName.left(stop);
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

std::string Application::ErrorBoxText(const std::string& message) {
    // The cast keeps UTF-8 bytes from 0x80 up positive where char is signed, so a message ending
    // in "é" gets its full stop too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E) return message + '.';
    return message;
}

void Application::SetBoxes(Dialogs* dialogs) { dialogs_ = dialogs ? dialogs : &messageBoxes_; }

int Application::Run(const std::function<std::unique_ptr<QWidget>()>& createMainWindow) {
    const std::optional<std::string> failure = FailureOf([&] {
        const std::unique_ptr<QWidget> window = createMainWindow();
        window->show();
        exec();
    });
    // The window belongs to the lambda, so it is already destroyed when this box opens.
    if (failure) ShowError(*failure);
    return 0;
}

void Application::RunHandler(const std::function<void()>& handler) noexcept {
    // An earlier shortage may have spent the reserve; it is filled again before the handler
    // allocates.
    MemoryReserve::Renew();
    std::optional<std::string> failure = FailureOf(handler);
    if (!failure) return;
    Application* application = Instance();
    if (!application) std::terminate();
    if (application->notifyDepth_ == 0) {
        // Not inside an event: nothing of Qt's lies between here and the caller.
        application->ShowError(*failure);
    } else if (!application->hasPending_) {
        // The first failure is kept until it is shown; others that arrive meanwhile are dropped.
        application->hasPending_ = true;
        application->pendingDepth_ = application->notifyDepth_;
        application->pendingMessage_ = *std::move(failure);
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    ++notifyDepth_;
    bool result = false;
    const std::optional<std::string> failure = FailureOf([&] { result = QApplication::notify(receiver, event); });
    --notifyDepth_;
    // The depth is already lowered, so + 1 means the delivery that just ended: a failure held at
    // depth 2 is shown while the event at depth 1 is still under way.
    if (hasPending_ && pendingDepth_ == notifyDepth_ + 1) ShowPendingError();
    if (failure) ShowError(*failure);
    return result;
}

void Application::ShowPendingError() {
    // Cleared before the box opens, because a modal box delivers events whose handlers may need to
    // hold a new failure.
    hasPending_ = false;
    ShowError(std::exchange(pendingMessage_, {}));
}

void Application::ShowError(const std::string& message) {
    dialogs_->ShowError(title_, QString::fromUtf8(ErrorBoxText(message)));
}

bool Application::event(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) ReadNumberFormats();
    return QApplication::event(event);
}

void Application::ReadNumberFormats() { LocaleNumberFormats::Read(); }
