/*
 * Answers modal boxes while the code that opened them is blocked in its own event loop. A timer
 * polls for the active modal widget and hands it to the next step, whose action returns an empty
 * string on success or the reason it could not act. A step that closes its box counts as done once
 * that box is hidden; other steps leave it open for the step after them. The first failure stops
 * the sequence and dismisses the open boxes, so the blocked code can return and the test can
 * report it. The rest builds such steps for plain boxes and for Qt's own file dialog.
 */
#include "support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QWindow>
#include <utility>

namespace modal {

namespace {

// Actions are delivered from the event loop, not from inside the step: a box
// that opens another one (an overwrite question) must not block the timer.
template <typename F>
void later(QObject *context, F f)
{
    // With a context object, Qt drops the call if that object is destroyed first, so the raw
    // pointers captured by the callers do not dangle.
    QTimer::singleShot(0, context, std::move(f));
}

// Clicks a dialog's button from the event loop; why not, when it can't.
QString clickLater(QPushButton *button, const QString &role, std::function<void()> justBefore = {})
{
    if (!button)
        return QStringLiteral("no %1 button").arg(role);
    if (!button->isEnabled())
        return QStringLiteral("%1 button \"%2\" disabled").arg(role, button->text());
    // justBefore runs in the same turn of the event loop as the click, after the step's own checks
    // have passed.
    later(button, [button, justBefore = std::move(justBefore)] {
        if (justBefore)
            justBefore();
        QTest::mouseClick(button, Qt::LeftButton);
    });
    // Empty means the click is queued, not that it has happened.
    return {};
}

} // namespace

// Gives, for example, QMessageBox "Title" saying "text". Null is accepted because callers pass on
// activeModalWidget() or a box that may be gone.
QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("no modal widget");
    QString d = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + w->windowTitle() + u'"';
    if (auto *box = qobject_cast<const QMessageBox *>(w))
        d += QStringLiteral(" saying \"") + box->text() + u'"';
    return d;
}

// qWait keeps events running between checks. The condition gets one last look after the timeout,
// since it may have come true during the final wait.
bool waitFor(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return cond();
        QTest::qWait(10);
    }
    return true;
}

void dismissAll()
{
    // The bound keeps a box that refuses to close, or one that keeps opening another, from looping
    // forever.
    for (int i = 0; i < 16; ++i) {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
        QCoreApplication::processEvents();
    }
}

NoBox::NoBox()
{
    QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            // Names just the topmost box; others beneath it are dismissed in the same go without
            // being recorded.
            seen += (seen.isEmpty() ? QString() : QStringLiteral("; ")) + describe(w);
            dismissAll();
        }
    });
    timer.start(10);
}

// --- Answer ------------------------------------------------------------------

Answer::Answer(std::initializer_list<Step> steps, int timeoutMs) : Answer(std::vector<Step>(steps), timeoutMs) {}

// In the body, "steps" means the parameter, which has already been moved from, so don't read it
// there. The clock starts here, so the first step's timeout includes whatever runs before its box
// opens.
Answer::Answer(std::vector<Step> steps, int timeoutMs) : steps(std::move(steps)), timeoutMs(timeoutMs)
{
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &timer, [this] { poll(); });
    clock.start();
    timer.start();
}

bool Answer::ok()
{
    // The blocked code may return right after its box hides, before the next poll. Without
    // settling here, a finished last step would count as undone.
    settle();
    return failure.isEmpty() && next == steps.size();
}

const char *Answer::why()
{
    settle();
    QString text = failure;
    if (text.isEmpty() && waitingClose)
        text = QStringLiteral("step %1 (%2): still waiting for %3 to close")
                   .arg(next + 1).arg(steps[next].what, describe(acted));
    else if (text.isEmpty() && next < steps.size())
        text = QStringLiteral("step %1 of %2 (%3) never ran: no modal box was open")
                   .arg(next + 1).arg(steps.size()).arg(steps[next].what);
    // The returned pointer refers to this member, so it is good until the next call or the end of
    // this object.
    message = text.toLocal8Bit();
    return message.constData();
}

