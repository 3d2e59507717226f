// The built program in its own X server, driven from outside as a person
// drives it. Each test starts a fresh server and program; cells, boxes and
// dialogs are found from the window's layout and read from screenshots.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPainter>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <climits>

#include <csignal>

#include "desktop.h"
#include "files/drafts.h"
#include "looks.h"
#include "support/phrases.h"

using namespace e2e;

namespace {

const QString caption = QStringLiteral("Highlight specified word in a grid cell");

// The window's controls, in its client area (layout pixels converted).
const QRect gridRect = layoutRect(664, 488, 561, 201);
const QRect wordBoxRect = layoutRect(960, 416, 121, 31);
const QRect phraseListRect = layoutRect(672, 80, 385, 257);
const QRect refillRect = layoutRect(672, 344, 281, 33);
const QRect loadRect = layoutRect(1064, 88, 161, 25);
const QRect saveRect = layoutRect(1064, 136, 161, 25);
const int initialColWidth = px(64);

const QStringList defaultList = [] {
    QStringList list;
    for (const std::string &line : defaultPhrases)
        list << QString::fromStdString(line);
    return list;
}();
const QByteArray defaultListFile = QByteArray::fromStdString(defaultListText());

QList<CellLook> cellLooks(const std::vector<Look> &looks)
{
    QList<CellLook> all;
    for (const Look &l : looks)
        all << CellLook::of(l);
    return all;
}

// How the default phrases look under the word (one of support/phrases.h's).
QList<CellLook> defaultLooks(const QString &word)
{
    return cellLooks(looksOf(defaultPhrases, defaultMarks.at(word.toStdString())));
}

// Every way a default phrase can look, for naming what a wrong cell shows.
QList<CellLook> everyDefaultLook()
{
    QList<CellLook> all = cellLooks(looksOf(defaultPhrases, {}));
    for (const auto &[word, marked] : defaultMarks)
        for (const std::string &m : marked)
            all << CellLook::parse(QString::fromStdString(m));
    return all;
}

QString checkWidths(const GridRead &read, const QList<int> &expected, const QString &why)
{
    for (int c = 0; c < columns; ++c)
        if (read.width[c] != expected[c])
            return QStringLiteral("column %1 is %2 pixels wide; %3 it should be %4")
                .arg(c)
                .arg(read.width[c])
                .arg(why)
                .arg(expected[c]);
    return {};
}

// The width a refill followed by the word's application gives each column.
QList<int> filledWidths(const GridRead &read)
{
    QList<int> w;
    for (int c = 0; c < columns; ++c) {
        int need = 0;
        for (int r = 0; r < rows; ++r)
            need = std::max({need, read.at(c, r).plainNeed(), read.at(c, r).highlightNeed()});
        w << need;
    }
    return w;
}

// Applying another word only widens: to what its highlights need.
QList<int> widenedWidths(const QList<int> &before, const GridRead &read)
{
    QList<int> w = before;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            w[c] = std::max(w[c], read.at(c, r).highlightNeed());
    return w;
}

QString quoted(const QByteArray &bytes)
{
    QString s;
    for (char ch : bytes) {
        if (ch == '\r')
            s += QStringLiteral("\\r");
        else if (ch == '\n')
            s += QStringLiteral("\\n");
        else if (ch >= 32 && ch < 127)
            s += QLatin1Char(ch);
        else
            s += QStringLiteral("\\x%1").arg(uchar(ch), 2, 16, QLatin1Char('0'));
    }
    return s;
}

} // namespace

