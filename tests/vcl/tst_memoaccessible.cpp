// The multi-line text box as assistive technology sees it: editable text
// whose offsets are the box's bytes, lines as its text units, and the caret
// reported where it is.
#include <QAccessible>
#include <QtTest>
#include <QtTest/qtestaccessible.h>

#include <memory>

#include "vcl/codepage.h"
#include "vcl/memo.h"

using namespace vcl;

class MemoAccessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    TMemo *memo = nullptr;
    int changes = 0;

    QAccessibleInterface *iface() const { return QAccessible::queryAccessibleInterface(memo); }
    QAccessibleTextInterface *text() const { return iface()->textInterface(); }

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        memo = new TMemo(window.get());
        memo->setGeometry(10, 10, 300, 200);
        changes = 0;
        memo->OnChange = [this](TObject *) { ++changes; };
        memo->Lines()->SetText("Caf\xC3\xA9 cr\xC3\xA8me\r\nBlue ice\r\nBanana split\r\n");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        changes = 0;
    }
    void cleanup() { window.reset(); }

    void readsBytesAsCharacters()
    {
        QVERIFY(iface());
        QCOMPARE(iface()->role(), QAccessible::EditableText);
        QVERIFY(iface()->state().editable);
        QVERIFY(iface()->state().multiLine);
        QVERIFY(text());
        QVERIFY(iface()->editableTextInterface());
        QCOMPARE(text()->characterCount(), int(memo->Lines()->Text().size()));
        QEXPECT_FAIL("", "the box's accessible offsets still count bytes, not characters", Continue);
        QCOMPARE(text()->text(0, 10), QStringLiteral("Caf\u00E9 cr\u00E8me"));

        memo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 15UL);
        QCOMPARE(text()->cursorPosition(), 15);
        memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, 12UL, 16L);
        QCOMPARE(text()->selectionCount(), 1);
        int start = -1, end = -1;
        text()->selection(0, &start, &end);
        QCOMPARE(start, 12);
        QCOMPARE(end, 16);
    }

    void textUnits_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("line") << 15 << int(QAccessible::LineBoundary) << QStringLiteral("Blue ice\r\n")
                              << QStringLiteral("Caf\u00E9 cr\u00E8me\r\n") << QStringLiteral("Banana split\r\n");
        QTest::newRow("word") << 13 << int(QAccessible::WordBoundary) << QStringLiteral("Blue") << QStringLiteral("cr\u00E8me")
                              << QStringLiteral("ice");
        QTest::newRow("char") << 3 << int(QAccessible::CharBoundary) << QStringLiteral("\u00E9") << QStringLiteral("f")
                              << QStringLiteral(" ");
    }
    void textUnits()
    {
        QFETCH(int, offset);
        QFETCH(int, boundary);
        QFETCH(QString, at);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const auto type = QAccessible::TextBoundaryType(boundary);
        int start = -1, end = -1;
        QEXPECT_FAIL("word", "the box's accessible offsets still count bytes, not characters", Abort);
        QEXPECT_FAIL("char", "the box's accessible offsets still count bytes, not characters", Abort);
        QCOMPARE(text()->textAtOffset(offset, type, &start, &end), at);
        QCOMPARE(text()->text(start, end), at);
        QCOMPARE(text()->textBeforeOffset(offset, type, &start, &end), before);
        QCOMPARE(text()->textAfterOffset(offset, type, &start, &end), after);
    }

    // Text put in by assistive technology is a change like typing, and its
    // line breaks become the box's CR LF.
    void editsAreChangesWithCrLf()
    {
        QAccessibleEditableTextInterface *edit = iface()->editableTextInterface();
        edit->insertText(0, QStringLiteral("New\nline\u00E9 "));
        QCOMPARE(memo->Lines()->Get(0), std::string("New"));
        QCOMPARE(memo->Lines()->Get(1), std::string("line\xC3\xA9 Caf\xC3\xA9 cr\xC3\xA8me"));
        QTRY_COMPARE(changes, 1);

        edit->replaceText(0, 3, QStringLiteral("Old"));
        QCOMPARE(memo->Lines()->Get(0), std::string("Old"));
        QTRY_COMPARE(changes, 2);
        edit->deleteText(0, 5);
        QCOMPARE(memo->Lines()->Get(0), std::string("line\xC3\xA9 Caf\xC3\xA9 cr\xC3\xA8me"));
        QTRY_COMPARE(changes, 3);
    }

    // Every break put in (lone CR, lone LF, CR LF, at either end) becomes
    // CR LF. A replacement keeps a zero byte as text; an insertion, like
    // typing, ends at it.
    void putInTextBreaksLinesAsTheBoxDoes_data()
    {
        QTest::addColumn<QString>("put");
        QTest::addColumn<QByteArray>("replaced");
        QTest::addColumn<QByteArray>("inserted");
        QTest::newRow("lone-lf") << QStringLiteral("a\nb") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("lone-cr") << QStringLiteral("a\rb") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("cr-lf") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("lf-cr") << QStringLiteral("a\n\rb") << QByteArray("a\r\n\r\nb") << QByteArray("a\r\n\r\nb");
        QTest::newRow("breaks-at-ends") << QStringLiteral("\nab\r") << QByteArray("\r\nab\r\n")
                                        << QByteArray("\r\nab\r\n");
        QTest::newRow("zero-byte") << QString::fromLatin1("a\r\0\nb", 5) << QByteArray("a\r\n\0\r\nb", 7)
                                   << QByteArray("a\r\n");
        QTest::newRow("only-zero") << QString(QChar(0)) << QByteArray("\0", 1) << QByteArray();
    }
    void putInTextBreaksLinesAsTheBoxDoes()
    {
        QFETCH(QString, put);
        QFETCH(QByteArray, replaced);
        QFETCH(QByteArray, inserted);
        QAccessibleEditableTextInterface *edit = iface()->editableTextInterface();
        auto whole = [&] {
            const std::string t = memo->Lines()->Text();
            return QByteArray(t.data(), qsizetype(t.size()));
        };
        edit->replaceText(0, text()->characterCount(), put);
        QCOMPARE(whole(), replaced);
        memo->Lines()->SetText("");
        edit->insertText(0, put);
        QCOMPARE(whole(), inserted);
    }

    // A listener hears the caret's byte offset, also far down a long list.
    // Needs Qt's accessibility on, which takes a desktop session with its
    // accessibility bus.
    void caretMovesAreReported()
    {
        if (!QAccessible::isActive())
            QSKIP("accessibility is off on this platform; the desktop-session run of this test covers it");
        std::string list;
        for (int i = 0; i < 20000; ++i)
            list += "Phrase number " + std::to_string(i) + "\r\n";
        memo->Lines()->SetText(list);
        QTestAccessibility::initialize();
        memo->setFocus();
        QTestAccessibility::clearEvents();
        memo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QAccessibleTextCursorEvent expected(memo, int(list.size()));
        QTRY_VERIFY(QTestAccessibility::containsEvent(&expected));
        QTestAccessibility::cleanup();
    }

    // Input methods get the caret's line, not the whole list around it.
    void inputMethodsSeeTheCaretLine()
    {
        // Bytes 15 and 17: the second line begins after the 14 of "Café crème\r\n".
        memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, 15UL, 17L);
        // Asked as an input method asks: by an event to the focus widget.
        QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCursorPosition | Qt::ImAnchorPosition);
        QCoreApplication::sendEvent(memo, &query);
        QCOMPARE(query.value(Qt::ImSurroundingText).toString(), QStringLiteral("Blue ice"));
        QCOMPARE(query.value(Qt::ImCursorPosition).toInt(), 3);
        QCOMPARE(query.value(Qt::ImAnchorPosition).toInt(), 1);
    }
};

QTEST_MAIN(MemoAccessibility)
#include "tst_memoaccessible.moc"
