// The window as assistive technology sees it: the grid as a table with its
// cells, the current cell and the highlight descriptions, the names of the
// controls, and the keyboard route through them.
#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QLineEdit>
#include <QtTest>
#include <QtTest/qtestaccessible.h>

#include "U_Quorvel.h"
#include "support/modal.h"
#include "support/vclmain.h"
#include "support/window.h"
#include "vcl/qtext.h"
#include "files/exception.h"

using namespace vcl;

namespace {

// A missing cell gets a marker text instead of an empty one, so a comparison with QString() fails
// for it rather than passing as "no highlight".
QString describe(QAccessibleInterface *cell) { return cell ? cell->text(QAccessible::Description) : "<no cell>"; }

// Stands in for the web browser: the shell's open of an https address ends
// here, and nothing outside the test is started.
class Browser : public QObject {
    Q_OBJECT
public:
    // QDesktopServices finds the slot by its name at run time, so open must stay a slot taking one
    // QUrl, and the class needs Q_OBJECT.
    Browser() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // Gives the scheme back, so the redirection lasts just as long as the object does.
    ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    // The addresses in the order they were opened; tests read the size as the count of opens so
    // far.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Asks this process's accessibility bridge over the accessibility bus, as a
// screen reader does; only where Qt's accessibility is on (a desktop session).
class AtSpi {
public:
    // The accessibility bus is separate from the session bus, which only hands out its address.
    // The probe's connection to it has a name of its own, apart from the bridge's "a11y"
    // connection; the bridge's unique bus name is the address that later calls go to. If either
    // step fails, nothing is thrown: bus stays unconnected or app stays empty, and ok() reports
    // it.
    AtSpi()
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            bus = QDBusConnection::connectToBus(reply.arguments().at(0).toString(), QStringLiteral("probe"));
        // The bridge's own connection to that bus.
        app = QDBusConnection(QStringLiteral("a11y")).baseService();
    }
    // Connections are kept by name in Qt, beyond the life of a QDBusConnection value. Without this
    // the next AtSpi would meet the old "probe" still registered.
    ~AtSpi() { QDBusConnection::disconnectFromBus(QStringLiteral("probe")); }
    // Check this before the first call: both ends are needed, the probe's connection and the name
    // of the bridge to ask.
    bool ok() const { return bus.isConnected() && !app.isEmpty(); }

    // The bridge publishes an object under its accessible id, and the id is known in this process,
    // so the path is put together here without walking the tree over the bus.
    static QString path(QObject *o)
    {
        return QStringLiteral("/org/a11y/atspi/accessible/")
               + QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(o)));
    }

    // The answer's first value; the bridge answers from this thread's event
    // loop, so the call waits spinning it.
    QVariant call(const QString &path, const QString &interface, const QString &method, const QVariantList &args = {})
    {
        // A failed call comes back as an invalid QVariant, which the callers' toString, toInt and
        // toBool turn into an empty string, 0 or false.
        const QVariantList all = callAll(path, interface, method, args);
        if (all.isEmpty())
            return QVariant();
        const QVariant v = all.at(0);
        // Properties.Get wraps its value in a D-Bus variant, while a method such as GetRoleName
        // sends the plain value. Unwrapping here lets callers treat both alike.
        return v.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(v).variant() : v;
    }
    // Every value of the answer, as sent.
    QVariantList callAll(const QString &path, const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(app, path, interface, method);
        m.setArguments(args);
        // The call itself gives up after 5 s and the loop below after 6 s, so a bridge that does
        // not answer normally ends the wait through the D-Bus timeout. The loop's own limit is the
        // backstop. A blocking call would stop the very event loop that has to produce the answer.
        QDBusPendingCall pending = bus.asyncCall(m, 5000);
        QElapsedTimer t;
        t.start();
        while (!pending.isFinished() && t.elapsed() < 6000)
            QTest::qWait(10);
        const QDBusMessage reply = pending.reply();
        // An error, a timeout and a call still unfinished all end here as an empty list, so
        // callers test for that one case.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {};
        return reply.arguments();
    }
    // The role as AT-SPI names it, which differs from Qt's: a QAccessible::Window is read here as
    // "frame", a Grouping as "panel".
    QString roleName(QObject *o) { return call(path(o), "org.a11y.atspi.Accessible", "GetRoleName").toString(); }
    QString name(QObject *o)
    {
        // Name is a property of the object and not a method, so it is read through the standard
        // D-Bus properties interface.
        return call(path(o), "org.freedesktop.DBus.Properties", "Get", {"org.a11y.atspi.Accessible", "Name"}).toString();
    }

private:
    // QDBusConnection has no default constructor; an empty name gives an unconnected value that
    // the constructor replaces once it has the bus address.
    QDBusConnection bus{QString()};
    QString app;
};

} // namespace

