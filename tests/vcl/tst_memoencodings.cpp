// The phrase list's file in every encoding it is read in, through the file
// unit and the box: what the box shows, what an unedited save writes, and
// what a save writes after a character the encoding has, or lacks, is
// typed. The files are written by iconv.
#include <QtTest>

#include <QClipboard>
#include <QTemporaryDir>

#include <Qsci/qsciscintilla.h>

#include "support/bytes.h"
#include "support/files.h"
#include "support/iconvtext.h"
#include "support/localeenv.h"
#include "vcl/memo.h"

using vcl::TMemo;

namespace {

const QByteArray bom16le("\xFF\xFE"), bom16be("\xFE\xFF"), bom32le("\xFF\xFE\0\0", 4), bom32be("\0\0\xFE\xFF", 4);

} // namespace

class MemoEncodings : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        memo = std::make_unique<TMemo>(nullptr);
        memo->resize(300, 200);
    }
    void cleanup()
    {
        memo.reset();
        dir.reset();
    }

    void everyEncodingReadShownAndSavedBack_data();
    void everyEncodingReadShownAndSavedBack();
    void anEncodingChosenReadsTheFileAgain();
    void anEncodingChosenForANewListIsWhatItsSaveWrites();
    void bytesItsEncodingCannotReadAreKept_data();
    void bytesItsEncodingCannotReadAreKept();

private:
    std::string path(const char *name) const { return str(dir->filePath(name).toLocal8Bit()); }
    void type(const QString &text)
    {
        memo->SetSelStart(memo->GetTextLen());
        QGuiApplication::clipboard()->setText(text);
        memo->PasteFromClipboard();
    }
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TMemo> memo;
};

void MemoEncodings::everyEncodingReadShownAndSavedBack_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("iconvName");
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("has");     // a character the encoding stores
    QTest::addColumn<QString>("lacks");   // one it does not; none for UTF-16/32

    // Windows Notepad's "Unicode" list of the fault report.
    const QString notepad = QStringLiteral("Hello \u041F\u0440\u0438\u0432\u0435\u0442 \u65E5\u672C\r\n"
                                           "caf\u00E9 \U0001F600 end\r\nthird line");
    const QString latin = QStringLiteral("Blue ice\r\nBanana split\r\n");
    const QString emoji = QStringLiteral("\U0001F34C");
    QTest::newRow("utf-16le-bom") << QByteArray("de_DE.UTF-8") << QByteArray("UTF-16LE") << bom16le << 1200
                                  << notepad << emoji << QString();
    QTest::newRow("utf-16be-bom") << QByteArray("de_DE.UTF-8") << QByteArray("UTF-16BE") << bom16be << 1201
                                  << notepad << emoji << QString();
    QTest::newRow("utf-32le-bom") << QByteArray("en_US.UTF-8") << QByteArray("UTF-32LE") << bom32le << 12000
                                  << notepad << emoji << QString();
    QTest::newRow("utf-32be-bom") << QByteArray("ru_RU.UTF-8") << QByteArray("UTF-32BE") << bom32be << 12001
                                  << notepad << emoji << QString();
    QTest::newRow("utf-16le-no-bom") << QByteArray("de_DE.UTF-8") << QByteArray("UTF-16LE") << QByteArray() << 1200
                                     << latin + QStringLiteral("\u65E5\u672C") << emoji << QString();
    QTest::newRow("utf-16be-no-bom") << QByteArray("ru_RU.UTF-8") << QByteArray("UTF-16BE") << QByteArray() << 1201
                                     << latin << emoji << QString();
    QTest::newRow("shift-jis") << QByteArray("ja_JP.UTF-8") << QByteArray("CP932") << QByteArray() << 932
                               << QStringLiteral("\u65E5\u672C\u8A9E\u306E\u30EA\u30B9\u30C8\r\n\uFF71\uFF72 ok\r\n")
                               << QStringLiteral("\u6771") << emoji;
    QTest::newRow("gbk") << QByteArray("zh_CN.UTF-8") << QByteArray("CP936") << QByteArray() << 936
                         << QStringLiteral("\u4E2D\u6587\u5217\u8868\r\n\u9999\u8549\u5206\u5272\r\n")
                         << QStringLiteral("\u6C34") << emoji;
    QTest::newRow("big5") << QByteArray("zh_TW.UTF-8") << QByteArray("CP950") << QByteArray() << 950
                          << QStringLiteral("\u7E41\u9AD4\u4E2D\u6587\r\n\u9999\u8549\r\n")
                          << QStringLiteral("\u9AD4") << emoji;
    QTest::newRow("korean") << QByteArray("ko_KR.UTF-8") << QByteArray("CP949") << QByteArray() << 949
                            << QStringLiteral("\uD55C\uAD6D\uC5B4 \uBAA9\uB85D\r\n\uBC14\uB098\uB098\r\n")
                            << QStringLiteral("\uD55C") << emoji;
    QTest::newRow("thai") << QByteArray("th_TH.UTF-8") << QByteArray("CP874") << QByteArray() << 874
                          << QStringLiteral("\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\r\n\u0E01\u0E25\u0E49\u0E27\u0E22\r\n")
                          << QStringLiteral("\u0E01") << QStringLiteral("\u65E5");
    QTest::newRow("cyrillic") << QByteArray("ru_RU.UTF-8") << QByteArray("WINDOWS-1251") << QByteArray() << 1251
                              << QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440\r\n")
                              << QStringLiteral("\u0416") << QStringLiteral("\u65E5");
    QTest::newRow("western") << QByteArray("de_DE.UTF-8") << QByteArray("WINDOWS-1252") << QByteArray() << 1252
                             << QStringLiteral("Gr\u00FC\u00DFe caf\u00E9\r\n") << QStringLiteral("\u20AC")
                             << QStringLiteral("\u65E5");
}

