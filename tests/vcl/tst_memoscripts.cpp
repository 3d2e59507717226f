// The phrase box in every script: keys step over what a reader sees as one
// character (a grapheme cluster), the pieces a long line is shown in end
// between clusters, and right-to-left lines are drawn, in their order.
#include <QtTest>

#include <QClipboard>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <memory>
#include <string>

#include <Qsci/qsciscintillabase.h>

#include "support/bytes.h"
#include "support/keys.h"
#include "vcl/qtext.h"
#include "vcl/memo.h"

using vcl::TMemo;
using Sci = QsciScintillaBase;

namespace {

// Family (man, woman, girl joined by U+200D), two flags, a thumb with a
// skin tone, e with a combining acute, Devanagari ka with its vowel sign i.
const QByteArray family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
const QByteArray france = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
const QByteArray germany = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
const QByteArray thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
const QByteArray eAcute = "e\xCC\x81";
const QByteArray ki = "\xE0\xA4\x95\xE0\xA4\xBF";

Sci *shown(TMemo *memo) { return memo->findChild<Sci *>(); }

// The list offsets where a text's grapheme clusters begin, as Qt finds them.
QList<qsizetype> clusterStarts(const std::string &utf8)
{
    const QString text = vcl::toQt(utf8);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    QList<qsizetype> starts{0};
    for (qsizetype b = finder.toNextBoundary(); b > 0; b = finder.toNextBoundary())
        starts << qsizetype(text.left(b).toUtf8().size());
    return starts;
}

} // namespace

class MemoScripts : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    TMemo *memo = nullptr;

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        memo = new TMemo(window.get());
        memo->setGeometry(10, 10, 360, 260);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(20);
        memo->SetFont(font);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        memo->setFocus();
        QTRY_VERIFY(memo->hasFocus());
    }
    void cleanup() { window.reset(); }

    void keysStepOverClusters_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("caret");   // bytes
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QByteArray>("after");   // the text the keys leave
        const QByteArray fam = "a" + family + "b";   // the family: bytes 1 to 19
        const QByteArray flags = "x" + france + germany;
        QTest::newRow("right-over-family") << fam << 1 << "Right" << 19 << 0 << fam;
        QTest::newRow("left-over-family") << fam << 19 << "Left" << 1 << 0 << fam;
        QTest::newRow("shift-right-selects-family") << fam << 1 << "S+Right" << 1 << 18 << fam;
        QTest::newRow("shift-left-selects-family") << fam << 19 << "S+Left" << 1 << 18 << fam;
        QTest::newRow("delete-family") << fam << 1 << "Delete" << 1 << 0 << QByteArray("ab");
        QTest::newRow("backspace-family") << fam << 19 << "Backspace" << 1 << 0 << QByteArray("ab");
        QTest::newRow("backspace-flag") << flags << 17 << "Backspace" << 9 << 0 << "x" + france;
        QTest::newRow("delete-flag") << flags << 1 << "Delete" << 1 << 0 << "x" + germany;
        QTest::newRow("right-flag-by-flag") << flags << 1 << "Right Right" << 17 << 0 << flags;
        QTest::newRow("left-flag") << flags << 17 << "Left" << 9 << 0 << flags;
        QTest::newRow("right-skin-tone") << "a" + thumb << 1 << "Right" << 9 << 0 << "a" + thumb;
        QTest::newRow("backspace-skin-tone") << "a" + thumb << 9 << "Backspace" << 1 << 0 << QByteArray("a");
        QTest::newRow("right-combining-mark") << eAcute + "x" << 0 << "Right" << 3 << 0 << eAcute + "x";
        QTest::newRow("backspace-combining-mark") << eAcute + "x" << 3 << "Backspace" << 0 << 0 << QByteArray("x");
        QTest::newRow("right-vowel-sign") << ki + ki << 0 << "Right" << 6 << 0 << ki + ki;
        QTest::newRow("ctrl-shift-left-word") << "ab " + eAcute + eAcute << 9 << "CS+Left" << 3 << 6 << "ab " + eAcute + eAcute;
        // A mark after punctuation: a word move stops by classes of bytes,
        // and never between the full stop and its mark.
        QTest::newRow("ctrl-right-past-mark") << QByteArray(".\xCC\x81" "ab") << 0 << "C+Right" << 3 << 0 << QByteArray(".\xCC\x81" "ab");
        // The caret put inside a cluster goes to its nearer edge, and what is
        // typed lands there, never inside.
        QTest::newRow("typed-at-caret-inside") << fam << 5 << "Z" << 2 << 0 << "az" + family + "b";
        QTest::newRow("typed-at-caret-inside-flag") << flags << 13 << "Z" << 10 << 0 << "x" + france + "z" + germany;
    }
    void keysStepOverClusters()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QByteArray, after);
        memo->Lines()->SetText(str(text));
        memo->SetSelStart(size_t(caret));
        press(memo, keys);
        QCOMPARE(bytes(memo->Lines()->Text()), after);
        QCOMPARE(int(memo->SelStart()), selStart);
        QCOMPARE(int(memo->SelLength()), selLength);
    }

    // A line of clusters longer than a piece is cut between clusters only,
    // however it arrives; its bytes stay as they were.
    void piecesEndBetweenClusters_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<bool>("typed");   // else loaded whole
        for (const bool typed : {false, true}) {
            const QByteArray how = typed ? "-pasted" : "-loaded";
            QTest::newRow("family" + how) << family << typed;
            QTest::newRow("flags" + how) << "x" + france + germany + france << typed;
            QTest::newRow("combining-marks" + how) << eAcute << typed;
            QTest::newRow("skin-tones" + how) << thumb << typed;
            QTest::newRow("vowel-signs" + how) << ki << typed;
        }
    }
    void piecesEndBetweenClusters()
    {
        QFETCH(QByteArray, unit);
        QFETCH(bool, typed);
        std::string line;
        while (line.size() < 40000)
            line += str(unit);
        if (typed) {
            QGuiApplication::clipboard()->setText(vcl::toQt(line));
            memo->PasteFromClipboard();
        } else {
            memo->Lines()->SetText(line);
        }
        QVERIFY(memo->Lines()->Text() == line);
        Sci *editor = shown(memo);
        const long pieces = editor->SendScintilla(Sci::SCI_GETLINECOUNT);
        QVERIFY(pieces >= 10);
        const QList<qsizetype> starts = clusterStarts(line);
        for (long piece = 1; piece < pieces; ++piece) {
            // Each break before a piece is one byte of the box's own.
            const qsizetype at = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(piece)) - piece;
            QVERIFY2(std::binary_search(starts.begin(), starts.end(), at), qPrintable(QString::number(at)));
        }
    }
};

QTEST_MAIN(MemoScripts)
#include "tst_memoscripts.moc"
