// Answering modal boxes and dialogs from a test, as a user would.
//
// A modal box runs its own event loop, so the test cannot act after the call
// that shows it. Create an Answer first: from a timer it waits for
// QApplication::activeModalWidget() and runs its steps on it, in order.
//
//     modal::Answer answer{modal::pressButton("&Yes")};
//     const int result = vcl::MessageDlg(...);
//     QVERIFY2(answer.ok(), answer.why());
//
// A step that closes its box (a button, Escape, a confirmed path) is done
// only once that box has gone; the next step then waits for the next box.
// Every wait is bounded; on a failure the open boxes are rejected, so the
// call under test returns and the test reports why().
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <utility>
#include <vector>

namespace modal {

inline constexpr int defaultTimeoutMs = 5000;

struct Step {
    QString what;                            // names the step in failures
    std::function<QString(QWidget *)> act;   // returns why it failed, or empty
    bool closes = true;                      // the box must go away afterwards
};

// Short description of a modal widget for failure messages.
inline QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("no modal widget");
    QString d = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + w->windowTitle() + u'"';
    if (auto *box = qobject_cast<const QMessageBox *>(w))
        d += QStringLiteral(" saying \"") + box->text() + u'"';
    return d;
}

// Spins the event loop until cond() holds, at most timeoutMs.
inline bool waitFor(const std::function<bool()> &cond, int timeoutMs = defaultTimeoutMs)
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

// Rejects every open modal box, innermost first.
inline void dismissAll()
{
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

class Answer {
public:
    Answer(std::initializer_list<Step> steps, int timeoutMs = defaultTimeoutMs)
        : steps(steps), timeoutMs(timeoutMs)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { poll(); });
        clock.start();
        timer.start();
    }
    Answer(const Answer &) = delete;
    Answer &operator=(const Answer &) = delete;

    // Every step ran and succeeded.
    bool ok()
    {
        settle();
        return failure.isEmpty() && next == steps.size();
    }

    const char *why()
    {
        settle();
        QString text = failure;
        if (text.isEmpty() && waitingClose)
            text = QStringLiteral("step %1 (%2): still waiting for %3 to close")
                       .arg(next + 1).arg(steps[next].what, describe(acted));
        else if (text.isEmpty() && next < steps.size())
            text = QStringLiteral("step %1 of %2 (%3) never ran: no modal box was open")
                       .arg(next + 1).arg(steps.size()).arg(steps[next].what);
        message = text.toLocal8Bit();
        return message.constData();
    }

private:
    void fail(const QString &text)
    {
        failure = QStringLiteral("step %1 of %2 (%3): ").arg(next + 1).arg(steps.size()).arg(steps[next].what) + text;
        timer.stop();
        dismissAll();
    }

    // A closing step is done once its box is hidden or gone.
    bool settle()
    {
        if (!waitingClose || (acted && acted->isVisible()))
            return false;
        waitingClose = false;
        acted = nullptr;
        ++next;
        clock.restart();
        if (next >= steps.size())
            timer.stop();
        return true;
    }

    void poll()
    {
        if (busy || next >= steps.size() || !failure.isEmpty())
            return;
        if (waitingClose) {
            if (!settle() && clock.elapsed() > timeoutMs)
                fail(describe(acted) + QStringLiteral(" stayed open; on top: ") +
                     describe(QApplication::activeModalWidget()));
            return;
        }
        QWidget *w = QApplication::activeModalWidget();
        const bool ready = w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
        if (!ready) {
            if (clock.elapsed() > timeoutMs)
                fail(QStringLiteral("no modal box appeared within %1 ms").arg(timeoutMs));
            return;
        }
        busy = true;
        QPointer<QWidget> target = w;
        const QString error = steps[next].act(w);
        busy = false;
        if (!error.isEmpty()) {
            fail(error + QStringLiteral(" [in ") + describe(target) + u']');
            return;
        }
        clock.restart();
        if (steps[next].closes) {
            acted = target;
            waitingClose = true;
        } else if (++next >= steps.size()) {
            timer.stop();
        }
    }

    std::vector<Step> steps;
    int timeoutMs;
    size_t next = 0;
    bool busy = false;
    bool waitingClose = false;
    QPointer<QWidget> acted;
    QString failure;
    QByteArray message;
    QElapsedTimer clock;
    QTimer timer;
};

// Actions are delivered from the event loop, not from inside the step: a box
// that opens another one (an overwrite question) must not block the timer.
template <typename F>
void later(QObject *context, F f)
{
    QTimer::singleShot(0, context, std::move(f));
}

// --- any box -----------------------------------------------------------------

// Runs a check (or anything else) on the box; it stays open.
inline Step inspect(std::function<QString(QWidget *)> check)
{
    return {QStringLiteral("inspect"), std::move(check), false};
}

