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
//
// The tests and the benchmark link it (quorvel_modal).
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaType>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <vector>

namespace modal {

inline constexpr int defaultTimeoutMs = 5000;

struct Step {
    QString what;                            // names the step in failures
    std::function<QString(QWidget *)> act;   // returns why it failed, or empty
    bool closes = true;                      // the box must go away afterwards
};

// Short description of a modal widget for failure messages.
QString describe(const QWidget *w);

// Spins the event loop until cond() holds, at most timeoutMs.
bool waitFor(const std::function<bool()> &cond, int timeoutMs = defaultTimeoutMs);

// Rejects every open modal box, innermost first.
void dismissAll();

class Answer {
public:
    Answer(std::initializer_list<Step> steps, int timeoutMs = defaultTimeoutMs);
    explicit Answer(std::vector<Step> steps, int timeoutMs = defaultTimeoutMs);
    Answer(const Answer &) = delete;
    Answer &operator=(const Answer &) = delete;

    // Every step ran and succeeded.
    bool ok();
    const char *why();

private:
    void fail(const QString &text);
    bool settle();
    void poll();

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

// While it lives, notes in seen every box that opens (joined with "; ")
// and rejects it: for actions that must ask nothing.
class NoBox {
public:
    NoBox();
    NoBox(const NoBox &) = delete;
    NoBox &operator=(const NoBox &) = delete;
    QString seen;

private:
    QTimer timer;
};

// --- any box -----------------------------------------------------------------

// Runs a check (or anything else) on the box; it stays open.
Step inspect(std::function<QString(QWidget *)> check);

// The buttons of the box a user can see.
QList<QAbstractButton *> buttonsOf(QWidget *w);

// Clicks the visible button whose text is exactly `text` ("&Yes").
Step pressButton(const QString &text);

// A key typed where the box has its focus.
Step pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool closes = true);
Step pressEscape();

// What a message box showed, read while it stands open (it stays open).
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
Step readMessageBox(SeenBox &seen);

// The title-bar close box: the close request the window system sends.
Step closeWindow();

// --- file dialogs (Qt's own widgets) ------------------------------------------

QLineEdit *fileNameEdit(QFileDialog *d);
QComboBox *fileTypeCombo(QFileDialog *d);
QPushButton *fileDialogButton(QFileDialog *d, QDialogButtonBox::StandardButton which);

// The descriptions the file-type box offers, in order.
QStringList fileTypes(QFileDialog *d);
// The names the dialog lists in the folder it shows.
QStringList shownFiles(QFileDialog *d);
// Why w is not Qt's own file dialog, or empty; d is set to it.
QString needFileDialog(QWidget *w, QFileDialog *&d);

// Types `path` (absolute, or relative to the folder shown) into the name box
// and confirms it; the dialog must close. justBefore runs right before the
// confirming click (a benchmark notes the moment).
Step typePath(const QString &path, std::function<void()> justBefore = {});

// Clicks the dialog's Cancel button.
Step cancelDialog();

// Chooses the file type shown as `description`; the dialog stays open.
Step selectFileType(const QString &description);

} // namespace modal

// Steps in test tables.
Q_DECLARE_METATYPE(modal::Step)