void Answer::fail(const QString &text)
{
    // next still points at the failing step, so with next == 1 and three steps the text begins
    // "step 2 of 3".
    failure = QStringLiteral("step %1 of %2 (%3): ").arg(next + 1).arg(steps.size()).arg(steps[next].what) + text;
    timer.stop();
    dismissAll();
}

// A closing step is done once its box is hidden or gone.
bool Answer::settle()
{
    // A null acted counts as closed. False also means that no close was being waited for.
    if (!waitingClose || (acted && acted->isVisible()))
        return false;
    waitingClose = false;
    acted = nullptr;
    ++next;
    // Gives the following step its full timeout.
    clock.restart();
    if (next >= steps.size())
        timer.stop();
    return true;
}

void Answer::poll()
{
    // An action may itself run the event loop, as waitFor does, and the timer then calls in here
    // again. Without busy, the same step would run a second time.
    if (busy || next >= steps.size() || !failure.isEmpty())
        return;
    if (waitingClose) {
        if (!settle() && clock.elapsed() > timeoutMs)
            fail(describe(acted) + QStringLiteral(" stayed open; on top: ") +
                 describe(QApplication::activeModalWidget()));
        return;
    }
    QWidget *w = QApplication::activeModalWidget();
    // A widget can be the active modal one before its window is on screen, so input waits until
    // the window is exposed. A box that stays unexposed ends in the same timeout as no box.
    const bool ready = w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
    if (!ready) {
        if (clock.elapsed() > timeoutMs)
            fail(QStringLiteral("no modal box appeared within %1 ms").arg(timeoutMs));
        return;
    }
    busy = true;
    // The action may destroy the box; describe then gets null instead of a dangling pointer.
    QPointer<QWidget> target = w;
    const QString error = steps[next].act(w);
    busy = false;
    if (!error.isEmpty()) {
        fail(error + QStringLiteral(" [in ") + describe(target) + u']');
        return;
    }
    clock.restart();
    // With an inspect step followed by a closing one, next goes from 0 to 1 at once, and a later
    // poll acts on the same box. It reaches 2 in settle(), after the box has hidden.
    if (steps[next].closes) {
        acted = target;
        waitingClose = true;
    } else if (++next >= steps.size()) {
        timer.stop();
    }
}

// --- any box -----------------------------------------------------------------

Step inspect(std::function<QString(QWidget *)> check)
{
    return {QStringLiteral("inspect"), std::move(check), false};
}

QList<QAbstractButton *> buttonsOf(QWidget *w)
{
    // The search covers nested children too. Hidden buttons are left out, so pressButton neither
    // presses nor lists them.
    QList<QAbstractButton *> found;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->isVisible())
            found << b;
    return found;
}

Step pressButton(const QString &text)
{
    return {QStringLiteral("press \"%1\"").arg(text), [text](QWidget *w) -> QString {
                QStringList seen;
                for (QAbstractButton *b : buttonsOf(w)) {
                    // The comparison is exact and includes any mnemonic mark: "&Save" does not
                    // match "Save". The first match decides, even when it is disabled.
                    if (b->text() != text) {
                        seen << u'"' + b->text() + u'"';
                        continue;
                    }
                    if (!b->isEnabled())
                        return QStringLiteral("button \"%1\" is disabled").arg(text);
                    later(b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
                    return {};
                }
                return QStringLiteral("no button \"%1\"; buttons: %2").arg(text, seen.join(u' '));
            }};
}

Step pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers, bool closes)
{
    return {QStringLiteral("key %1").arg(QKeySequence(int(key) | int(modifiers)).toString()),
            [key, modifiers](QWidget *w) -> QString {
                // Keys go to the focused widget, as real typing does, but to the box itself when
                // the focus is elsewhere or nowhere.
                QWidget *target = QApplication::focusWidget();
                if (!target || target->window() != w)
                    target = w;
                later(target, [target, key, modifiers] { QTest::keyClick(target, key, modifiers); });
                return {};
            },
            closes};
}

Step pressEscape() { return pressKey(Qt::Key_Escape); }

