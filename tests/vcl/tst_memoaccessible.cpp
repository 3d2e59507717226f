// The multi-line text box as assistive technology sees it: the list's
// editable text, offsets in characters, lines as its text units, and the
// caret reported where it is; never the pieces a long line is shown in.
#include <QAccessible>
#include <QtTest>
#include <QtTest/qtestaccessible.h>

#include <memory>

#include <Qsci/qsciscintillabase.h>

#include "vcl/qtext.h"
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
        // UTF-8: two of the characters take two bytes each.
        memo->Lines()->SetText("Caf\xC3\xA9 cr\xC3\xA8me\r\nBlue ice\r\nBanana split\r\n");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        changes = 0;
    }
    void cleanup() { window.reset(); }

    void offsetsCountCharacters()
    {
        QVERIFY(iface());
        QCOMPARE(iface()->role(), QAccessible::EditableText);
        QVERIFY(iface()->state().editable);
        QVERIFY(iface()->state().multiLine);
        QVERIFY(text());
        QVERIFY(iface()->editableTextInterface());
        QCOMPARE(text()->characterCount(), 36);
        QCOMPARE(text()->text(0, 10), toQt("Caf\xC3\xA9 cr\xC3\xA8me"));

        memo->SetSelStart(17);   // bytes: the 'l' of "Blue"
        QCOMPARE(text()->cursorPosition(), 15);
        memo->SetSelStart(14);
        memo->SetSelLength(4);
        QCOMPARE(text()->selectionCount(), 1);
        int start = -1, end = -1;
        text()->selection(0, &start, &end);
        QCOMPARE(start, 12);
        QCOMPARE(end, 16);
        text()->setSelection(0, 3, 6);
        QCOMPARE(memo->SelText(), std::string("\xC3\xA9 c"));
        text()->setCursorPosition(11);
        QCOMPARE(memo->SelStart(), size_t(13));
    }

    void textUnits_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("line") << 15 << int(QAccessible::LineBoundary) << QStringLiteral("Blue ice\r\n")
                              << toQt("Caf\xC3\xA9 cr\xC3\xA8me\r\n") << QStringLiteral("Banana split\r\n");
        QTest::newRow("word") << 13 << int(QAccessible::WordBoundary) << QStringLiteral("Blue") << toQt("cr\xC3\xA8me")
                              << QStringLiteral("ice");
        QTest::newRow("char") << 3 << int(QAccessible::CharBoundary) << toQt("\xC3\xA9") << QStringLiteral("f")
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
        edit->insertText(0, toQt("New\nline\xC3\xA9 "));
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
    // CR LF; a zero byte stays text. Inserted or replacing, the same.
    void putInTextBreaksLinesAsTheBoxDoes_data()
    {
        QTest::addColumn<QString>("put");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("lone-lf") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
        QTest::newRow("lone-cr") << QStringLiteral("a\rb") << QByteArray("a\r\nb");
        QTest::newRow("cr-lf") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("lf-cr") << QStringLiteral("a\n\rb") << QByteArray("a\r\n\r\nb");
        QTest::newRow("breaks-at-ends") << QStringLiteral("\nab\r") << QByteArray("\r\nab\r\n");
        QTest::newRow("zero-byte") << QString::fromLatin1("a\r\0\nb", 5) << QByteArray("a\r\n\0\r\nb", 7);
        QTest::newRow("only-zero") << QString(QChar(0)) << QByteArray("\0", 1);
        QTest::newRow("non-ascii") << toQt("\xD0\x96\n\xF0\x9F\x98\x80") << QByteArray("\xD0\x96\r\n\xF0\x9F\x98\x80");
        // Half an emoji, as Qt's bridge leaves one it cuts: no '?' for it.
        QTest::newRow("lone-surrogate") << QString(QStringLiteral("a") + QChar(0xD83D)) << QByteArray("a");
    }
    void putInTextBreaksLinesAsTheBoxDoes()
    {
        QFETCH(QString, put);
        QFETCH(QByteArray, stored);
        QAccessibleEditableTextInterface *edit = iface()->editableTextInterface();
        auto whole = [&] {
            const std::string t = memo->Lines()->Text();
            return QByteArray(t.data(), qsizetype(t.size()));
        };
        edit->replaceText(0, text()->characterCount(), put);
        QCOMPARE(whole(), stored);
        memo->Lines()->SetText("");
        edit->insertText(0, put);
        QCOMPARE(whole(), stored);
    }

    // A line shown in pieces reads as the one line it is: its characters
    // counted once, no break among them, and edits where they are named.
    void aLineInPiecesReadsWhole()
    {
        std::string line;
        while (line.size() < 40000)
            line += "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE6\x97\xA5\xE6\x9C\xAC "
                    "\xF0\x9F\x98\x80 pa pdhe ";   // "Привет 日本 😀 pa pdhe "
        const std::string list = "first\r\n" + line + "\r\nlast\r\n";
        memo->Lines()->SetText(list);
        // Offsets count characters (UTF-8 sequences); the text reads as the
        // layer shows bytes.
        const auto chars = [](const std::string &s) { return int(QString::fromStdString(s).toUcs4().size()); };
        const auto utf8 = [](const QList<uint> &ucs) { return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs.constData()), ucs.size()).toStdString(); };
        const QList<uint> ucs = QString::fromStdString(list).toUcs4();
        QCOMPARE(text()->characterCount(), chars(list));
        QCOMPARE(text()->text(0, text()->characterCount()), toQt(list));

        // The caret at the end of the first piece: a character offset of the list.
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Down);
        QTest::keyClick(memo, Qt::Key_End);
        const size_t end = memo->SelStart();
        QVERIFY(end > 7 && end < 7 + line.size());
        const int at = chars(list.substr(0, end));
        QCOMPARE(text()->cursorPosition(), at);

        // The line and the paragraph are the list's, whatever the piece.
        int start = -1, stop = -1;
        const QString whole = toQt(line + "\r\n");
        QCOMPARE(text()->textAtOffset(10, QAccessible::LineBoundary, &start, &stop), whole);
        QCOMPARE(start, 7);
        QCOMPARE(stop, 7 + chars(line + "\r\n"));
        QCOMPARE(text()->textAtOffset(at, QAccessible::ParagraphBoundary, &start, &stop), whole);
        QCOMPARE(text()->textAfterOffset(8, QAccessible::LineBoundary, &start, &stop), toQt("last\r\n"));
        // The character after the last of the piece is the next piece's first.
        QCOMPARE(text()->textAfterOffset(at - 1, QAccessible::CharBoundary, &start, &stop),
                 toQt(utf8(ucs.mid(at, 1))));
        QCOMPARE(start, at);

        // A selection across the break, and a deletion of exactly what it names.
        text()->setSelection(0, at - 3, at + 3);
        QCOMPARE(memo->SelText(), utf8(ucs.mid(at - 3, 6)));
        QCOMPARE(text()->text(at - 3, at + 3), toQt(utf8(ucs.mid(at - 3, 6))));
        changes = 0;
        iface()->editableTextInterface()->deleteText(at - 2, at + 2);
        QList<uint> left = ucs;
        left.remove(at - 2, 4);
        QVERIFY(memo->Lines()->Text() == utf8(left));
        QCOMPARE(text()->characterCount(), int(left.size()));
        QCOMPARE(memo->Lines()->Count(), 3);
        QTRY_COMPARE(changes, 1);
        iface()->editableTextInterface()->insertText(at - 2, toQt("\xE6\x97\xA5"));   // 日
        left.insert(at - 2, 0x65E5);
        QVERIFY(memo->Lines()->Text() == utf8(left));
    }

    // A long line put in is shown in pieces as a loaded one is.
    void aLongLinePutInIsShownInPieces()
    {
        memo->Lines()->SetText("");
        const std::string line(40000, 'w');
        iface()->editableTextInterface()->insertText(0, toQt(line));
        QVERIFY(memo->Lines()->Text() == line);
        QCOMPARE(text()->characterCount(), 40000);
        auto *editor = memo->findChild<QsciScintillaBase *>();
        QVERIFY(editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) >= 10);
    }

    // The CR of a CR LF deleted: the LF left is a line break of the list,
    // never taken for one the box shows.
    void aLoneLineFeedLeftIsText()
    {
        const std::string line(20000, 'w');
        memo->Lines()->SetText("a\r\n" + line + "\r\nb");
        iface()->editableTextInterface()->deleteText(1, 2);
        QVERIFY(memo->Lines()->Text() == "a\n" + line + "\r\nb");
        QCOMPARE(memo->Lines()->Count(), 3);
        QVERIFY(memo->Lines()->Get(1) == line);
        iface()->editableTextInterface()->deleteText(20002, 20003);
        QVERIFY(memo->Lines()->Text() == "a\n" + line + "\nb");
        QCOMPARE(memo->Lines()->Count(), 3);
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
        memo->SetSelStart(list.size());
        QAccessibleTextCursorEvent expected(memo, int(list.size()));
        QTRY_VERIFY(QTestAccessibility::containsEvent(&expected));
        QTestAccessibility::cleanup();
    }

    // Input methods get the caret's line, not the whole list around it.
    void inputMethodsSeeTheCaretLine()
    {
        memo->SetSelStart(15);
        memo->SetSelLength(2);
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