inline QList<QAbstractButton *> buttonsOf(QWidget *w)
{
    QList<QAbstractButton *> found;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->isVisible())
            found << b;
    return found;
}

// Clicks the visible button whose text is exactly `text` ("&Yes").
inline Step pressButton(const QString &text)
{
    return {QStringLiteral("press \"%1\"").arg(text), [text](QWidget *w) -> QString {
                QStringList seen;
                for (QAbstractButton *b : buttonsOf(w)) {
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

// A key typed where the box has its focus.
inline Step pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool closes = true)
{
    return {QStringLiteral("key %1").arg(QKeySequence(int(key) | int(modifiers)).toString()),
            [key, modifiers](QWidget *w) -> QString {
                QWidget *target = QApplication::focusWidget();
                if (!target || target->window() != w)
                    target = w;
                later(target, [target, key, modifiers] { QTest::keyClick(target, key, modifiers); });
                return {};
            },
            closes};
}

inline Step pressEscape() { return pressKey(Qt::Key_Escape); }

// What a message box showed, read while it stands open (it stays open).
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

inline Step readMessageBox(SeenBox &seen)
{
    return inspect([&seen](QWidget *w) -> QString {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return QStringLiteral("expected a message box, got ") + describe(w);
        seen = {box->windowTitle(), box->text(), box->icon()};
        return {};
    });
}

// The title-bar close box: the close request the window system sends.
inline Step closeWindow()
{
    return {QStringLiteral("close the window"), [](QWidget *w) -> QString {
                QWindow *window = w->windowHandle();
                if (!window)
                    return QStringLiteral("the box has no window");
                later(window, [window] {
                    QCloseEvent e;
                    QCoreApplication::sendEvent(window, &e);
                });
                return {};
            }};
}

// --- file dialogs (Qt's own widgets) ------------------------------------------

inline QLineEdit *fileNameEdit(QFileDialog *d) { return d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }
inline QComboBox *fileTypeCombo(QFileDialog *d) { return d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")); }

inline QPushButton *fileDialogButton(QFileDialog *d, QDialogButtonBox::StandardButton which)
{
    auto *box = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return box ? box->button(which) : nullptr;
}

// The descriptions the file-type box offers, in order.
inline QStringList fileTypes(QFileDialog *d)
{
    QStringList items;
    if (QComboBox *c = fileTypeCombo(d))
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
    return items;
}

// The names the dialog lists in the folder it shows.
inline QStringList shownFiles(QFileDialog *d)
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

inline QString needFileDialog(QWidget *w, QFileDialog *&d)
{
    d = qobject_cast<QFileDialog *>(w);
    if (!d)
        return QStringLiteral("expected a file dialog");
    if (!fileNameEdit(d))
        return QStringLiteral("not Qt's own file dialog (no name box)");
    return {};
}

// Clicks a dialog's button from the event loop; why not, when it can't.
// justBefore runs right before the click (a benchmark notes the moment).
inline QString clickLater(QPushButton *button, const QString &role, std::function<void()> justBefore = {})
{
    if (!button)
        return QStringLiteral("no %1 button").arg(role);
    if (!button->isEnabled())
        return QStringLiteral("%1 button \"%2\" disabled").arg(role, button->text());
    later(button, [button, justBefore = std::move(justBefore)] {
        if (justBefore)
            justBefore();
        QTest::mouseClick(button, Qt::LeftButton);
    });
    return {};
}

// Types `path` (absolute, or relative to the folder shown) into the name box
// and confirms it; the dialog must close. justBefore runs right before the
// confirming click.
inline Step typePath(const QString &path, std::function<void()> justBefore = {})
{
    return {QStringLiteral("type \"%1\" and confirm").arg(path), [path, justBefore](QWidget *w) -> QString {
                QFileDialog *d = nullptr;
                if (QString e = needFileDialog(w, d); !e.isEmpty())
                    return e;
                QLineEdit *edit = fileNameEdit(d);
                edit->setFocus();
                edit->setText(path);
                return clickLater(fileDialogButton(d, d->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                                  : QDialogButtonBox::Open),
                                  QStringLiteral("confirm"), justBefore);
            }};
}

// Clicks the dialog's Cancel button.
inline Step cancelDialog()
{
    return {QStringLiteral("cancel the dialog"), [](QWidget *w) -> QString {
                QFileDialog *d = nullptr;
                if (QString e = needFileDialog(w, d); !e.isEmpty())
                    return e;
                return clickLater(fileDialogButton(d, QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
            }};
}

// Chooses the file type shown as `description`; the dialog stays open.
inline Step selectFileType(const QString &description)
{
    return {QStringLiteral("choose file type \"%1\"").arg(description), [description](QWidget *w) -> QString {
                QFileDialog *d = nullptr;
                if (QString e = needFileDialog(w, d); !e.isEmpty())
                    return e;
                QComboBox *combo = fileTypeCombo(d);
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