// Tests of the running window, opened afresh by init() for each test and closed by cleanup(). Most
// checks go through Qt's accessibility interfaces and work offscreen too; those that need the bus
// or its events look at QAccessible::isActive() first. Mind the order of coordinates: the grid and
// the cell(c, r) helper take the column first, while Qt's cellAt(r, c) takes the row first.
class Accessible : public window::Fixture {
    Q_OBJECT

    QAccessibleInterface *gridInterface() const { return QAccessible::queryAccessibleInterface(grid()); }
    // Null both when the grid has no interface and when that interface is no table, so one
    // QVERIFY(table()) covers the two.
    QAccessibleTableInterface *table() const
    {
        QAccessibleInterface *iface = gridInterface();
        return iface ? iface->tableInterface() : nullptr;
    }

    QWidget *control(const QByteArray &name) const
    {
        // Built anew in each call, so the pointers belong to the form that is open now. An unknown
        // name makes at() throw instead of handing a null widget to the test.
        const std::map<QByteArray, QWidget *> controls = {
            {"StaticText1", form->StaticText1}, {"Memo1", form->Memo1},     {"Grid1", form->Grid1},
            {"FillWordsMemo", form->FillWordsMemo}, {"RefillBtn", form->RefillBtn}, {"Label1", form->Label1},
            {"LoadBtn", form->LoadBtn},         {"SaveBtn", form->SaveBtn}, {"Label2", form->Label2},
            {"FillWordEdt", form->FillWordEdt}};
        return controls.at(name);
    }

    // The keyboard focus, as a control name.
    QByteArray focused() const
    {
        // Just the seven controls of the tab order are looked up. With the focus anywhere else,
        // such as in a cell's editor, the widget's class name is returned, so a failed comparison
        // tells where the focus went.
        for (const char *name : {"Memo1", "Grid1", "FillWordsMemo", "RefillBtn", "LoadBtn", "SaveBtn", "FillWordEdt"})
            if (QApplication::focusWidget() == control(name))
                return name;
        return QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing";
    }

    // Keys go where the keyboard focus is, as typing does.
    static void type(const char *text)
    {
        // The focus widget is asked for again at each character, because a key can move the focus:
        // typing in the grid goes on in the cell's editor. A pointer kept from the first key would
        // send the rest to the wrong widget.
        for (const char *p = text; *p; ++p)
            QTest::keyClick(QApplication::focusWidget(), *p);
    }

