// The phrase box in every script: keys step over what a reader sees as one
// character (a grapheme cluster), the pieces a long line is shown in end
// between clusters, and right-to-left lines are drawn, in their order.
#include <QtTest>

#include <QClipboard>
#include <QTextBoundaryFinder>
#include <QFontMetricsF>
#include <QStyleHints>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <memory>
#include <string>

#include <Qsci/qsciscintillabase.h>

#include "support/bytes.h"
#include "support/keys.h"
#include "vcl/layout.h"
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

// The columns of a row of img (top, height) that hold anything but the
// paper and the selection's background.
QList<int> inkedColumns(const QImage &img, int top, int height, const QList<QColor> &backgrounds)
{
    const auto far = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 96;
    };
    QList<int> columns;
    for (int x = 0; x < img.width(); ++x) {
        for (int y = top; y < top + height; ++y) {
            const QColor c = img.pixelColor(x, y);
            if (std::all_of(backgrounds.begin(), backgrounds.end(), [&](QColor b) { return far(c, b); })) {
                columns << x;
                break;
            }
        }
    }
    return columns;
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
        // The window's font, which leaves shaping out for the grid's sake.
        memo->SetFont(vcl::layoutFont(25));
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
        // A selection made inside clusters (by a screen reader) takes them in
        // whole, and what is typed replaces them.
        QTest::newRow("typed-over-selection-inside") << fam << 5 << "S+Right Z" << 2 << 0 << QByteArray("azb");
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

    // Every line is drawn where its text is, in the order Qt lays the same
    // text out as a paragraph: right-to-left lines too, whether loaded,
    // typed, or selected.
    void rightToLeftLinesAreDrawn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("selected");
        const QString hebrew = QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd");   // shalom
        const QString arabic = QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627");   // marhaba
        QTest::newRow("hebrew") << hebrew << false << false;
        QTest::newRow("arabic") << arabic << false << false;
        QTest::newRow("hebrew-in-parentheses") << "(" + hebrew + ")" << false << false;
        QTest::newRow("latin-then-hebrew") << "abc " + hebrew << false << false;
        QTest::newRow("hebrew-then-digits") << hebrew + " 123" << false << false;
        QTest::newRow("arabic-two-words") << arabic + " " + arabic << false << false;
        QTest::newRow("typed-hebrew") << QString::fromUtf8("\u05db\u05d7\u05d5\u05dc") << true << false;   // kachol
        QTest::newRow("hebrew-selected") << hebrew << false << true;
        QTest::newRow("family-emoji") << vcl::toQt(str(family + " family")) << false << false;
        QTest::newRow("flag") << vcl::toQt(str("x " + france)) << false << false;
        QTest::newRow("ascii") << QStringLiteral("Banana split") << false << false;
        QTest::newRow("ascii-selected") << QStringLiteral("Banana split") << false << true;
    }
    void rightToLeftLinesAreDrawn()
    {
        QFETCH(QString, text);
        QFETCH(bool, typed);
        QFETCH(bool, selected);
        memo->Lines()->SetText("first\r\n");
        memo->SetSelStart(7);
        if (typed) {
            for (const QChar c : text) {
                QTest::sendKeyEvent(QTest::Press, memo, Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, memo, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
            QCOMPARE(vcl::toQt(memo->Lines()->Get(1)), text);
        } else {
            memo->Lines()->SetText(vcl::fromQt("first\r\n" + text + "\r\nlast"));
        }
        if (selected) {
            memo->SetSelStart(7);
            memo->SetSelLength(vcl::fromQt(text).size());
        } else {
            memo->SetSelStart(0);
        }
        Sci *editor = shown(memo);
        QWidget *area = editor->viewport();
        const QImage shownImage = area->grab().toImage();
        const long lineStart = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1UL);
        const int top = int(editor->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, lineStart));
        const int x0 = int(editor->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, lineStart));
        const int height = int(editor->SendScintilla(Sci::SCI_TEXTHEIGHT, 1UL));

        // The same text as a plain layout lays it out, at the same place, in
        // a plain font of the same size.
        const QColor paper = area->palette().color(QPalette::Base);
        QImage expected(shownImage.size(), QImage::Format_RGB32);
        expected.fill(paper);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(20);
        QTextLayout layout(text, font, area);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        {
            QPainter p(&expected);
            p.setPen(area->palette().color(QPalette::Text));
            const int baseline = top + int(QFontMetricsF(font, area).ascent());
            QList<QTextLayout::FormatRange> selection;
            if (selected) {
                QTextCharFormat format;
                format.setBackground(area->palette().color(QPalette::Highlight));
                format.setForeground(area->palette().color(QPalette::HighlightedText));
                selection.append({0, int(text.size()), format});
            }
            layout.draw(&p, QPointF(x0, baseline - line.ascent()), selection);
        }
        // Selected, the text is drawn in the selection's colours, which
        // are the theme's.
        const QList<QColor> backgrounds = {paper, area->palette().color(QPalette::Highlight)};
        const QList<int> want = inkedColumns(expected, top, height, backgrounds);
        const QList<int> got = inkedColumns(shownImage, top, height, backgrounds);
        QVERIFY2(want.size() > 20, qPrintable(QString::number(want.size())));
        int differ = 0;
        for (int x : want)
            differ += got.contains(x) ? 0 : 1;
        for (int x : got)
            differ += want.contains(x) ? 0 : 1;
        if (differ > 2) {
            shownImage.save(QDir::temp().filePath(QString("memoscripts-%1.png").arg(QTest::currentDataTag())));
            expected.save(QDir::temp().filePath(QString("memoscripts-%1-expected.png").arg(QTest::currentDataTag())));
        }
        QVERIFY2(differ <= 2, qPrintable(QString("%1 columns differ of %2").arg(differ).arg(want.size())));
    }

    // A wrapped line with right-to-left words in it (the note wraps) shows
    // text in each of its rows. (The editor wraps it by the widths of its
    // left-to-right words alone: it takes the others for words of no width.)
    void aWrappedRightToLeftLineShowsInEveryRow()
    {
        QString line;
        for (int i = 0; i < 30; ++i)
            line += QString::fromUtf8("blueberry \u05e9\u05dc\u05d5\u05dd ");
        memo->SetWordWrap(true);
        memo->Lines()->SetText(vcl::fromQt(line));
        Sci *editor = shown(memo);
        // The editor wraps lines as it goes idle.
        QTRY_VERIFY(editor->SendScintilla(Sci::SCI_WRAPCOUNT, 0UL) >= 3);
        const long rows = editor->SendScintilla(Sci::SCI_WRAPCOUNT, 0UL);
        const QImage image = editor->viewport()->grab().toImage();
        const int height = int(editor->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
        const QColor paper = editor->viewport()->palette().color(QPalette::Base);
        for (int row = 0; row < rows; ++row)
            QVERIFY2(inkedColumns(image, row * height, height, {paper}).size() > 50, qPrintable(QString::number(row)));
    }

    // The box scrolls as far as its widest right-to-left line reaches.
    void aWideRightToLeftLineCanBeScrolledTo()
    {
        QString line;
        for (int i = 0; i < 20; ++i)
            line += QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd ");
        memo->SetScrollBars(true, true);
        memo->Lines()->SetText(vcl::fromQt("ab\r\n" + line));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(20);
        const int width = QFontMetrics(font).horizontalAdvance(line);
        QVERIFY(width > memo->width());
        Sci *editor = shown(memo);
        QTRY_VERIFY(editor->SendScintilla(Sci::SCI_GETSCROLLWIDTH) >= width);
        QVERIFY(editor->horizontalScrollBar()->maximum() > 0);
    }

    // A click on a right-to-left word puts the caret where the click is as
    // the word is drawn: its right end is the word's start.
    void clickOnARightToLeftLine()
    {
        const QString hebrew = QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd");
        memo->Lines()->SetText(vcl::fromQt("ab\r\n" + hebrew + "\r\n"));
        Sci *editor = shown(memo);
        const long start = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1UL);
        const int y = int(editor->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, start)) + 5;
        const int x0 = int(editor->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, start));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(20);
        const int width = QFontMetrics(font).horizontalAdvance(hebrew);
        // Clicks apart in time, each a click of its own, not a double click.
        const int apart = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(x0 + width - 1, y), apart);
        QCOMPARE(memo->SelStart(), size_t(4));
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(x0 + 1, y), apart);
        QCOMPARE(memo->SelStart(), size_t(12));
        // Shift and a click: the selection from there, as drawn.
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(x0 + width - 1, y), apart);
        QCOMPARE(memo->SelStart(), size_t(4));
        QCOMPARE(memo->SelLength(), size_t(8));
    }

    // Up and Down keep the caret's column as near as they can, and never
    // leave it inside a cluster.
    void upAndDownLandBetweenClusters_data()
    {
        QTest::addColumn<int>("column");   // x's before the caret on the first line
        for (const int column : {1, 2, 3, 5, 8, 12})
            QTest::newRow(QByteArray::number(column)) << column;
    }
    void upAndDownLandBetweenClusters()
    {
        QFETCH(int, column);
        std::string families;
        for (int i = 0; i < 8; ++i)
            families += str(family);
        memo->Lines()->SetText(std::string(12, 'x') + "\r\n" + families + "\r\n" + std::string(12, 'x'));
        memo->SetSelStart(size_t(column));
        press(memo, "Down");
        const auto between = [&] {
            const size_t at = memo->SelStart() - 14;   // in the second line
            return memo->SelLength() == 0 && at % size_t(family.size()) == 0;
        };
        QTRY_VERIFY2(between(), qPrintable(QString::number(memo->SelStart())));
        memo->SetSelStart(size_t(14 + 18 * 8 + 2 + column));
        press(memo, "Up");
        QTRY_VERIFY2(between(), qPrintable(QString::number(memo->SelStart())));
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
            // A piece ends after a space where it can: not before the mark
            // that goes with the space.
            QTest::newRow("marks-on-spaces" + how) << QByteArray("ab \xCC\x81") << typed;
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