// A step that must succeed: on failure the message says what the user would
// have seen (or could not do), and the function returns.
#define CHECK(done, what)                                                                                              \
    do {                                                                                                               \
        if (!(done)) {                                                                                                 \
            fail((what) + QStringLiteral(": ") + desk->error());                                                       \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)

// A failure inside a helper ends the test that called it.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

class EndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<Desktop> desk;
    Window main;
    int gridFrame = 1;
    QImage lastShot;

    QRect onScreen(const QRect &client) const { return client.translated(clientOrigin(main)); }
    QPoint centreOf(const QRect &client) const { return onScreen(client).center(); }
    QRect viewport() const { return onScreen(gridRect).adjusted(gridFrame, gridFrame, -gridFrame, -gridFrame); }

    // Fails the test; the last screenshot is kept for a look at what was shown.
    void fail(const QString &what)
    {
        QString where;
        if (!lastShot.isNull()) {
            const char *tag = QTest::currentDataTag();
            const QString name = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                QString::fromLatin1(tag ? tag : "");
            where = QStringLiteral(" [screen: %1]").arg(keepScreenshot(lastShot, name));
        }
        QFAIL(qPrintable(what + where));
    }

    // A fresh X server and program; its window found and (optionally) given
    // the keyboard focus, as a window manager gives it a newly shown window.
    void launch(bool activate = true, const QStringList &arguments = {}, Session session = Session::X11)
    {
        if (!desk)
            desk = std::make_unique<Desktop>(session);
        if (!desk->start(arguments))
            return fail(QStringLiteral("the program did not show a window: ") + desk->error());
        const QList<Window> shown = desk->windows();
        if (shown.size() != 1)
            return fail(QStringLiteral("%1 windows appeared at start-up instead of one").arg(shown.size()));
        main = shown.first();
        if (activate)
            CHECK(desk->focus(main), QStringLiteral("the window cannot take the keyboard focus"));
    }

    // Waits until the grid shows only these looks (and passes the further
    // check, when given); what it read is left in read. The moment starts
    // the failure message: "after Enter, cell (column 0, row 2) shows ...".
    void expectGrid(const QString &moment, const QList<CellLook> &looks, GridRead &read,
        const std::function<QString(const GridRead &)> &more = {}, int timeoutMs = 10000)
    {
        const QList<CellLook> others = everyDefaultLook();
        const QString why = Desktop::poll(
            [&] {
                lastShot = desk->screenshot();
                if (lastShot.isNull())
                    return QStringLiteral("no screenshot: ") + desk->error();
                QString complaint = readColumns(lastShot, viewport(), read);
                if (complaint.isEmpty())
                    complaint = readCells(lastShot, viewport(), looks, others, read);
                if (complaint.isEmpty() && more)
                    complaint = more(read);
                return complaint;
            },
            timeoutMs);
        if (!why.isEmpty())
            fail(moment + QStringLiteral(", ") + why);
    }

    // The grid after start-up: filled, the default word applied, and the
    // columns widened to it.
    void expectStartedGrid(GridRead &read, const QString &moment = QStringLiteral("at start-up"),
        const std::function<QString(const GridRead &)> &more = {})
    {
        expectGrid(moment, defaultLooks(QStringLiteral("blueberry")), read, [&more](const GridRead &g) {
            const QString why = more ? more(g) : QString();
            return why.isEmpty() ? checkWidths(g, filledWidths(g), QStringLiteral("to fit its plain and highlighted text"))
                                 : why;
        });
    }

    void expectWordBox(const QString &word)
    {
        QString why;
        const QString complaint = Desktop::poll([&] {
            lastShot = desk->screenshot();
            // Inside its frame; the text sits at the left.
            const QRect inside = onScreen(wordBoxRect).adjusted(2, 2, -2, -2);
            return showsText(lastShot, inside, word, layoutFont(20), &why) ? QString() : why;
        });
        if (!complaint.isEmpty())
            fail(QStringLiteral("the highlight box should hold '%1': %2").arg(word, complaint));
    }

    // A message box: shown under its title with this text (and, when asked,
    // these buttons as Qt draws them), then answered by a click on a button.
    // stoodAt, when given, gets where the box was on the screen.
    void answerBox(const QString &title, QMessageBox::Icon icon, const QString &text, const QStringList &buttons,
        const QString &answer, bool checkButtons, QRect *stoodAt = nullptr)
    {
        Window box;
        CHECK(desk->waitForWindow(title, box), QStringLiteral("no box titled \"%1\"").arg(title));
        if (stoodAt)
            *stoodAt = box.geometry;
        const BoxLook look = referenceBox(icon, text, buttons);
        QVERIFY(!look.label.isNull() && look.buttons.size() == buttons.size());
        // No button under the pointer: it would be drawn hovered.
        CHECK(desk->movePointer(QPoint(0, 0)), QStringLiteral("cannot move the pointer"));
        lastShot = desk->screenshot();
        const QPoint origin = box.geometry.topLeft();
        // The button row may sit a pixel or two lower: buttons from the
        // desktop's theme are a little taller.
        if (differingPixelsNear(lastShot, origin + look.labelRect.topLeft(), look.label, 2) > 0)
            return fail(QStringLiteral("the \"%1\" box does not show the text \"%2\"").arg(title, text));
        // Buttons by their text only: the default and focused one is shaded
        // by the desktop's state.
        for (int i = 0; checkButtons && i < buttons.size(); ++i) {
            const QRect inner = look.buttons[i].adjusted(3, 3, -3, -3);
            if (differingInkNear(lastShot, origin + inner.topLeft(),
                    look.buttonImages[i].copy(inner.translated(-look.buttons[i].topLeft())), 2) > 0)
                return fail(QStringLiteral("the \"%1\" box does not show the buttons %2 from left to right")
                                .arg(title, buttons.join(QStringLiteral(", ")).remove(QLatin1Char('&'))));
        }
        CHECK(desk->focus(box), QStringLiteral("the box cannot take the keyboard focus"));
        CHECK(desk->click(origin + look.buttons[buttons.indexOf(answer)].center()),
            QStringLiteral("cannot click %1").arg(answer));
        CHECK(desk->waitForNoWindow(title), QStringLiteral("the box stayed after %1").arg(answer));
    }

    // A file dialog: its name box has the focus; the full path typed and Enter.
    void chooseFile(const QString &title, const QString &path)
    {
        Window dialog;
        CHECK(desk->waitForWindow(title, dialog), QStringLiteral("no file dialog \"%1\"").arg(title));
        CHECK(desk->focus(dialog), QStringLiteral("the dialog cannot take the keyboard focus"));
        CHECK(desk->type(path), QStringLiteral("cannot type into the dialog"));
        CHECK(desk->key(QStringLiteral("Return")), QStringLiteral("cannot press Enter"));
        CHECK(desk->waitForNoWindow(title), QStringLiteral("the file dialog stayed open after Enter"));
    }

    void expectFile(const QString &path, const QByteArray &bytes)
    {
        QByteArray found;
        const QString why = Desktop::poll([&] {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return QStringLiteral("no file %1 was written").arg(path);
            found = f.readAll();
            return found == bytes
                ? QString()
                : QStringLiteral("%1 holds \"%2\" instead of \"%3\"").arg(path, quoted(found), quoted(bytes));
        });
        if (!why.isEmpty())
            fail(why);
    }

    // A file of these bytes in the session's folder, loaded through the
    // load button and its dialog; the window has the focus back after.
    void loadFileOf(const QString &name, const QByteArray &bytes)
    {
        const QString path = desk->folder() + QLatin1Char('/') + name;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        CHECK(desk->click(centreOf(loadRect)), QStringLiteral("cannot click the load button"));
        STEP(chooseFile(QStringLiteral("Load Plrase list"), path));
        CHECK(desk->focus(main), QStringLiteral("the window cannot take the focus back"));
    }

    // Save through its button and dialog writes exactly these bytes.
    void expectSavedAs(const QByteArray &bytes)
    {
        const QString saved = desk->folder() + QStringLiteral("/saved.txt");
        CHECK(desk->click(centreOf(saveRect)), QStringLiteral("cannot click the save button"));
        STEP(chooseFile(QStringLiteral("Save Phrase list"), saved));
        STEP(expectFile(saved, bytes));
    }

    // Adds a line at the end of the phrase list, and waits until it shows.
    void editPhraseList()
    {
        const QRect list = onScreen(phraseListRect);
        const QImage before = desk->screenshot().copy(list);
        CHECK(desk->click(list.center()), QStringLiteral("cannot click into the phrase list"));
        CHECK(desk->key(QStringLiteral("ctrl+End")), QStringLiteral("cannot press Ctrl+End"));
        CHECK(desk->type(QStringLiteral("Extra line")), QStringLiteral("cannot type into the phrase list"));
        // The close request must come after the edit, as it would from a
        // user: wait until the list shows the typing and has stopped changing
        // (the caret blinks every half second; two shots apart usually agree).
        QImage previous;
        const QString why = Desktop::poll([&] {
            lastShot = desk->screenshot();
            const QImage now = lastShot.copy(list);
            const bool still = now == previous;
            previous = now;
            if (now == before)
                return QStringLiteral("typing into the phrase list showed nothing");
            if (!still) {
                QThread::msleep(150);
                return QStringLiteral("the phrase list kept changing");
            }
            return QString();
        });
        if (!why.isEmpty())
            return fail(why);
    }

    // The drafts the session's program left, as its next start finds them
    // (held while the result lives).
    std::vector<vcl::LeftDraft> draftsLeft()
    {
        const QByteArray before = qgetenv("XDG_STATE_HOME");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(desk->folder() + QStringLiteral("/.local/state")));
        std::vector<vcl::LeftDraft> left = vcl::leftDrafts();
        wasSet ? qputenv("XDG_STATE_HOME", before) : qunsetenv("XDG_STATE_HOME");
        return left;
    }

    // Set when the test could not end the program before its timed draft.
    bool timedFirst = false;

    // The list edited, then the program ended from outside by `end` at once,
    // long before a timed draft: it ends with that code or signal, and the
    // next start would find the edited list.
    void endWithEdits(const std::function<void()> &end, int code, int signal, Session session = Session::X11)
    {
        STEP(launch(true, {}, session));
        GridRead read;
        STEP(expectStartedGrid(read));
        STEP(editPhraseList());
        // Before the timed draft (three seconds after the typing), or the
        // test could not tell the two apart.
        const QDir drafts(desk->folder() + QStringLiteral("/.local/state/quorvel/drafts"));
        timedFirst = !drafts.entryList({QStringLiteral("*.draft")}, QDir::Files).isEmpty();
        if (timedFirst)
            return;
        end();
        int exitCode = 0, bySignal = 0;
        CHECK(desk->waitForEnd(10000, exitCode, bySignal), QStringLiteral("the program did not end"));
        QCOMPARE(bySignal, signal);
        QCOMPARE(exitCode, code);
        const std::vector<vcl::LeftDraft> left = draftsLeft();
        QCOMPARE(left.size(), size_t(1));
        QCOMPARE(QByteArray::fromStdString(left[0].draft.text), defaultListFile + "Extra line");
        QCOMPARE(left[0].draft.fileName, std::string());
    }

    void expectExit(const QString &after)
    {
        int code = -1;
        if (!desk->waitForExit(10000, code))
            return fail(QStringLiteral("the window is still open %1").arg(after));
        QVERIFY2(code == 0, qPrintable(QStringLiteral("the program ended with code %1 %2").arg(code).arg(after)));
    }