// seen is held by reference and must outlive the step. It stays unchanged when the box is not a
// message box.
Step readMessageBox(SeenBox &seen)
{
    return inspect([&seen](QWidget *w) -> QString {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return QStringLiteral("expected a message box, got ") + describe(w);
        seen = {box->windowTitle(), box->text(), box->icon()};
        return {};
    });
}

Step closeWindow()
{
    return {QStringLiteral("close the window"), [](QWidget *w) -> QString {
                QWindow *window = w->windowHandle();
                if (!window)
                    return QStringLiteral("the box has no window");
                // Sends the event a title bar's close button causes, so the box's own close
                // handling runs and may refuse.
                later(window, [window] {
                    QCloseEvent e;
                    QCoreApplication::sendEvent(window, &e);
                });
                return {};
            }};
}

// --- file dialogs (Qt's own widgets) ------------------------------------------

QLineEdit *fileNameEdit(QFileDialog *d) { return d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }
// Found by the object name Qt gives the widget inside its own dialog; null where there is no such
// child.
QComboBox *fileTypeCombo(QFileDialog *d) { return d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")); }

QPushButton *fileDialogButton(QFileDialog *d, QDialogButtonBox::StandardButton which)
{
    auto *box = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return box ? box->button(which) : nullptr;
}

QStringList fileTypes(QFileDialog *d)
{
    QStringList items;
    if (QComboBox *c = fileTypeCombo(d))
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
    return items;
}

// Lists the direct children of the folder in view. Qt's file system model fills in the background,
// so an early call may return fewer names.
QStringList shownFiles(QFileDialog *d)
{
    QStringList names;
    auto *view = d->findChild<QListView *>(QStringLiteral("listView"));
    if (!view || !view->model())
        return names;
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r)
        names << view->model()->index(r, 0, root).data().toString();
    return names;
}

// An empty result means d is set and has a name box, so callers can use fileNameEdit(d) unchecked.
QString needFileDialog(QWidget *w, QFileDialog *&d)
{
    d = qobject_cast<QFileDialog *>(w);
    if (!d)
        return QStringLiteral("expected a file dialog");
    if (!fileNameEdit(d))
        return QStringLiteral("not Qt's own file dialog (no name box)");
    return {};
}

Step typePath(const QString &path, std::function<void()> justBefore)
{
    return {QStringLiteral("type \"%1\" and confirm").arg(path), [path, justBefore](QWidget *w) -> QString {
                QFileDialog *d = nullptr;
                if (QString e = needFileDialog(w, d); !e.isEmpty())
                    return e;
                QLineEdit *edit = fileNameEdit(d);
                edit->setFocus();
                // The text goes in before the button is looked up, because the dialog enables or
                // disables that button according to the name.
                edit->setText(path);
                return clickLater(fileDialogButton(d, d->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                                  : QDialogButtonBox::Open),
                                  QStringLiteral("confirm"), justBefore);
            }};
}

Step cancelDialog()
{
    return {QStringLiteral("cancel the dialog"), [](QWidget *w) -> QString {
                QFileDialog *d = nullptr;
                if (QString e = needFileDialog(w, d); !e.isEmpty())
                    return e;
                return clickLater(fileDialogButton(d, QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
            }};
}

Step selectFileType(const QString &description)
{
    return {QStringLiteral("choose file type \"%1\"").arg(description), [description](QWidget *w) -> QString {
                QFileDialog *d = nullptr;
                if (QString e = needFileDialog(w, d); !e.isEmpty())
                    return e;
                QComboBox *combo = fileTypeCombo(d);
                // A missing combo box and an unknown description both give -1; the error then
                // lists what was offered.
                const int i = combo ? combo->findText(description, Qt::MatchExactly) : -1;
                if (i < 0)
                    return QStringLiteral("no file type \"%1\"; offered: %2").arg(description, fileTypes(d).join(u'|'));
                // What picking an entry from the list does: the dialog
                // listens to activation, not to the index changing.
                combo->setCurrentIndex(i);
                Q_EMIT combo->activated(i);
                return {};
            },
            false};
}

} // namespace modal