void MemoEncodings::everyEncodingReadShownAndSavedBack()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, iconvName);
    QFETCH(QByteArray, mark);
    QFETCH(int, codePage);
    QFETCH(QString, text);
    QFETCH(QString, has);
    QFETCH(QString, lacks);
    LocaleVariables env;
    env.set(nullptr, nullptr, locale.constData());
    const QByteArray file = mark + iconvText(iconvName.constData(), text.toUtf8());
    writeFile(path("in.txt"), str(file));

    memo->Lines()->LoadFromFile(path("in.txt"));
    QCOMPARE(QString::fromStdString(memo->Lines()->Text()), text);
    QCOMPARE(memo->Lines()->Encoding().codePage, codePage);
    memo->Lines()->SaveToFile(path("out.txt"));
    QVERIFY2(bytes(readFile(path("out.txt"))) == file, "unedited save not byte for byte");

    // A character it has: still in the encoding, with the same mark.
    type(has);
    memo->Lines()->SaveToFile(path("has.txt"));
    QCOMPARE(bytes(readFile(path("has.txt"))),
             mark + iconvText(iconvName.constData(), (text + has).toUtf8()));
    QCOMPARE(memo->Lines()->Encoding().codePage, codePage);
    if (lacks.isEmpty())
        return;
    // One it lacks: the whole list in UTF-8 with a byte-order mark.
    type(lacks);
    memo->Lines()->SaveToFile(path("lacks.txt"));
    QCOMPARE(bytes(readFile(path("lacks.txt"))),
             "\xEF\xBB\xBF" + (text + has + lacks).toUtf8());
}

// A byte the encoding cannot read is in the box as itself (the editor
// shows such a byte boxed, as xE9), and goes back as itself; a typed
// character still goes in.
void MemoEncodings::bytesItsEncodingCannotReadAreKept_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("text");   // the box's bytes
    QTest::addColumn<QByteArray>("typed");  // the file after U+65E5 is typed at the end
    const QByteArray hi = QStringLiteral("\u65E5").toUtf8();
    const QByteArray privet = QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442").toUtf8();
    const QByteArray russian = privet + " " + privet + " " + privet + "\r\n";
    // A UTF-8 Russian list with one Windows-1252 byte typed into it by an
    // 8-bit program: still UTF-8, the byte kept.
    QTest::newRow("utf-8-one-stray-byte") << QByteArray("en_US.UTF-8") << russian + "caf\xE9\r\n" + russian << 0
                                          << russian + "caf\xE9\r\n" + russian << russian + "caf\xE9\r\n" + russian + hi;
    QTest::newRow("utf-8-cut-sequence") << QByteArray("ru_RU.UTF-8") << russian + russian + "\xD0" << 0
                                        << russian + russian + "\xD0" << russian + russian + "\xD0" + hi;
    // Shift-JIS: a pair the code page leaves undefined (0x85 0x40), a lead
    // byte at the end, and 0xA0, which starts nothing, in a list of ten
    // lines.
    const QByteArray nihon("\x93\xFA\x96\x7B"), lines = QByteArray(nihon + " " + nihon + "\r\n").repeated(10);
    const QByteArray nihonUtf8 = QStringLiteral("\u65E5\u672C").toUtf8();
    const QByteArray linesUtf8 = QByteArray(nihonUtf8 + " " + nihonUtf8 + "\r\n").repeated(10);
    QTest::newRow("shift-jis-undefined") << QByteArray("ja_JP.UTF-8") << lines + nihon + "\x85\x40\xA0 " + nihon + "\x88"
                                         << 932 << linesUtf8 + nihonUtf8 + "\x85@\xA0 " + nihonUtf8 + "\x88"
                                         << lines + nihon + "\x85\x40\xA0 " + nihon + "\x88\x93\xFA";
    // UTF-16: a lone surrogate (as its own three bytes) and an odd byte at
    // the end (below 0x80, so in its overlong form).
    QTest::newRow("utf-16-lone-surrogate-odd-end") << QByteArray("de_DE.UTF-8")
                                                   << QByteArray("\xFF\xFE" "a\0\x00\xD8" "b\0A", 9) << 1200
                                                   << QByteArray("a\xED\xA0\x80" "b\xC1\x81")
                                                   << QByteArray("\xFF\xFE" "a\0\x00\xD8" "b\0A\xE5\x65", 11);
}

