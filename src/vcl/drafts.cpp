#include "vcl/drafts.h"

#include <QCoreApplication>
#include <QSemaphore>

#include <cstdlib>
#include <memory>
#include <vector>

#include "vcl/dialogs.h"
#include "vcl/filenotices.h"
#include "vcl/memo.h"

namespace vcl {

namespace {

// Every keeper alive, on the thread of the window they belong to.
std::vector<DraftKeeper *> keepers;
std::thread::id windowThread;
// The drafts were written as the display went away.
std::atomic<bool> keptAtEnd{false};

void keepAll()
{
    for (DraftKeeper *keeper : keepers)
        keeper->keepNow();
}

// Whatever ends the program with exit() from the window's thread (Qt's X11
// platform does, from its event loop, when the X server goes away): the
// window and its memo are still whole then (nothing is unwound), and nothing
// of the editor runs at that moment, so the last edits are written from
// here. Only on the window's own thread: an exit from any other would race
// the window, and the timed draft stands. Handlers run in the reverse order
// of their registration: this one, made once the window exists, runs before
// the statics of Qt and the libraries are gone; it uses none but the
// editor's own buffer and the system's calls.
void keepAtExit()
{
    if (std::this_thread::get_id() == windowThread && !keptAtEnd.load())
        keepAll();
}

// Qt's Wayland platform ends the program with _exit(), which runs no exit
// handler, right after it says why; so does its X11 one with exit(). The
// message is the last moment there is: the draft is written before it is
// passed on. On the window's thread at once (nothing of the editor runs
// while the platform reads its connection); from another thread, by the
// window's thread, waited for a few seconds at most, since that thread may
// itself wait for the platform.
QtMessageHandler passOn = nullptr;

bool displayLost(const QString &message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"))
           || message.startsWith(QLatin1String("The Wayland connection broke"))
           || message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void keepOnce()
{
    if (!keptAtEnd.exchange(true))
        keepAll();
}

void heard(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // (Qt 6.4's Wayland platform says it on its event thread, then again on
    // the window's.)
    static std::atomic<bool> asked{false};
    if (displayLost(message)) {
        if (std::this_thread::get_id() == windowThread) {
            keepOnce();
        } else if (QCoreApplication *app = QCoreApplication::instance(); app && !asked.exchange(true)) {
            auto done = std::make_shared<QSemaphore>();
            QMetaObject::invokeMethod(app, [done] { keepOnce(); done->release(); }, Qt::QueuedConnection);
            done->tryAcquire(1, 5000);
        }
    }
    if (passOn)
        passOn(type, context, message);
}

} // namespace

DraftKeeper::DraftKeeper(TMemo *memo, TOpenDialog *listFile) : QObject(memo), memo(memo), listFile(listFile)
{
    idle.setSingleShot(true);
    longest.setSingleShot(true);
    setDelays(3000, 30000);
    connect(&idle, &QTimer::timeout, this, [this] { write(); });
    connect(&longest, &QTimer::timeout, this, [this] { write(); });
    if (keepers.empty() && windowThread == std::thread::id()) {
        windowThread = std::this_thread::get_id();
        std::atexit(keepAtExit);
        passOn = qInstallMessageHandler(heard);
    }
    keepers.push_back(this);
    OnEndingSignal(QCoreApplication::instance(), keepAll);
}

DraftKeeper::~DraftKeeper()
{
    std::erase(keepers, this);
    keepNow();
    stopWriting();
}

void DraftKeeper::setDelays(int idleMs, int longestMs)
{
    idle.setInterval(idleMs);
    longest.setInterval(longestMs);
}

void DraftKeeper::changed()
{
    unsaved = true;
    lastChange = std::time(nullptr);
    idle.start();
    if (!longest.isActive())
        longest.start();
}

void DraftKeeper::dropped()
{
    unsaved = false;
    idle.stop();
    longest.stop();
    stopWriting();
    file.remove();
}

ListDraft DraftKeeper::snapshot() const
{
    return {memo->Lines()->Text(), listFile ? listFile->FileName() : std::string(), memo->Lines()->Encoding(),
            int64_t(lastChange), memo->Lines()->File()};
}

void DraftKeeper::write()
{
    idle.stop();
    longest.stop();
    if (!unsaved)
        return;
    // One at a time: this one once the last is written.
    if (writing.load()) {
        idle.start(250);
        return;
    }
    ListDraft draft = snapshot();
    if (worker.joinable())
        worker.join();
    stop = false;
    writing = true;
    worker = std::thread([this, draft = std::move(draft)] {
        const std::string why = file.keep(draft, &stop);
        ++count;
        writing = false;
        if (!why.empty())
            QMetaObject::invokeMethod(this, [this, why] { failed(why); }, Qt::QueuedConnection);
    });
}

void DraftKeeper::stopWriting()
{
    stop = true;
    if (worker.joinable())
        worker.join();
}

void DraftKeeper::waitForWrite()
{
    if (worker.joinable())
        worker.join();
}

void DraftKeeper::keepNow()
{
    stopWriting();
    if (!unsaved)
        return;
    idle.stop();
    longest.stop();
    stop = false;
    const std::string why = file.keep(snapshot());
    ++count;
    (void)why;   // nothing can be told any more, or it is told by the next timed draft
}

void DraftKeeper::failed(const std::string &why)
{
    // Once a run: the edits are still in the window.
    if (told)
        return;
    told = true;
    TellDraftNotKept(why);
}

void DraftKeeper::offerLeft()
{
    std::vector<LeftDraft> left = leftDrafts();
    for (LeftDraft &l : left) {
        if (!AskRestoreDraft(l.draft.fileName, l.draft.changed)) {
            l.remove();
            continue;
        }
        memo->Lines()->SetText(l.draft.text);
        memo->Lines()->SetEncoding(l.draft.encoding);
        memo->Lines()->SetFile(l.draft.known);
        if (listFile)
            listFile->SetFileName(l.draft.fileName);
        // The list is this window's draft now, on the disk before the old
        // one goes.
        lastChange = std::time_t(l.draft.changed);
        keepNow();
        l.remove();
        return;
    }
}

} // namespace vcl