    void tab(bool forward = true)
    {
        // QWidget takes Tab with Shift held as a step backwards, so no separate key code is
        // needed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    }

private slots:
    // Waiting here settles the question once. Later tests choose their AT-SPI part by isActive();
    // asked too early, it would still be false and that part would be left out without a word.
    void initTestCase()
    {
        // On a desktop session Qt switches accessibility on once the
        // accessibility bus answers; offscreen it stays off.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    }

    // When this check fails, QtTest does not run the test function, so the tests may use form and
    // grid() without looking for null.
    void init() { QVERIFY(showWindow()); }
    void cleanup()
    {
        // The window closes first, so that events caused by the closing are thrown away as well
        // and the next test starts with an empty list.
        closeWindow();
        QTestAccessibility::clearEvents();
    }

    void gridIsATableOfItsCells()
    {
        QAccessibleInterface *iface = gridInterface();
        QVERIFY(iface && iface->isValid());
        QCOMPARE(iface->role(), QAccessible::Table);
        QVERIFY(table());
        QCOMPARE(table()->rowCount(), 5);
        QCOMPARE(table()->columnCount(), 2);
        QCOMPARE(iface->childCount(), 10);
        // One past the end in each direction: rows run from 0 to 4, columns from 0 to 1 and
        // children from 0 to 9. Outside these the answer is null, not a neighbouring cell.
        QVERIFY(!table()->cellAt(5, 0));
        QVERIFY(!table()->cellAt(0, 2));
        QVERIFY(!iface->child(10));

        // fillGrid goes down the first column and then the second: "Yes! ", the fourth text, lands
        // in column 0, row 3, and "last" in column 1, row 4. The empty text, the accents and the
        // space at the end are there because a cell's name must be its text exactly, untrimmed.
        fillGrid({"Blue ice", "", "Caf\xC3\xA9 cr\xC3\xA8me", "Yes! ", "x", "Ice cream", "a", "b", "c", "last"});
        for (int c = 0; c < 2; ++c) {
            for (int r = 0; r < 5; ++r) {
                QAccessibleInterface *cell = table()->cellAt(r, c);
                QVERIFY(cell && cell->isValid());
                QCOMPARE(cell->role(), QAccessible::Cell);
                QCOMPARE(cell->text(QAccessible::Name), toQt(grid()->Cell(c, r)));
                QAccessibleTableCellInterface *position = cell->tableCellInterface();
                QVERIFY(position);
                QCOMPARE(position->rowIndex(), r);
                QCOMPARE(position->columnIndex(), c);
                // The same cell however it is reached, and it knows its table.
                QCOMPARE(iface->child(r * 2 + c), cell);
                // Children count row by row, unlike fillGrid: column 1, row 3 is child 3 * 2 + 1 =
                // 7. The comparisons are of pointers, so the grid has to hand out one and the same
                // interface for a cell each time.
                QCOMPARE(iface->indexOfChild(cell), r * 2 + c);
                QCOMPARE(cell->parent(), iface);
                QCOMPARE(position->table(), iface);
                // Where it is on the screen, and found there again.
                const QRect onScreen = cell->rect();
                QCOMPARE(onScreen.size(), toQRect(grid()->CellRect(c, r)).size());
                // CellRect is measured in the grid's viewport, so its corner is mapped from the
                // viewport and not from the grid, whose frame would shift it.
                QCOMPARE(onScreen.topLeft(), grid()->viewport()->mapToGlobal(toQRect(grid()->CellRect(c, r)).topLeft()));
                // The centre is used because a point on the edge could belong to the neighbour.
                QCOMPARE(iface->childAt(onScreen.center().x(), onScreen.center().y()), cell);
            }
        }
        // Checked against a literal as well, since the comparison in the loop converts both sides
        // from the grid's own text and would not notice accents spoilt on the way in.
        QCOMPARE(cell(0, 2)->text(QAccessible::Name), QString::fromUtf8("Caf\u00e9 cr\u00e8me"));

        // Text typed into a cell is what the cell then reads out.
        grid()->setFocus();
        grid()->SetCurrent(1, 4);
        // No Return follows: the name has to keep up with the text while the editor is still open.
        // The cell held "last" before, so this also shows that typing replaces the old text.
        type("typed");
        QCOMPARE(cell(1, 4)->text(QAccessible::Name), QStringLiteral("typed"));
    }

    void currentCellIsFocusedAndSelected()
    {
        grid()->setFocus();
        QVERIFY(grid()->hasFocus());
        grid()->SetCurrent(0, 0);
        // True when the four ways to ask agree on one cell: the state flags and isSelected() of
        // all ten cells, the grid's focusChild() and the table's list of selected cells. The
        // others are checked too, so a flag left behind on the previous cell is caught. It returns
        // a bool because QtTest's macros return from the function they stand in, without a value.
        const auto isCurrent = [&](int c, int r) {
            for (int cc = 0; cc < 2; ++cc) {
                for (int rr = 0; rr < 5; ++rr) {
                    const bool expected = cc == c && rr == r;
                    const QAccessible::State s = cell(cc, rr)->state();
                    if (bool(s.selected) != expected || bool(s.focused) != expected
                        || cell(cc, rr)->tableCellInterface()->isSelected() != expected)
                        return false;
                }
            }
            return gridInterface()->focusChild() == cell(c, r) && table()->selectedCells() == QList{cell(c, r)};
        };
        QVERIFY(isCurrent(0, 0));
        // The route from (0, 0), column first: Right to (1, 0), Down twice to (1, 2), Home to the
        // first column of the same row, (0, 2).
        QTest::keyClick(grid(), Qt::Key_Right);
        QVERIFY(isCurrent(1, 0));
        QTest::keyClick(grid(), Qt::Key_Down);
        QTest::keyClick(grid(), Qt::Key_Down);
        QVERIFY(isCurrent(1, 2));
        QTest::keyClick(grid(), Qt::Key_Home);
        QVERIFY(isCurrent(0, 2));

        // While the cell is edited, it still has the focus.
        QTest::keyClick(grid(), Qt::Key_F2);
        QVERIFY(grid()->EditorMode());
        QVERIFY(isCurrent(0, 2));
        // The real keyboard focus is now in the editor widget, which must carry the grid's name;
        // otherwise a screen reader would land on a nameless box.
        QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name),
                 QStringLiteral("Phrase grid"));
        // Goes to the focus widget, since the editor and not the grid has the keyboard now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!grid()->EditorMode());

        // Elsewhere, the grid keeps its current cell but not the focus.
        form->FillWordEdt->setFocus();
        QVERIFY(!grid()->hasFocus());
        // Selected and focused part ways here: the current cell stays selected, yet neither its
        // state nor focusChild() may claim a focus that is in another control.
        QVERIFY(cell(0, 2)->state().selected);
        QVERIFY(!cell(0, 2)->state().focused);
        QVERIFY(!gridInterface()->focusChild());
    }