void MemoEncodings::bytesItsEncodingCannotReadAreKept()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, file);
    QFETCH(int, codePage);
    QFETCH(QByteArray, text);
    LocaleVariables env;
    env.set(nullptr, nullptr, locale.constData());
    writeFile(path("in.txt"), str(file));
    memo->Lines()->LoadFromFile(path("in.txt"));
    QCOMPARE(bytes(memo->Lines()->Text()), text);
    QCOMPARE(memo->Lines()->Encoding().codePage, codePage);
    memo->Lines()->SaveToFile(path("out.txt"));
    QCOMPARE(bytes(readFile(path("out.txt"))), file);
    // Typed after it, a character goes in and the kept bytes stay.
    QFETCH(QByteArray, typed);
    type(QStringLiteral("\u65E5"));
    memo->Lines()->SaveToFile(path("typed.txt"));
    QCOMPARE(bytes(readFile(path("typed.txt"))), typed);
}

// The user's choice: the list's file read again in it, the same text back
// for the one before, and saves in it from then on.
void MemoEncodings::anEncodingChosenReadsTheFileAgain()
{
    LocaleVariables env;
    env.set(nullptr, nullptr, "en_US.UTF-8");
    const QByteArray file("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0\r\n");
    writeFile(path("in.txt"), str(file));
    memo->Lines()->LoadFromFile(path("in.txt"));
    const std::string russian = memo->Lines()->Text();
    QCOMPARE(QString::fromStdString(russian), QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440\r\n"));
    memo->Lines()->ReadAgainAs({1252, false});
    QCOMPARE(QString::fromStdString(memo->Lines()->Text()),
             QStringLiteral("\u00CF\u00F0\u00E8\u00E2\u00E5\u00F2 \u00EC\u00E8\u00F0\r\n"));
    QCOMPARE(memo->Lines()->Encoding().codePage, 1252);
    memo->Lines()->ReadAgainAs({1251, false});
    QCOMPARE(memo->Lines()->Text(), russian);
    // As UTF-16 (whose mark the file lacks), and back.
    memo->Lines()->ReadAgainAs({quorvel::utf16le, true});
    QCOMPARE(memo->Lines()->Encoding(), (quorvel::TextEncoding{quorvel::utf16le, false}));
    memo->Lines()->ReadAgainAs({1251, false});
    QCOMPARE(memo->Lines()->Text(), russian);
    memo->Lines()->ReadAgainAs({1252, false});
    type(QStringLiteral("\u00E9"));
    memo->Lines()->SaveToFile(path("out.txt"));
    QCOMPARE(bytes(readFile(path("out.txt"))), file + "\xE9");
}

void MemoEncodings::anEncodingChosenForANewListIsWhatItsSaveWrites()
{
    memo->Lines()->SetText("Blue\r\n");
    memo->Lines()->ReadAgainAs({quorvel::utf16le, true});
    memo->Lines()->SaveToFile(path("out.txt"));
    QCOMPARE(bytes(readFile(path("out.txt"))), QByteArray("\xFF\xFE" "B\0l\0u\0e\0\r\0\n\0", 14));
}

QTEST_MAIN(MemoEncodings)
#include "tst_memoencodings.moc"
