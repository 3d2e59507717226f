// Phrase text in every script, through the whole window: lists from Linux
// (UTF-8) and from Windows (8-bit code pages) loaded, shown, highlighted,
// read out and saved back. The characters expected are the code pages'
// published tables.
#include <QAccessible>
#include <QInputMethodEvent>
#include <QtTest>

#include <memory>

#include "U_Quorvel.h"
#include "files/exception.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/localeenv.h"
#include "support/raised.h"
#include "support/vclmain.h"
#include "support/window.h"

using namespace vcl;

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF");

// Bytes 1-255, each once; 10 and 13 as the one CR LF, so that the file
// needs no line break changed.
QByteArray everyByte()
{
    QByteArray b;
    for (int i = 1; i < 256; ++i) {
        if (i == 10)
            continue;
        b += char(i);
        if (i == 13)
            b += '\n';
    }
    return b;
}

// The same in Windows-1252: ASCII, then 0x80-0x9F from the code page's
// table (the five bytes it leaves undefined as the C1 controls of their
// value), then 0xA0-0xFF, which are Latin-1.
QString everyByteIn1252()
{
    QString s;
    for (int i = 1; i < 0x80; ++i) {
        if (i != 10)
            s += QChar(i);
        if (i == 13)
            s += u'\n';
    }
    s += QStringLiteral("\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F"
                        "\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178");
    for (int i = 0xA0; i < 0x100; ++i)
        s += QChar(i);
    return s;
}

} // namespace

class Text : public window::Fixture {
    Q_OBJECT

    std::unique_ptr<LocaleVariables> locale;

    // The phrase list as a screen reader reads it.
    QString shownList() const
    {
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(form->FillWordsMemo);
        QAccessibleTextInterface *text = box ? box->textInterface() : nullptr;
        return text ? text->text(0, text->characterCount()) : QStringLiteral("(no text interface)");
    }

    // As a keyboard or an input method hands characters over, one key each
    // (an emoji is one key of two UTF-16 units).
    static void typeInto(QWidget *w, const QString &text)
    {
        for (const char32_t c : text.toUcs4()) {
            const QString typed = QString::fromUcs4(&c, 1);
            const auto key = c < 0x10000 ? Qt::Key(typed.toUpper().at(0).unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, w, key, typed, Qt::NoModifier);
        }
    }

    // Types the word into the highlight box over what it holds, then Enter.
    void applyTyped(const QString &word)
    {
        form->FillWordEdt->setFocus();
        QTest::keyClick(form->FillWordEdt, Qt::Key_A, Qt::ControlModifier);
        typeInto(form->FillWordEdt, word);
        QTest::keyClick(form->FillWordEdt, Qt::Key_Return);
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        locale = std::make_unique<LocaleVariables>();
        QVERIFY(showWindow());
    }
    void cleanup()
    {
        closeWindow();
        locale.reset();
    }