    void descriptionNamesTheHighlight_data()
    {
        // Each row holds a cell's text, the word to highlight and the description expected; an
        // empty description means that nothing is highlighted.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QString>("description");
        QTest::newRow("inside") << QByteArray("Banana blueberry split") << QByteArray("blueberry")
                                << QStringLiteral("Highlighted: \"blueberry\"");
        // The description quotes the letters as they stand in the cell, not as the word was
        // entered, though the match ignores case.
        QTest::newRow("cell-case-kept") << QByteArray("Blueberry icecream") << QByteArray("BLUEBERRY")
                                        << QStringLiteral("Highlighted: \"Blueberry\"");
        // The word may itself hold spaces and punctuation. The match ends before the "!" that
        // follows "yes", which counts as a delimiter.
        QTest::newRow("phrase") << QByteArray("Yes! no!, yes!, no? no! ") << QByteArray("no!, yes")
                                << QStringLiteral("Highlighted: \"no!, yes\"");
        // The literals are split before the last "e" because a hex escape takes in all the hex
        // digits that follow: \xA9e would be read as one escape and not as a byte and a letter.
        QTest::newRow("accents") << QByteArray("cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e") << QByteArray("br\xC3\xBBl\xC3\xA9" "e")
                                 << QString::fromUtf8("Highlighted: \"br\u00fbl\u00e9e\"");
        QTest::newRow("cjk") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E")
                             << QString::fromUtf8("Highlighted: \"\u65e5\u672c\u8a9e\"");
        // No match, as a letter follows "Ice" directly.
        QTest::newRow("inside-a-word") << QByteArray("Icecream") << QByteArray("ice") << QString();
        // The first occurrence decides: it runs on into "pie", so the whole word further along is
        // not highlighted.
        QTest::newRow("only-first-counts") << QByteArray("blueberrypie blueberry") << QByteArray("blueberry")
                                           << QString();
        // Unlike the "!" in the phrase row, a full stop does not end a word, so "blue." stays
        // plain.
        QTest::newRow("full-stop-no-delimiter") << QByteArray("Today I'm very blue.") << QByteArray("blue")
                                                << QString();
        QTest::newRow("empty-word") << QByteArray("Blue ice") << QByteArray("") << QString();
    }
    void descriptionNamesTheHighlight()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, word);
        QFETCH(QString, description);
        // The second cell matches none of the words and so must stay without a description in
        // every row.
        fillGrid({text.toStdString(), "plain"});
        applyWord(word.toStdString());
        QCOMPARE(describe(cell(0, 0)), description);
        QCOMPARE(describe(cell(0, 1)), QString());
        // What is read out is what is shown in red.
        QCOMPARE(showsRed(0, 0), !description.isEmpty());
    }

    // A screen reader's question opens no error box, even when the
    // description cannot be made.
    void failingDescriptionIsEmptyAndSilent()
    {
        fillGrid({"Blue ice"});
        // This word does occur in the cell, so the empty description below can only come from the
        // handler that throws, not from a missing match.
        applyWord("blue");
        grid()->OnCellDescription = [](int, int) -> std::string { throw Exception("no description"); };
        // Set up before the question is asked, so that a box opened by it is noticed.
        modal::NoBox watch;
        QCOMPARE(describe(cell(0, 0)), QString());
        QVERIFY2(watch.seen.isEmpty(), qPrintable(watch.seen));
    }

    void descriptionFollowsTheWordAndTheText()
    {
        fillGrid({"Blue ice", "Ice cream", "Icecream"});
        applyWord("ice");
        QCOMPARE(describe(cell(0, 0)), QStringLiteral("Highlighted: \"ice\""));
        QCOMPARE(describe(cell(0, 1)), QStringLiteral("Highlighted: \"Ice\""));
        QCOMPARE(describe(cell(0, 2)), QString());

        applyWord("blue");
        QCOMPARE(describe(cell(0, 0)), QStringLiteral("Highlighted: \"Blue\""));
        QCOMPARE(describe(cell(0, 1)), QString());

        // A refill by keyboard applies the box's word to the new cells.
        form->FillWordsMemo->Lines()->SetText("True blue sky\r\n");
        form->RefillBtn->setFocus();
        QTest::keyClick(form->RefillBtn, Qt::Key_Space);
        // With a single phrase in the list the random refill has no choice, which makes all ten
        // cells predictable. The index runs down the columns: i = 7 is column 1, row 2.
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(cell(i / 5, i % 5)->text(QAccessible::Name), QStringLiteral("True blue sky"));
            QCOMPARE(describe(cell(i / 5, i % 5)), QStringLiteral("Highlighted: \"blue\""));
        }

        // A cell typed into is described by its new text.
        grid()->setFocus();
        grid()->SetCurrent(0, 0);
        // The new text no longer holds "blue", so the description that the refill gave this cell
        // has to go.
        type("no match");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(describe(cell(0, 0)), QString());
    }

    void everyControlHasAName_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("Memo1") << QByteArray("Memo1") << QStringLiteral("Note");
        QTest::newRow("Grid1") << QByteArray("Grid1") << QStringLiteral("Phrase grid");
        QTest::newRow("FillWordsMemo") << QByteArray("FillWordsMemo") << QStringLiteral("Master phrase list");
        QTest::newRow("FillWordEdt") << QByteArray("FillWordEdt") << QStringLiteral("Highlight");
        QTest::newRow("RefillBtn") << QByteArray("RefillBtn") << QStringLiteral("Random grid refill");
        QTest::newRow("LoadBtn") << QByteArray("LoadBtn") << QStringLiteral("Load phrase list");
        QTest::newRow("SaveBtn") << QByteArray("SaveBtn") << QStringLiteral("Save phrase list");
        QTest::newRow("Label1") << QByteArray("Label1")
                                << QStringLiteral("Master phrase list (Text below may be edited for additional testing)");
        QTest::newRow("Label2")
            << QByteArray("Label2")
            << QStringLiteral("Highlight (Enter word and click or press Enter key to highlight in grid)");
        // An empty name here means that just the presence of a name is checked;
        // linkSaysWhereItLeads compares it with the control's text.
        QTest::newRow("StaticText1") << QByteArray("StaticText1") << QString(); // its credit line
    }
    void everyControlHasAName()
    {
        QFETCH(QByteArray, control);
        QFETCH(QString, name);
        // The fetched variable control hides the method of the same name, hence this->.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(this->control(control));
        QVERIFY(iface);
        const QString spoken = iface->text(QAccessible::Name);
        // A name of blanks alone counts as none, since nothing would be read out.
        QVERIFY2(!spoken.trimmed().isEmpty(), control.constData());
        if (!name.isEmpty())
            QCOMPARE(spoken, name);
    }

    // The window is a frame named by its caption; the note box is named.
    void windowIsAFrameNamedByItsCaption()
    {
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Highlight specified word in a grid cell"));
        QCOMPARE(QAccessible::queryAccessibleInterface(form->Memo1)->text(QAccessible::Name), QStringLiteral("Note"));
        if (!QAccessible::isActive())
            return; // no bus offscreen; the desktop-session run reads the same over AT-SPI
        // Asked a second time from outside the process, because the bridge translates roles and
        // sends names in its own way, which Qt's interfaces do not show.
        AtSpi atspi;
        QVERIFY(atspi.ok());
        QCOMPARE(atspi.roleName(form.get()), QStringLiteral("frame"));
        QCOMPARE(atspi.name(form.get()), QStringLiteral("Highlight specified word in a grid cell"));
        QCOMPARE(atspi.name(form->Memo1), QStringLiteral("Note"));
    }

    // The panel under the controls groups them; it is no second frame.
    void panelIsAGroupingNotAFrame()
    {
        QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(form->Panel1);
        // The role is read from the QWidget side here; on the bus the same grouping appears as
        // "panel", checked further down.
        QCOMPARE(panel->role(), QAccessible::Grouping);
        QCOMPARE(panel->childCount(), 9);
        if (!QAccessible::isActive())
            return;
        AtSpi atspi;
        QVERIFY(atspi.ok());
        QCOMPARE(atspi.roleName(form->Panel1), QStringLiteral("panel"));
    }

    // The credit line is a link whose one action opens its page, as a click does.
    void linkOpensItsPage()
    {
        // Has to exist before the first action and live through the whole test, as all three ways
        // of opening the page below end in it.
        Browser browser;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(form->StaticText1);
        QCOMPARE(iface->role(), QAccessible::Link);
        QVERIFY(iface->state().linked);
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        // The whole list is compared, so a second action on the link would fail the test too.
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        actions->doAction(QAccessibleActionInterface::pressAction());
        // QTRY keeps the event loop turning, so the page may also be opened after doAction() has
        // returned.
        QTRY_COMPARE(browser.opened, QList<QUrl>{QUrl("https://www.qt.io/")});
        QTest::mouseClick(form->StaticText1, Qt::LeftButton);
        // The action made the first entry and the click the second.
        QCOMPARE(browser.opened.size(), 2);

        if (!QAccessible::isActive())
            return;
        AtSpi atspi;
        QVERIFY(atspi.ok());
        const QString link = AtSpi::path(form->StaticText1);
        QCOMPARE(atspi.roleName(form->StaticText1), QStringLiteral("link"));
        QCOMPARE(atspi.call(link, "org.a11y.atspi.Action", "GetName", {0}).toString(),
                 QAccessibleActionInterface::pressAction());
        // The argument 0 is the index of the link's one action. This is the third open, after the
        // action and the click.
        QVERIFY(atspi.call(link, "org.a11y.atspi.Action", "DoAction", {0}).toBool());
        // The answer to DoAction may arrive before the page is opened, hence another wait.
        QTRY_COMPARE(browser.opened.size(), 3);
        QCOMPARE(browser.opened.last(), QUrl("https://www.qt.io/"));
    }

    void linkSaysWhereItLeads()
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(form->StaticText1);
        QCOMPARE(iface->text(QAccessible::Name), form->StaticText1->text());
        // Only the address has to occur in the description; the words around it are free to
        // change.
        QVERIFY2(iface->text(QAccessible::Description).contains("https://www.qt.io/"),
                 qPrintable(iface->text(QAccessible::Description)));
    }

    // The labels above the phrase list and the highlight box are their labels.
    void labelsNameTheirBoxes_data()
    {
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QByteArray>("box");
        QTest::newRow("phrase-list") << QByteArray("Label1") << QByteArray("FillWordsMemo");
        QTest::newRow("highlight") << QByteArray("Label2") << QByteArray("FillWordEdt");
    }
    void labelsNameTheirBoxes()
    {
        QFETCH(QByteArray, label);
        QFETCH(QByteArray, box);
        QAccessibleInterface *labelIface = QAccessible::queryAccessibleInterface(control(label));
        bool found = false;
        // The relation is asked from the box's side: which interfaces are labels of it. Qt keeps
        // one interface per object, so comparing pointers is enough to recognise the label, and
        // further relations do no harm.
        for (const auto &relation : QAccessible::queryAccessibleInterface(control(box))->relations(QAccessible::Label))
            found = found || relation.first == labelIface;
        QVERIFY(found);
    }

    void tabOrder_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("tab") << true;
        QTest::newRow("shift-tab") << false;
    }
    void tabOrder()
    {
        QFETCH(bool, forward);
        QList<QByteArray> order = {"Memo1", "Grid1", "FillWordsMemo", "RefillBtn", "LoadBtn", "SaveBtn", "FillWordEdt"};
        // The start stays in place and the rest is turned round, so going backwards the order is
        // Memo1, FillWordEdt, SaveBtn and so on to Grid1.
        if (!forward)
            std::reverse(order.begin() + 1, order.end());
        // Closes the ring: eight entries, seven steps, the last of which must wrap round to the
        // start in either direction.
        order.append("Memo1");
        // The route depends on the window opening with the focus in Memo1; without that the steps
        // below would be off by some controls.
        QCOMPARE(focused(), QByteArray("Memo1"));
        for (int i = 1; i < order.size(); ++i) {
            tab(forward);
            QCOMPARE(focused(), order[i]);
        }
    }

    // One task by keyboard alone: edit the list, refill, type a word, edit a
    // cell, and hear the highlights.
    void keyboardAlone()
    {
        // Counted from Memo1, where the focus is when the window opens.
        tab(); // grid
        tab(); // phrase list
        QCOMPARE(focused(), QByteArray("FillWordsMemo"));
        // Selects the whole list, so that the typed text replaces it instead of being added to it.
        QTest::keyClick(form->FillWordsMemo, Qt::Key_A, Qt::ControlModifier);
        type("Sky high");
        QCOMPARE(listText(), std::string("Sky high"));
        QVERIFY(form->Modified());

        tab();
        QCOMPARE(focused(), QByteArray("RefillBtn"));
        QTest::keyClick(form->RefillBtn, Qt::Key_Space);
        // Again one phrase leaves the random refill no choice; the last cell stands for the whole
        // grid.
        QCOMPARE(grid()->Cell(1, 4), std::string("Sky high"));

        // Back from RefillBtn over FillWordsMemo to the grid.
        tab(false);
        tab(false);
        QCOMPARE(focused(), QByteArray("Grid1"));
        // The current cell moves from (0, 0) to (0, 1), so the first keeps the refilled text and
        // the second gets the typed one.
        QTest::keyClick(grid(), Qt::Key_Down);
        type("high blue");
        // Return goes to the cell's editor and puts the text into the grid. It also closes the
        // editor, so the next Tab starts from the grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(grid()->Cell(0, 1), std::string("high blue"));

        // Two steps back from the grid: Memo1 first, then past the beginning.
        tab(false);
        tab(false);
        QCOMPARE(focused(), QByteArray("FillWordEdt")); // round from the first control to the last
        QTest::keyClick(form->FillWordEdt, Qt::Key_A, Qt::ControlModifier);
        type("high");
        QTest::keyClick(form->FillWordEdt, Qt::Key_Return);
        // The word stands at the end of "Sky high" and at the start of "high blue"; the edge of
        // the text ends a word on either side.
        QCOMPARE(describe(cell(0, 0)), QStringLiteral("Highlighted: \"high\""));
        QCOMPARE(describe(cell(0, 1)), QStringLiteral("Highlighted: \"high\""));
    }

    // Each box counts its text in characters (code points), as AT-SPI does:
    // an emoji is one, a caret set after it is after it, and the character
    // at an offset is that one. Over the accessibility bus in a desktop
    // session, and through Qt's interfaces everywhere.
    void offsetsCountCharacters_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("caret");   // where the caret is put before an x is typed
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("at");   // an offset whose character is read
        QTest::addColumn<QString>("character");
        // One code point but two UTF-16 units in a QString, which is where counting by QString
        // positions goes wrong.
        const QString emoji = QString::fromUtf8("\U0001F600");
        // Shown as one picture but made of five code points: three emoji with two joiners between
        // them. It counts as five here, not as one.
        const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        const QString hebrew = QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd");
        // The cell editor exists only while a cell is edited, so the test has to open it first.
        for (const QByteArray box : {"FillWordsMemo", "FillWordEdt", "cell-editor"}) {
            // Three characters, though the QString has four units. Caret 2 is between the emoji
            // and the "b"; taken as a QString position it would fall inside the emoji.
            QTest::newRow(box + "-emoji") << box << "a" + emoji + "b" << 3 << 2 << "a" + emoji + "xb" << 1 << emoji;
            QTest::newRow(box + "-two-emoji") << box << emoji + emoji << 2 << 1 << emoji + "x" + emoji << 1 << emoji;
            QTest::newRow(box + "-accent") << box << QString::fromUtf8("a\u00e9b") << 3 << 2 << QString::fromUtf8("a\u00e9xb")
                                           << 1 << QString::fromUtf8("\u00e9");
            // 1 + 5 + 1 = 7 characters. Caret 6 is just after the family, and offset 2 is its
            // first joiner: "a" is 0 and the first emoji 1.
            QTest::newRow(box + "-family") << box << "a" + family + "b" << 7 << 6 << "a" + family + "xb" << 2
                                           << QString::fromUtf8("\u200D");
            // Offsets follow the order of the text in memory, not its direction on the screen: 0
            // is the first letter, and at caret 4 the x is added to the end.
            QTest::newRow(box + "-hebrew") << box << hebrew << 4 << 4 << hebrew + "x" << 0 << hebrew.left(1);
        }
    }
    void offsetsCountCharacters()
    {
        QFETCH(QByteArray, box);
        QFETCH(QString, text);
        QFETCH(int, characters);
        QFETCH(int, caret);
        QFETCH(QString, typed);
        QFETCH(int, at);
        QFETCH(QString, character);
        QWidget *w = nullptr;
        // Reads the text from the control itself and not through the accessibility interface, so
        // the two are checked against each other. It captures w by reference because w is set
        // further down; the cast holds as the other two boxes are line edits.
        const auto shows = [&] {
            if (box == "FillWordsMemo")
                return toQt(form->FillWordsMemo->Lines()->Text());
            return static_cast<QLineEdit *>(w)->text();
        };
        if (box == "FillWordsMemo") {
            form->FillWordsMemo->Lines()->SetText(fromQt(text));
            w = form->FillWordsMemo;
        } else if (box == "FillWordEdt") {
            form->FillWordEdt->SetText(fromQt(text));
            w = form->FillWordEdt;
        } else {
            fillGrid({fromQt(text)});
            grid()->setFocus();
            grid()->SetCurrent(0, 0);
            // F2 opens the editor on the text that is there; typing would replace it.
            QTest::keyClick(grid(), Qt::Key_F2);
            QVERIFY(grid()->EditorMode());
            w = QApplication::focusWidget();
        }
        w->setFocus();
        QTRY_VERIFY(w->hasFocus());
        QAccessibleTextInterface *reader = QAccessible::queryAccessibleInterface(w)->textInterface();
        QVERIFY(reader);
        QCOMPARE(reader->characterCount(), characters);
        QCOMPARE(reader->text(0, characters), text);
        // Starting from -1 makes an offset that was never written fail the comparisons below.
        int start = -1, end = -1;
        QCOMPARE(reader->textAtOffset(at, QAccessible::CharBoundary, &start, &end), character);
        QCOMPARE(start, at);
        QCOMPARE(end, at + 1);
        // Half a character put in (as Qt's bridge cuts an emoji) is left out.
        QAccessible::queryAccessibleInterface(w)->editableTextInterface()->insertText(0, QString(QChar(0xD83D)));
        // The text must be as before, with no stray half at its start, which would also shift the
        // offsets in the steps that follow.
        QCOMPARE(shows(), text);

        if (!QAccessible::isActive()) {
            // The caret is set through the interface but the x comes from a real key, so its place
            // in the text shows where the caret truly went. In the "-emoji" rows, caret 2 must
            // read 3 afterwards, where the QString position is already 4.
            reader->setCursorPosition(caret);
            QTest::keyClick(w, Qt::Key_X);
            QCOMPARE(shows(), typed);
            QCOMPARE(reader->cursorPosition(), caret + 1);
            return;   // no bus offscreen; the desktop-session run asks over AT-SPI too
        }
        AtSpi atspi;
        QVERIFY(atspi.ok());
        const QString path = AtSpi::path(w);
        const QString textIface = QStringLiteral("org.a11y.atspi.Text");
        const auto property = [&](const char *name) {
            return atspi.call(path, "org.freedesktop.DBus.Properties", "Get", {textIface, QString(name)}).toInt();
        };
        QCOMPARE(property("CharacterCount"), characters);
        // An end of -1 asks for the text up to its end.
        QCOMPARE(atspi.call(path, textIface, "GetText", {0, -1}).toString(), text);
        // The second argument is written 0u because D-Bus checks types: the interface wants an
        // unsigned number there and an int would not fit. The answer has three values, the text
        // with its start and end, hence callAll.
        const QVariantList unit = atspi.callAll(path, textIface, "GetTextAtOffset", {at, 0u});   // a character
        QCOMPARE(unit.size(), 3);
        QCOMPARE(unit.at(0).toString(), character);
        QCOMPARE(unit.at(1).toInt(), at);
        QCOMPARE(unit.at(2).toInt(), at + 1);
        QVERIFY(atspi.call(path, textIface, "SetCaretOffset", {caret}).toBool());
        QTest::keyClick(w, Qt::Key_X);
        QCOMPARE(shows(), typed);
        QCOMPARE(property("CaretOffset"), caret + 1);
        // The x now stands at the offset where the caret was. As plain ASCII it is a single byte
        // in UTF-8, so this answer is right even where the next one is not.
        QCOMPARE(atspi.call(path, textIface, "GetCharacterAtOffset", {caret}).toInt(), int('x'));
        // Qt 6.4's bridge answers with the first byte of the character's
        // UTF-8, sign-extended: no interface of the program's reaches that.
        QEXPECT_FAIL("", "Qt's AT-SPI bridge sends the first UTF-8 byte of a character beyond ASCII", Continue);
        // The expected failure covers this comparison alone and lets the test go on. If it ever
        // succeeds, QtTest reports an unexpected pass, a sign that the expectation can go.
        QCOMPARE(atspi.call(path, textIface, "GetCharacterAtOffset", {at}).toInt(), int(character.toUcs4().at(0)));
    }

    // What a listening screen reader is told; needs Qt's accessibility on,
    // which takes a desktop session with its accessibility bus.
    void notifications()
    {
        if (!QAccessible::isActive())
            QSKIP("accessibility is off on this platform; the desktop-session run of this test covers it");
        // Starts recording the accessibility events; sent() below searches that record.
        QTestAccessibility::initialize();
        fillGrid({"Blue ice", "Ice cream"});
        applyWord("ice");
        QCOMPARE(describe(cell(0, 0)), QStringLiteral("Highlighted: \"ice\""));
        QCOMPARE(describe(cell(0, 1)), QStringLiteral("Highlighted: \"Ice\""));
        QCOMPARE(describe(cell(1, 0)), QString());
        grid()->setFocus();
        grid()->SetCurrent(0, 0);
        // Filling, highlighting and moving to the first cell have sent events of their own; they
        // are dropped so that the checks see only what the next key causes.
        QTestAccessibility::clearEvents();

        // An event names the grid as its object and the cell by child index, counted row by row:
        // column 0, row 1 is child 1 * 2 + 0 = 2.
        const auto sent = [&](QAccessible::Event type, int c, int r) {
            QAccessibleEvent expected(grid(), type);
            expected.setChild(r * 2 + c);
            return QTestAccessibility::containsEvent(&expected);
        };

        QTest::keyClick(grid(), Qt::Key_Down);
        QVERIFY(sent(QAccessible::Focus, 0, 1));
        QVERIFY(sent(QAccessible::Selection, 0, 1));
        // The cell that was left must not be announced again.
        QVERIFY(!sent(QAccessible::Focus, 0, 0));

        QTestAccessibility::clearEvents();
        // The word is still "ice", so this one change gives the cell both a new name and a
        // description it did not have.
        grid()->SetCell(1, 0, "ice");
        QVERIFY(sent(QAccessible::NameChanged, 1, 0));
        QVERIFY(sent(QAccessible::DescriptionChanged, 1, 0));

        // A new word: news only for the cells whose description changed.
        QTestAccessibility::clearEvents();
        applyWord("blue");
        // All three descriptions change: (0, 0) goes from "ice" to "Blue", while (0, 1) and (1, 0)
        // lose theirs.
        QVERIFY(sent(QAccessible::DescriptionChanged, 0, 0));
        QVERIFY(sent(QAccessible::DescriptionChanged, 0, 1));
        QVERIFY(sent(QAccessible::DescriptionChanged, 1, 0));
        QTestAccessibility::clearEvents();
        // The same match in other letters: the description quotes the cell's own "Blue" as before,
        // so there is nothing new to tell.
        applyWord("BLUE");
        QVERIFY(!sent(QAccessible::DescriptionChanged, 0, 0));

        QTestAccessibility::cleanup();
    }
};

QUORVEL_TEST_MAIN(Accessible)
#include "tst_accessible.moc"
