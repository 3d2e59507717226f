#include "vcl/application.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QTranslator>

#include <new>

#include "vcl/qtext.h"
#include "files/exception.h"
#include "vcl/memo.h"
#include "vcl/drafts.h"
#include "vcl/filenotices.h"
#include "files/paths.h"
#include "files/textfile.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vcl {

TApplication *Application = nullptr;

namespace {

// Qt's own event dispatch, where no error may pass: one a handler of Qt's or
// QScintilla's lets out (no memory for a paste of theirs) ends that event
// with the error box, and the event loop goes on.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        bool handled = true;
        runReporting([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

// Qt's and QScintilla's own parts (the file dialogs, the text boxes' context
// menus) in the desktop's language. The program's own texts are not
// translated; nor is its layout mirrored for a right-to-left language: the
// window keeps the direction it had (Qt's -reverse still mirrors it).
void installQtTranslations(QApplication *app)
{
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : {"qtbase", "qscintilla"}) {
        auto *translator = new QTranslator(app);
        if (translator->load(QLocale(), QString::fromLatin1(catalogue), QStringLiteral("_"), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
    QGuiApplication::setLayoutDirection(direction);
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : qtApp(std::make_unique<GuardedApplication>(argc, argv))
{
    Application = this;
    installQtTranslations(qtApp.get());
    SurvivePastFileSizeLimit();
    SetZeroByteNotices({TellTextEndsAtZeroByte, AskReplaceLongerFile});
    QApplication::setApplicationName(fileNameToQt(Title()));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel"));
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(qtApp.get(), &QGuiApplication::commitDataRequest, qtApp.get(), [this](QSessionManager &manager) {
        if (manager.allowsInteraction()) {
            const bool mayEnd = QueryEndSession();
            manager.release();
            if (!mayEnd)
                manager.cancel();
        }
    });
#endif
}

bool TApplication::QueryEndSession()
{
    // With no main window there is nothing to ask, so the session may end.
    return !mainForm || mainForm->CloseQuery();
}

TApplication::~TApplication()
{
    delete mainForm;
    mainForm = nullptr;
    if (Application == this) {
        Application = nullptr;
        SetZeroByteNotices({});
    }
}

void TApplication::Initialize() {}

void TApplication::SetIcon(const char *path)
{
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(path)));
}

void TApplication::setMainForm(TForm *form)
{
    // Only the first form becomes the main window, the one deleted by the destructor; later forms
    // still get their creation event. The pointer is set before DoCreate, so a box opened from
    // that event can already find its owner.
    if (!mainForm)
        mainForm = form;
    form->DoCreate();
}

namespace {
enum class ShowState { Normal, Minimized, Maximized };

// The show state the system asked for at start-up; only Windows passes one.
ShowState startupShowState()
{
#ifdef Q_OS_WIN
    STARTUPINFOW info{};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    // wShowWindow holds a meaningful value only when this flag is set.
    if (info.dwFlags & STARTF_USESHOWWINDOW) {
        switch (info.wShowWindow) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            return ShowState::Minimized;
        case SW_SHOWMAXIMIZED:
            return ShowState::Maximized;
        default:
            break;
        }
    }
#endif
    return ShowState::Normal;
}
} // namespace

int TApplication::Run()
{
    if (!mainForm)
        return 0;
    switch (startupShowState()) {
    case ShowState::Minimized: mainForm->showMinimized(); break;
    case ShowState::Maximized: mainForm->showMaximized(); break;
    case ShowState::Normal: mainForm->show(); break;
    }
    // Over the window, once it shows.
    QTimer::singleShot(0, qtApp.get(), [this] {
        runReporting([this] {
            OpenKeptCopy open;
            if (mainForm && mainForm->OnOpenKeptCopy)
                open = [form = mainForm](const std::string &file, const std::string &copy) {
                    form->OnOpenKeptCopy(form, file, copy);
                };
            // A kept copy opened is the list now: drafts wait for a later
            // start rather than take its place.
            if (TellOfInterruptedSaves(open) || !mainForm)
                return;
            if (auto *drafts = mainForm->findChild<DraftKeeper *>())
                drafts->offerLeft();
        });
    });
    QApplication::exec();
    return 0;
}

void TApplication::ProcessMessages()
{
    // Posted events include the update requests of invalidated widgets, so the
    // repaints happen here, synchronously.
    QCoreApplication::sendPostedEvents();
    // Handlers run inside this call, so a caller's state may have changed when it returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::string TApplication::ExeName() const
{
    return fileNameFromQt(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
}

std::string fileNameFromArgument(const std::string &argument)
{
#ifdef Q_OS_WIN
    return fileNameFromQt(QDir::toNativeSeparators(QFileInfo(QString::fromLocal8Bit(argument.c_str())).absoluteFilePath()));
#else
    // The bytes given name the file, whatever they are; only a relative name
    // gains the current folder.
    if (argument.starts_with('/'))
        return argument;
    return fileNameFromQt(QDir::currentPath()) + '/' + argument;
#endif
}

std::string titleFromExePath(const std::string &exePath)
{
    const size_t slash = exePath.find_last_of(pathSeparators);
    std::string name = slash == std::string::npos ? exePath : exePath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    // Starts at 1, so the first byte keeps its case: "PhraseGrid.v2.exe" is cut to "PhraseGrid"
    // and becomes "Phrasegrid".
    for (size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z')
            name[i] = char(name[i] - 'A' + 'a');
    return name;
}

std::string TApplication::Title() const
{
    return titleFromExePath(ExeName());
}

std::string withFullStop(std::string text)
{
    // The unsigned cast makes UTF-8 bytes past ASCII compare above '.', so a text ending in an
    // accented letter gets its stop, while one ending in ')' stays as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

QWidget *boxOwner()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    return Application ? Application->MainForm() : nullptr;
}

void TApplication::ShowErrorText(const std::string &text) { showError(toQt(withFullStop(text))); }

void TApplication::ShowException(const std::exception &e)
{
    // The user chose to stop: nothing to tell.
    if (dynamic_cast<const EAbort *>(&e))
        return;
    // A file error names the file as the system spells it: shown as the file
    // dialogs show that name.
    if (dynamic_cast<const EFileError *>(&e))
        showError(fileNameToQt(withFullStop(e.what())));
    else if (dynamic_cast<const std::bad_alloc *>(&e))
        ShowErrorText("Out of memory");
    else
        ShowErrorText(e.what());
}

void TApplication::showError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, fileNameToQt(Title()), text, QMessageBox::Ok, boxOwner());
    box.exec();
}

void reportHandlerError(const std::exception &e) noexcept
{
    // Showing the box can itself throw, and an exception leaving a noexcept function ends the
    // program, so a second failure is dropped.
    try {
        if (Application)
            Application->ShowException(e);
    } catch (...) {
    }
}

void reportUnknownHandlerError() noexcept
{
    try {
        if (Application)
            Application->ShowErrorText("Unknown error");
    } catch (...) {
    }
}

} // namespace vcl