    void listsInEveryEncoding_data()
    {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("word");
        // An edit that adds CJK: always UTF-8 then, with a byte-order mark
        // where the file had one or was 8-bit.
        QTest::addColumn<bool>("editedWithMark");

        QTest::newRow("ascii") << QByteArray("C.UTF-8") << QByteArray("Blue ice\r\nBanana split\r\n")
                               << QStringLiteral("Blue ice\r\nBanana split\r\n") << QStringLiteral("ice") << false;
        QTest::newRow("utf-8") << QByteArray("en_US.UTF-8") << QByteArray("caf\xC3\xA9 cr\xC3\xA8me\r\nStra\xC3\x9F" "e na\xC3\xAFve\r\n")
                               << QStringLiteral("caf\u00E9 cr\u00E8me\r\nStra\u00DFe na\u00EFve\r\n") << QStringLiteral("caf\u00E9")
                               << false;
        QTest::newRow("utf-8-bom") << QByteArray("en_US.UTF-8") << QByteArray("\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80\r\n")
                                   << QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440\r\n")
                                   << QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442") << true;
        QTest::newRow("utf-8-scripts") << QByteArray("C.UTF-8")
                                       << QByteArray("\xD0\x9C\xD0\xB8\xD1\x80 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 here\r\n")
                                       << QStringLiteral("\u041C\u0438\u0440 \u65E5\u672C\u8A9E \U0001F600 here\r\n")
                                       << QStringLiteral("\u65E5\u672C\u8A9E") << false;
        QTest::newRow("every-byte-1252") << QByteArray("de_DE.UTF-8") << everyByte() << everyByteIn1252() << QString() << true;
        QTest::newRow("windows-1252") << QByteArray("en_GB.UTF-8") << QByteArray("\x80uro price\r\n\x93quoted\x94 caf\xE9\r\n")
                                      << QStringLiteral("\u20ACuro price\r\n\u201Cquoted\u201D caf\u00E9\r\n")
                                      << QStringLiteral("caf\u00E9") << true;
        QTest::newRow("windows-1251-russian") << QByteArray("ru_RU.UTF-8") << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0\r\n")
                                              << QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440\r\n")
                                              << QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442") << true;
        // The same bytes for a Western user do not read as Western words
        // ("\u00CF\u00F0\u00E8\u00E2\u00E5\u00F2"): the detector's Russian.
        QTest::newRow("windows-1251-western-user") << QByteArray("en_US.UTF-8") << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0\r\n")
                                                   << QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440\r\n")
                                                   << QStringLiteral("\u043C\u0438\u0440") << true;
        // UTF-8 but for one byte: the whole file is 8-bit, and every byte kept.
        QTest::newRow("utf-8-but-one-byte") << QByteArray("en_US.UTF-8") << QByteArray("caf\xC3\xA9\r\nna\xEFve\r\n")
                                            << QStringLiteral("caf\u00C3\u00A9\r\nna\u00EFve\r\n") << QStringLiteral("na\u00EFve")
                                            << true;
    }
    void listsInEveryEncoding()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        QFETCH(QString, word);
        QFETCH(bool, editedWithMark);
        locale->set(lcAll.constData(), "de_DE.UTF-8", "de_DE.UTF-8");
        const QString source = path("list.txt");
        writeFile(source, view(file));
        loadList(source);

        QCOMPARE(shownList(), shown);
        const QStringList lines = shown.split(QStringLiteral("\r\n"));
        // The grid after the load's refill: each cell one whole line.
        for (int i = 0; i < 10; ++i)
            QVERIFY2(lines.contains(cell(i / 5, i % 5)->text(QAccessible::Name)),
                     qPrintable(cell(i / 5, i % 5)->text(QAccessible::Name)));

        if (!word.isEmpty()) {
            // A fill the test controls, so that the word's line is in the
            // grid whatever the refill picked: every line in turn.
            QStringList phrases = lines;
            phrases.removeAll(QString());
            QVERIFY(!phrases.isEmpty() && phrases.size() <= 10);
            for (int i = 0; i < 10; ++i)
                form->Grid1->SetCell(i / 5, i % 5, phrases[i % phrases.size()].toStdString());
            applyTyped(word);
            QCOMPARE(QString::fromStdString(form->FillWordEdt->Text()), word);
            int highlighted = 0;
            for (int i = 0; i < 10; ++i) {
                const QString phrase = phrases[i % phrases.size()];
                QCOMPARE(cell(i / 5, i % 5)->text(QAccessible::Name), phrase);
                const bool has = phrase.contains(word);
                QCOMPARE(cell(i / 5, i % 5)->text(QAccessible::Description),
                         has ? QStringLiteral("Highlighted: \"%1\"").arg(word) : QString());
                QCOMPARE(showsRed(i / 5, i % 5), has);
                highlighted += has;
            }
            QVERIFY(highlighted > 0);
        }

        const QString unedited = path("unedited.txt");
        saveList(unedited);
        QCOMPARE(bytes(readFile(unedited)), file);

        form->FillWordsMemo->setFocus();
        QTest::keyClick(form->FillWordsMemo, Qt::Key_End, Qt::ControlModifier);
        typeInto(form->FillWordsMemo, QStringLiteral("\u65E5\u672C"));
        QCOMPARE(shownList(), shown + QStringLiteral("\u65E5\u672C"));
        const QString edited = path("edited.txt");
        saveList(edited);
        QCOMPARE(bytes(readFile(edited)), (editedWithMark ? byteOrderMark : QByteArray()) + (shown + QStringLiteral("\u65E5\u672C")).toUtf8());