private slots:
    void initTestCase()
    {
        // The grid's single sunken border, as the style draws it.
        QAbstractScrollArea area;
        area.setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        gridFrame = area.frameWidth();
    }

    void cleanup()
    {
        timedFirst = false;
        if (QTest::currentTestFailed() && desk)
            qWarning("program output: %s", qPrintable(desk->programOutput()));
        desk.reset(); // ends the program and its X server
        lastShot = QImage();
    }

    void startupShowsFilledGridWithDefaultWord()
    {
        STEP(launch(false));
        QVERIFY2(main.name == caption, qPrintable(QStringLiteral("the window's caption is \"%1\"").arg(main.name)));
        const QSize client(px(1260), px(723));
        const QRect centred(QPoint((screenWidth - client.width()) / 2, (screenHeight - client.height()) / 2), client);
        QVERIFY2(main.geometry == centred,
            qPrintable(QStringLiteral("the window is at %1,%2 %3x%4, not centred at %5,%6 %7x%8")
                           .arg(main.geometry.x())
                           .arg(main.geometry.y())
                           .arg(main.geometry.width())
                           .arg(main.geometry.height())
                           .arg(centred.x())
                           .arg(centred.y())
                           .arg(centred.width())
                           .arg(centred.height())));

        // Shown without the focus, the window waits with an empty grid. The
        // window goes to the screen in one piece: once its highlight box is
        // painted, so is the grid, which a refill would have filled before
        // its first paint.
        STEP(expectWordBox(QStringLiteral("Blueberry")));
        GridRead read;
        STEP(expectGrid(QStringLiteral("before the window had the focus"), {CellLook()}, read,
            [](const GridRead &g) {
                return checkWidths(
                    g, {initialColWidth, initialColWidth}, QStringLiteral("before the window had the focus"));
            },
            0));

        CHECK(desk->focus(main), QStringLiteral("the window cannot take the keyboard focus"));
        STEP(expectStartedGrid(read));
    }

    void highlightBoxAppliesOnEnterAndOnClick()
    {
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));

        // Each change below must show in some cell: refill until one of the
        // grid's phrases looks different under each pair of words.
        auto changes = [&](const QString &from, const QString &to) {
            const QList<CellLook> a = defaultLooks(from), b = defaultLooks(to);
            for (int i = 0; i < defaultList.size(); ++i)
                if (!sameLook(a[i], b[i]) && read.phrases().contains(defaultList[i]))
                    return true;
            return false;
        };
        // And 'ice' inside a longer word shows the whole-word rule.
        auto holdsIceInsideWord = [&] {
            for (const QString &p : read.phrases())
                if (p.contains(QStringLiteral("icecream"), Qt::CaseInsensitive))
                    return true;
            return false;
        };
        for (int tries = 0; !(changes(QStringLiteral("blueberry"), QStringLiteral("very")) &&
                 changes(QStringLiteral("very"), QStringLiteral("ice")) && holdsIceInsideWord());
             ++tries) {
            QVERIFY2(tries < 30, "thirty refills never showed the phrases this test needs");
            CHECK(desk->click(centreOf(refillRect)), QStringLiteral("cannot click the refill button"));
            // Done once other phrases show: ten picks from thirteen phrases
            // come out the same with a chance of one in 10^11.
            const QStringList before = read.phrases();
            STEP(expectStartedGrid(read, QStringLiteral("after a refill"), [before](const GridRead &g) {
                return g.phrases() == before ? QStringLiteral("the grid still shows the phrases from before the refill")
                                             : QString();
            }));
        }
        const QStringList phrases = read.phrases();
        auto samePhrases = [&](const QString &when) {
            return [phrases, when](const GridRead &g) {
                return g.phrases() == phrases ? QString() : QStringLiteral("the grid's phrases changed %1").arg(when);
            };
        };

        // Enter applies the word typed.
        QList<int> widths = read.width;
        CHECK(desk->click(centreOf(wordBoxRect)), QStringLiteral("cannot click into the highlight box"));
        CHECK(desk->key(QStringLiteral("ctrl+a")), QStringLiteral("cannot select the highlight box's text"));
        CHECK(desk->type(QStringLiteral("very")), QStringLiteral("cannot type into the highlight box"));
        CHECK(desk->key(QStringLiteral("Return")), QStringLiteral("cannot press Enter"));
        STEP(expectGrid(QStringLiteral("after 'very' and Enter"), defaultLooks(QStringLiteral("very")), read,
            [&](const GridRead &g) {
                QString why = samePhrases(QStringLiteral("on Enter"))(g);
                return why.isEmpty() ? checkWidths(g, widenedWidths(widths, g), QStringLiteral("widened for 'very'"))
                                     : why;
            }));

        // Typing alone applies nothing; the focus stayed in the box.
        widths = read.width;
        CHECK(desk->key(QStringLiteral("ctrl+a")), QStringLiteral("cannot select the highlight box's text"));
        CHECK(desk->type(QStringLiteral("ice")), QStringLiteral("cannot type into the highlight box"));
        // The box showing the typing is the sign: an application on a key
        // would have repainted the grid in the same pass.
        STEP(expectWordBox(QStringLiteral("ice")));
        STEP(expectGrid(QStringLiteral("with 'ice' typed but not applied"), defaultLooks(QStringLiteral("very")), read,
            samePhrases(QStringLiteral("while typing")), 0));

        // A click into the box applies what it holds.
        CHECK(desk->click(centreOf(wordBoxRect)), QStringLiteral("cannot click into the highlight box"));
        STEP(expectGrid(QStringLiteral("after a click into the highlight box"), defaultLooks(QStringLiteral("ice")),
            read, [&](const GridRead &g) {
                QString why = samePhrases(QStringLiteral("on a click in the highlight box"))(g);
                return why.isEmpty() ? checkWidths(g, widenedWidths(widths, g), QStringLiteral("widened for 'ice'"))
                                     : why;
            }));
    }

    void loadTakesFirstWordOfTopLeftCell_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("word");
        QTest::newRow("one-line") << QStringLiteral("phrases.txt") << QByteArray("Blue ice\r\n")
                                  << QStringLiteral("[Blue] ice") << QStringLiteral("Blue");
        QTest::newRow("leading-delimiters-lone-lf") << QStringLiteral("phrases.txt") << QByteArray(" Yes! no!\n")
                                                    << QStringLiteral(" [Yes]! no!") << QStringLiteral("Yes");
        // Typed as it is named: no ".txt" is added to an existing file's name.
        QTest::newRow("name-without-extension") << QStringLiteral("phrases") << QByteArray("Blue ice\r\n")
                                                << QStringLiteral("[Blue] ice") << QStringLiteral("Blue");
        // A list from a Linux editor and one from a Western Windows machine.
        QTest::newRow("utf-8") << QStringLiteral("utf8.txt") << QByteArray("caf\xC3\xA9 cr\xC3\xA8me\r\n")
                               << QStringLiteral("[caf\u00E9] cr\u00E8me") << QStringLiteral("caf\u00E9");
        QTest::newRow("windows-1252") << QStringLiteral("ansi.txt") << QByteArray("\x80uro \x93price\x94\r\n")
                                      << QStringLiteral("[\u20ACuro] \u201Cprice\u201D") << QStringLiteral("\u20ACuro");
    }

    void loadTakesFirstWordOfTopLeftCell()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, file);
        QFETCH(QString, look);
        QFETCH(QString, word);
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));

        const QString path = desk->folder() + QLatin1Char('/') + name;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        f.close();

        CHECK(desk->click(centreOf(loadRect)), QStringLiteral("cannot click the load button"));
        STEP(chooseFile(QStringLiteral("Load Plrase list"), path));
        CHECK(desk->focus(main), QStringLiteral("the window cannot take the focus back"));
        const CellLook loaded = CellLook::parse(look);
        STEP(expectGrid(QStringLiteral("after the load"), {loaded}, read, [&](const GridRead &g) {
            const int need = std::max(loaded.plainNeed(), loaded.highlightNeed());
            return checkWidths(g, {need, need}, QStringLiteral("to fit the loaded phrase,"));
        }));
        STEP(expectWordBox(word));
    }

    // A right-to-left list: the load's first word is the phrase's first in
    // reading order, and the screen shows it red at the right end of the
    // text, where a reader of Hebrew starts.
    void hebrewFirstWordShowsAtTheRightEnd()
    {
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        const QString path = desk->folder() + QStringLiteral("/hebrew.txt");
        QFile f(path);
        const QByteArray file = QStringLiteral("אב מחשבותיהם גדולות\r\n").toUtf8();
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        f.close();
        CHECK(desk->click(centreOf(loadRect)), QStringLiteral("cannot click the load button"));
        STEP(chooseFile(QStringLiteral("Load Plrase list"), path));
        CHECK(desk->focus(main), QStringLiteral("the window cannot take the focus back"));
        const QString why = Desktop::poll([&] {
            lastShot = desk->screenshot();
            if (lastShot.isNull())
                return QStringLiteral("no screenshot: ") + desk->error();
            const QString complaint = readColumns(lastShot, viewport(), read);
            if (!complaint.isEmpty())
                return complaint;
            // The top-left cell's interior: where ink and red show.
            const QRect cell(viewport().left() + read.left[0] + 1, viewport().top() + 1, read.width[0] - 2, rowHeight - 2);
            int inkLeft = INT_MAX, inkRight = -1, redLeft = INT_MAX, redRight = -1;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QRgb p = lastShot.pixel(x, y);
                    if (qGray(p) < 200 || qRed(p) - qGreen(p) > 100) {
                        inkLeft = std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                    }
                    if (qRed(p) >= 200 && qGreen(p) <= 90 && qBlue(p) <= 90) {
                        redLeft = std::min(redLeft, x);
                        redRight = std::max(redRight, x);
                    }
                }
            if (redRight < 0)
                return QStringLiteral("the top-left cell shows no red");
            // The word is the shortest of three: a sixth of the text at most.
            if (inkRight - redRight > 2 || redLeft - inkLeft < (inkRight - inkLeft) * 5 / 6)
                return QStringLiteral("red from %1 to %2 in text from %3 to %4, not at its right end")
                    .arg(redLeft - cell.left()).arg(redRight - cell.left()).arg(inkLeft - cell.left()).arg(inkRight - cell.left());
            return QString();
        });
        if (!why.isEmpty())
            fail(QStringLiteral("after loading a Hebrew list, ") + why);
        STEP(expectWordBox(QStringLiteral("אב")));
    }

    // Windows Notepad's "Unicode": UTF-16LE with a byte-order mark. The grid
    // shows its text, and Save without an edit writes the same bytes.
    void aUtf16ListShowsItsTextAndSavesBack()
    {
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        const QString text = QStringLiteral("Blue caf\u00E9 \u041F\u0440\u0438\u0432\u0435\u0442\r\n");
        QByteArray file("\xFF\xFE");
        for (const QChar c : text)
            file += char(c.unicode() & 0xFF), file += char(c.unicode() >> 8);
        STEP(loadFileOf(QStringLiteral("unicode.txt"), file));
        const CellLook loaded = CellLook::parse(QStringLiteral("[Blue] caf\u00E9 \u041F\u0440\u0438\u0432\u0435\u0442"));
        STEP(expectGrid(QStringLiteral("after the UTF-16 load"), {loaded}, read));
        STEP(expectWordBox(QStringLiteral("Blue")));
        STEP(expectSavedAs(file));
    }

    // The phrase box's context menu, opened by its key: "Encoding", then
    // Western (the sixth), reads the Russian list again as Western letters;
    // Cyrillic (the eighth) gives the same text back.
    void anEncodingChosenFromTheContextMenuReadsTheListAgain()
    {
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        const QByteArray file("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0\r\n");
        STEP(loadFileOf(QStringLiteral("russian.txt"), file));
        const QString russian = QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442");
        STEP(expectWordBox(russian));
        const auto choose = [&](int downs) {
            CHECK(desk->click(centreOf(phraseListRect)), QStringLiteral("cannot click into the phrase list"));
            // The menu shown: the screen outside the list (where the caret
            // blinks) changes as it opens, a menu being larger than what of
            // the list lies right of and below its centre.
            const auto outsideList = [&] {
                QImage shot = desk->screenshot();
                QPainter(&shot).fillRect(onScreen(phraseListRect), Qt::black);
                return shot;
            };
            const QImage closed = outsideList();
            CHECK(desk->key(QStringLiteral("Menu")), QStringLiteral("cannot press the menu key"));
            const QString shown = Desktop::poll([&] {
                return outsideList() == closed ? QStringLiteral("the context menu never showed") : QString();
            });
            CHECK(shown.isEmpty(), shown);
            // The last item is "Encoding"; its submenu opens on its first.
            CHECK(desk->key(QStringLiteral("Up")), QStringLiteral("cannot press Up"));
            CHECK(desk->key(QStringLiteral("Right")), QStringLiteral("cannot press Right"));
            for (int i = 0; i < downs; ++i)
                CHECK(desk->key(QStringLiteral("Down")), QStringLiteral("cannot press Down"));
            CHECK(desk->key(QStringLiteral("Return")), QStringLiteral("cannot press Enter"));
        };
        STEP(choose(5));
        STEP(expectWordBox(QStringLiteral("\u00CF\u00F0\u00E8\u00E2\u00E5\u00F2")));
        STEP(choose(7));
        STEP(expectWordBox(russian));
        STEP(expectSavedAs(file));
    }

    void loadOfMissingFileShowsErrorAndChangesNothing()
    {
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        const QImage before = lastShot;

        const QString path = desk->folder() + QStringLiteral("/no such list.txt");
        CHECK(desk->click(centreOf(loadRect)), QStringLiteral("cannot click the load button"));
        STEP(chooseFile(QStringLiteral("Load Plrase list"), path));
        QRect boxArea;
        // Titled with the program's name, the executable's: the command quorvel.
        STEP(answerBox(QStringLiteral("quorvel"), QMessageBox::Critical,
            QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(path), {QStringLiteral("OK")},
            QStringLiteral("OK"), false, &boxArea));
        CHECK(desk->focus(main), QStringLiteral("the window cannot take the focus back"));
        // Nothing drawn hovered where the box's button was.
        CHECK(desk->movePointer(QPoint(0, 0)), QStringLiteral("cannot move the pointer"));

        // The window has painted again where the box stood once the handler
        // that raised the error is over: what it changed shows by then.
        boxArea &= main.geometry;
        const QString repainted = Desktop::poll([&] {
            lastShot = desk->screenshot();
            return lastShot.copy(boxArea) == before.copy(boxArea)
                ? QString()
                : QStringLiteral("the window was not painted again where the error box stood");
        });
        if (!repainted.isEmpty())
            return fail(repainted);
        const struct {
            QRect area;
            const char *name;
        } unchanged[] = {{gridRect, "grid"}, {wordBoxRect, "highlight box"},
            // Its text; the scroll bars may repaint in another hover state.
            {phraseListRect.adjusted(0, 0, -20, -20), "phrase list"}};
        for (const auto &part : unchanged) {
            const QRect area = onScreen(part.area);
            if (lastShot.copy(area) != before.copy(area))
                return fail(
                    QStringLiteral("the %1 changed after the failed load [before: %2]")
                        .arg(QLatin1String(part.name), keepScreenshot(before, QStringLiteral("before-failed-load"))));
        }
        QVERIFY2(desk->windows().size() == 1, "another window is still open after the error box");
    }

    // quorvel FILE, as a file manager's "Open with" starts it: the list
    // loaded once the window has the focus, as the load button loads it.
    void fileOnCommandLineLoadsAtStart()
    {
        desk = std::make_unique<Desktop>();
        const QString path = desk->folder() + QStringLiteral("/start list.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("Blue ice\r\n") == 10);
        f.close();
        // Named as a shell there names it: the program runs in the session's
        // folder.
        STEP(launch(true, {QStringLiteral("start list.txt")}));
        const CellLook loaded = CellLook::parse(QStringLiteral("[Blue] ice"));
        GridRead read;
        STEP(expectGrid(QStringLiteral("after a start with a list named"), {loaded}, read, [&](const GridRead &g) {
            const int need = std::max(loaded.plainNeed(), loaded.highlightNeed());
            return checkWidths(g, {need, need}, QStringLiteral("to fit the loaded phrase,"));
        }));
        STEP(expectWordBox(QStringLiteral("Blue")));
    }

    // One that cannot be read gives the load's own error box, over the
    // window, which goes on with the default list.
    void unreadableFileOnCommandLineShowsTheLoadsError()
    {
        desk = std::make_unique<Desktop>();
        // Named relative to the folder the program runs in; the box names the
        // full path, as after the dialog.
        const QString path = desk->folder() + QStringLiteral("/no such list.txt");
        STEP(launch(true, {QStringLiteral("no such list.txt")}));
        STEP(answerBox(QStringLiteral("quorvel"), QMessageBox::Critical,
            QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(path), {QStringLiteral("OK")},
            QStringLiteral("OK"), false));
        CHECK(desk->focus(main), QStringLiteral("the window cannot take the focus back"));
        GridRead read;
        STEP(expectStartedGrid(read, QStringLiteral("after the error box")));
    }

    void saveWritesTheListExactly()
    {
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        const QString path = desk->folder() + QStringLiteral("/saved.txt");
        CHECK(desk->click(centreOf(saveRect)), QStringLiteral("cannot click the save button"));
        STEP(chooseFile(QStringLiteral("Save Phrase list"), path));
        STEP(expectFile(path, defaultListFile));
    }

    // A name beyond ISO 8859-1, typed into the real dialogs: the file of
    // exactly that name is written, and loaded back.
    void nonLatin1NameSavesAndLoads()
    {
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        const QString path = desk->folder() + QStringLiteral("/Список 日本語.txt");
        CHECK(desk->click(centreOf(saveRect)), QStringLiteral("cannot click the save button"));
        STEP(chooseFile(QStringLiteral("Save Phrase list"), path));
        // That name and no other in its place.
        const QString why = Desktop::poll([&] {
            const QStringList written = QDir(desk->folder()).entryList(QDir::Files);
            return written == QStringList{path.section(u'/', -1)}
                ? QString()
                : QStringLiteral("the folder holds [%1] instead of %2").arg(written.join(u','), path.section(u'/', -1));
        });
        if (!why.isEmpty())
            return fail(why);
        STEP(expectFile(path, defaultListFile));

        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("Blue ice\r\n") == 10);
        f.close();
        CHECK(desk->click(centreOf(loadRect)), QStringLiteral("cannot click the load button"));
        STEP(chooseFile(QStringLiteral("Load Plrase list"), path));
        CHECK(desk->focus(main), QStringLiteral("the window cannot take the focus back"));
        STEP(expectWordBox(QStringLiteral("Blue")));
    }

    // The desktop's keys, typed as real key events while the phrase list
    // has the focus: Ctrl+S saves through the dialog, Ctrl+Q then closes.
    void saveAndQuitKeys()
    {
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        STEP(editPhraseList());
        const QString path = desk->folder() + QStringLiteral("/by-key.txt");
        CHECK(desk->key(QStringLiteral("ctrl+s")), QStringLiteral("cannot press Ctrl+S"));
        STEP(chooseFile(QStringLiteral("Save Phrase list"), path));
        STEP(expectFile(path, defaultListFile + "Extra line"));
        CHECK(desk->focus(main), QStringLiteral("the window cannot take the focus back"));
        CHECK(desk->key(QStringLiteral("ctrl+q")), QStringLiteral("cannot press Ctrl+Q"));
        STEP(expectExit(QStringLiteral("after Ctrl+Q with the list saved")));
    }

    void closeWithoutEditsAsksNothing()
    {
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        CHECK(desk->requestClose(main), QStringLiteral("cannot ask the window to close"));
        STEP(expectExit(QStringLiteral("after a close request with no edits")));
    }

    // The caller's own state folder (a desktop may set XDG_STATE_HOME) is
    // not the session's: a copy left there by a save cut short is neither
    // told of in the test's window nor marked as told, nor removed.
    void callersStateFolderIsLeftAlone()
    {
        QTemporaryDir callers;
        QVERIFY(callers.isValid());
        const QString record = callers.filePath(QStringLiteral("quorvel/recovery/left"));
        QVERIFY(QDir().mkpath(record));
        const QString list = callers.filePath(QStringLiteral("list.txt"));
        for (const auto &[name, content] : {std::pair{QStringLiteral("list.txt"), QByteArray("old\r\n")},
                 std::pair{QStringLiteral("list.txt.origin"), QFile::encodeName(list) + '\n'}}) {
            QFile f(record + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        }
        const QByteArray before = qgetenv("XDG_STATE_HOME");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(callers.path()));
        const auto restore = qScopeGuard([&] { wasSet ? qputenv("XDG_STATE_HOME", before) : qunsetenv("XDG_STATE_HOME"); });

        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        CHECK(desk->requestClose(main), QStringLiteral("cannot ask the window to close"));
        STEP(expectExit(QStringLiteral("after a close request, with a copy left in the caller's state folder")));
        QCOMPARE(QDir(record).entryList(QDir::Files, QDir::Name), (QStringList{"list.txt", "list.txt.origin"}));
    }

    // Told to end with unsaved edits: the draft is kept first, then the
    // program ends as the signal ends any program.
    void endingSignalKeepsTheDraft_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("sigterm") << int(SIGTERM);
        QTest::newRow("sighup") << int(SIGHUP);
        QTest::newRow("sigint") << int(SIGINT);
    }

    void endingSignalKeepsTheDraft()
    {
        QFETCH(int, number);
        STEP(endWithEdits([&] { QVERIFY(desk->signalProgram(number)); }, -1, number));
        if (timedFirst)
            QSKIP("the timed draft came before the end: the machine is too slow to tell them apart");
    }

    // The X server or the Wayland compositor gone under the program: Qt
    // ends it ("The X11 connection broke", "The Wayland connection broke",
    // exit code 1), with the edits kept.
    void lostDisplayKeepsTheDraft_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::newRow("x11") << false;
        QTest::newRow("wayland") << true;
    }

    void lostDisplayKeepsTheDraft()
    {
        QFETCH(bool, wayland);
        STEP(endWithEdits([&] { desk->killDisplay(); }, 1, 0, wayland ? Session::Wayland : Session::X11));
        if (timedFirst)
            QSKIP("the timed draft came before the end: the machine is too slow to tell them apart");
        const QString said = desk->programOutput();
        QVERIFY2(said.contains(wayland ? QStringLiteral("Wayland connection broke") : QStringLiteral("X11 connection broke")),
            qPrintable(QStringLiteral("the program did not end for the lost display: ") + said));
    }

    // The next start asks once: Yes puts the exact list back, unsaved; No
    // deletes the draft and asks nothing more.
    void nextStartOffersTheDraft_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("yes") << QStringLiteral("&Yes");
        QTest::newRow("no") << QStringLiteral("&No");
    }

    void nextStartOffersTheDraft()
    {
        QFETCH(QString, answer);
        STEP(endWithEdits([&] { QVERIFY(desk->signalProgram(SIGTERM)); }, -1, SIGTERM));
        if (timedFirst)
            QSKIP("the timed draft came before the end: the machine is too slow to tell them apart");
        const qint64 changed = draftsLeft().at(0).draft.changed;
        CHECK(desk->startAgain(), QStringLiteral("the program did not start again"));
        const QString when = QDateTime::fromSecsSinceEpoch(changed).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        STEP(answerBox(QStringLiteral("Confirm"), QMessageBox::Question,
            QStringLiteral("A phrase list that was never saved had unsaved edits when the program last ended. They "
                           "were kept as a draft, last changed %1.\n\nPut them back in the phrase list? No deletes "
                           "the draft.").arg(when),
            {QStringLiteral("&Yes"), QStringLiteral("&No")}, answer, true));
        CHECK(desk->waitForWindow(caption, main), QStringLiteral("no window after the question"));
        if (answer == QLatin1String("&No")) {
            QVERIFY(draftsLeft().empty());
            CHECK(desk->requestClose(main), QStringLiteral("cannot ask the window to close"));
            STEP(expectExit(QStringLiteral("after No to the draft, with nothing edited since")));
            return;
        }
        // Unsaved: the close asks, and Yes saves exactly the list as it was.
        CHECK(desk->focus(main), QStringLiteral("the window cannot take the focus"));
        CHECK(desk->requestClose(main), QStringLiteral("cannot ask the window to close"));
        STEP(answerBox(QStringLiteral("Confirm"), QMessageBox::Question, QStringLiteral("Save phrase list first?"),
            {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}, QStringLiteral("&Yes"), true));
        const QString path = desk->folder() + QStringLiteral("/restored.txt");
        STEP(chooseFile(QStringLiteral("Save Phrase list"), path));
        STEP(expectFile(path, defaultListFile + "Extra line"));
        STEP(expectExit(QStringLiteral("after saving the restored list")));
        QVERIFY(draftsLeft().empty());
    }

    void closeAfterEditAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("cancel-keeps-window") << QStringLiteral("Cancel");
        QTest::newRow("no-closes") << QStringLiteral("&No");
        QTest::newRow("yes-saves-then-closes") << QStringLiteral("&Yes");
    }

    void closeAfterEditAsksFirst()
    {
        QFETCH(QString, answer);
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        STEP(editPhraseList());

        const QString question = QStringLiteral("Save phrase list first?");
        const QStringList buttons = {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")};
        CHECK(desk->requestClose(main), QStringLiteral("cannot ask the window to close"));
        STEP(answerBox(QStringLiteral("Confirm"), QMessageBox::Question, question, buttons, answer, true));

        if (answer == QLatin1String("Cancel")) {
            // The edits still count: the next close asks again, which only a
            // program that kept its window can do.
            CHECK(desk->requestClose(main), QStringLiteral("cannot ask the window to close after Cancel"));
            STEP(answerBox(
                QStringLiteral("Confirm"), QMessageBox::Question, question, buttons, QStringLiteral("Cancel"), true));
            QVERIFY2(desk->running(), "the program ended after Cancel");
            bool shown = false;
            for (const Window &w : desk->windows())
                shown = shown || w.name == caption;
            QVERIFY2(shown, "the window closed after Cancel");
        } else if (answer == QLatin1String("&No")) {
            STEP(expectExit(QStringLiteral("after No")));
        } else {
            const QString path = desk->folder() + QStringLiteral("/kept.txt");
            STEP(chooseFile(QStringLiteral("Save Phrase list"), path));
            STEP(expectFile(path, defaultListFile + "Extra line"));
            STEP(expectExit(QStringLiteral("after Yes and saving")));
        }
    }

    // On a German desktop Qt's own texts are German; the question before
    // unsaved edits are lost keeps its title and its buttons as drawn here.
    void germanDesktopKeepsTheConfirmationBox()
    {
        desk = std::make_unique<Desktop>();
        desk->setProgramVariable(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        STEP(editPhraseList());
        CHECK(desk->requestClose(main), QStringLiteral("cannot ask the window to close"));
        STEP(answerBox(QStringLiteral("Confirm"), QMessageBox::Question, QStringLiteral("Save phrase list first?"),
            {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}, QStringLiteral("&No"), true));
        STEP(expectExit(QStringLiteral("after No")));
    }

    void typingIntoCellWidensItsColumn()
    {
        STEP(launch());
        GridRead read;
        STEP(expectStartedGrid(read));
        const QList<int> before = read.width;

        // A click makes the cell current; a typed character opens its editor
        // on the cell's text, which the typing replaces.
        const QString typed = QStringLiteral("Typed into the grid, wider than any phrase");
        const CellLook typedLook = CellLook::parse(typed);
        const int need = typedLook.plainNeed();
        QVERIFY(need > before[0]);
        CHECK(desk->click(
                  viewport().topLeft() + QPoint(read.left[0] + read.width[0] / 2, 2 * (rowHeight + gridLine) + 12)),
            QStringLiteral("cannot click the cell"));
        CHECK(desk->type(typed), QStringLiteral("cannot type into the cell"));

        const QString why = Desktop::poll([&] {
            lastShot = desk->screenshot();
            QString complaint = readColumns(lastShot, viewport(), read);
            if (complaint.isEmpty() && read.width[0] != need)
                complaint =
                    QStringLiteral("column 0 is %1 pixels wide while '%2' is typed into it; it should widen to %3")
                        .arg(read.width[0])
                        .arg(typed)
                        .arg(need);
            if (complaint.isEmpty() && read.width[1] != before[1])
                complaint = QStringLiteral("column 1 changed from %1 to %2 pixels").arg(before[1]).arg(read.width[1]);
            return complaint;
        });
        if (!why.isEmpty())
            return fail(why);

        // Enter closes the editor; the cell shows the text plainly.
        CHECK(desk->key(QStringLiteral("Return")), QStringLiteral("cannot press Enter"));
        QList<CellLook> looks = defaultLooks(QStringLiteral("blueberry"));
        looks << typedLook;
        STEP(expectGrid(QStringLiteral("after Enter in the cell"), looks, read, [&](const GridRead &g) {
            if (!sameLook(g.at(0, 2), typedLook))
                return cellName(0, 2) + QStringLiteral(" shows ") + g.at(0, 2).describe() +
                    QStringLiteral(" instead of the typed text");
            return checkWidths(g, {need, before[1]}, QStringLiteral("after typing,"));
        }));
    }

    // On the Wayland platform, under Weston: the compositor places the window
    // and gives it the focus; that activation fills the grid and applies the
    // default word, as under X11, and the close box of the title bar (which
    // Qt draws itself there) ends the program cleanly. Weston runs on its
    // x11 back end in the private X server: its headless back end has no
    // seat, so no window there ever gets the keyboard focus that fills the grid.
    void waylandStartsFillsAndClosesCleanly()
    {
        desk = std::make_unique<Desktop>(Session::Wayland);
        if (!desk->start())
            return fail(QStringLiteral("the program showed no window under Wayland: ") + desk->error());
        const QSize client(px(1260), px(723));
        const QString shown = Desktop::poll([&] {
            const QList<Window> seen = desk->windows();
            main = seen.value(0);
            if (seen.size() != 1 || main.geometry.size() != client)
                return QStringLiteral("no window of %1 x %2 with Qt's title bar on the screen (%3 found, first %4 x %5)")
                    .arg(client.width())
                    .arg(client.height())
                    .arg(seen.size())
                    .arg(main.geometry.width())
                    .arg(main.geometry.height());
            return QString();
        });
        if (!shown.isEmpty())
            return fail(shown);

        GridRead read;
        STEP(expectStartedGrid(read, QStringLiteral("under Wayland, at activation")));
        // The grid is filled at random; refill until a cell shows the word,
        // to see the red of the highlight in Weston's own screenshot.
        for (int i = 0; i < 30 && std::none_of(read.cells.begin(), read.cells.end(), [](const CellLook &l) {
                 return l.highlighted();
             }); ++i) {
            CHECK(desk->click(centreOf(refillRect)), QStringLiteral("cannot click the refill button"));
            STEP(expectStartedGrid(read, QStringLiteral("under Wayland, after a refill")));
        }
        int red = 0;
        const QRect grid = viewport();
        for (int y = grid.top(); y <= grid.bottom(); ++y)
            for (int x = grid.left(); x <= grid.right(); ++x)
                red += lastShot.pixel(x, y) == qRgb(255, 0, 0);
        if (red == 0)
            return fail(QStringLiteral("under Wayland, no red in the grid of Weston's screenshot"));

        CHECK(desk->requestClose(main), QStringLiteral("cannot click the close box of the title bar"));
        STEP(expectExit(QStringLiteral("after the close box of its title bar, under Wayland")));
    }
};

int main(int argc, char *argv[])
{
    // The reference renderings are laid out for a screen of the X server's
    // size and resolution, and in the same plain style as the program there.
    QTemporaryFile screen;
    if (!screen.open())
        return 2;
    screen.write(QStringLiteral("{\"screens\": [{\"name\": \"e2e\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                                "\"logicalDpi\": 96, \"dpr\": 1}]}")
                     .arg(screenWidth)
                     .arg(screenHeight)
                     .toUtf8());
    screen.flush();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(screen.fileName()));
    for (const char *name : {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_FONT_DPI"})
        qunsetenv(name);

    QApplication app(argc, argv);
    EndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e.moc"