        // From then on the list is UTF-8: loaded back, it is the same.
        loadList(edited);
        QCOMPARE(shownList(), shown + QStringLiteral("\u65E5\u672C"));
        const QString again = path("again.txt");
        saveList(again);
        QCOMPARE(bytes(readFile(again)), bytes(readFile(edited)));
    }

    // A character the list's code page has stays in it.
    void typedCharacterTheCodePageHasKeepsTheCodePage()
    {
        locale->set("fr_FR.UTF-8");
        const QString source = path("ansi.txt");
        writeFile(source, "caf\xE9\r\n");
        loadList(source);
        form->FillWordsMemo->setFocus();
        QTest::keyClick(form->FillWordsMemo, Qt::Key_End, Qt::ControlModifier);
        typeInto(form->FillWordsMemo, QStringLiteral("\u20AC\u00E8"));
        saveList(source);
        QCOMPARE(bytes(readFile(source)), QByteArray("caf\xE9\r\n\x80\xE8"));
    }

    // The default list, and one typed from scratch, are written in UTF-8.
    void aListNeverLoadedIsUtf8()
    {
        locale->set("ru_RU.UTF-8");
        form->FillWordsMemo->setFocus();
        QTest::keyClick(form->FillWordsMemo, Qt::Key_End, Qt::ControlModifier);
        // The emoji as one key whose text is two UTF-16 units, as a keyboard
        // layout with emoji sends it; another from the emoji picker, an input
        // method.
        typeInto(form->FillWordsMemo, QStringLiteral("\u03A9mega \u65E5\u672C \U0001F600"));
        QInputMethodEvent picked;
        picked.setCommitString(QStringLiteral("\U0001F642"));
        QCoreApplication::sendEvent(form->FillWordsMemo, &picked);
        const QString target = path("typed.txt");
        saveList(target);
        const QByteArray written = bytes(readFile(target));
        QVERIFY(written.startsWith("Blue ice\r\n"));
        QVERIFY2(written.endsWith("blueberry is very blue \r\n\xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\xF0\x9F\x99\x82"),
                 written.right(40).toHex(' ').constData());
    }

    // Only a-z are upper-cased: an accented capital is another letter.
    void upperCasingLeavesAccentsAlone()
    {
        const QString source = path("accents.txt");
        writeFile(source, "caf\xC3\xA9 cr\xC3\xA8me\r\n");
        loadList(source);
        applyTyped(QStringLiteral("CAF\u00C9"));
        QCOMPARE(cell(0, 0)->text(QAccessible::Description), QString());
        QVERIFY(!showsRed(0, 0));
        applyTyped(QStringLiteral("CAF\u00E9"));
        QCOMPARE(cell(0, 0)->text(QAccessible::Description), QStringLiteral("Highlighted: \"caf\u00E9\""));
        QVERIFY(showsRed(0, 0));
    }

    // An 8-bit list grows in UTF-8: the box's capacity counts what it holds.
    void eightBitListLargerThanTheBoxInUtf8IsRefused()
    {
        locale->set("en_US.UTF-8");
        const QString source = path("euros.txt");
        writeFile(source, "\x80\x80\x80\x80");   // 4 bytes, 12 in UTF-8
        const std::string before = listText();
        form->FillWordsMemo->SetCapacity(10);
        const std::string name = source.toStdString();
        QCOMPARE(raised<EOutOfResources>([&] { form->FillWordsMemo->Lines()->LoadFromFile(name); }),
                 std::string("Text exceeds memo capacity"));
        QVERIFY(listText() == before);
        form->FillWordsMemo->SetCapacity(12);
        form->FillWordsMemo->Lines()->LoadFromFile(name);
        QCOMPARE(shownList(), QStringLiteral("\u20AC\u20AC\u20AC\u20AC"));
    }
};

QUORVEL_TEST_MAIN(Text)
#include "tst_text.moc"
