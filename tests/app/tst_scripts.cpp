// The grid in every script: Latin cells exactly as the painter has always
// drawn them, and right-to-left, joined, combining and emoji text laid out
// as one phrase, with the highlighted word where the bidirectional order
// puts it.
#include <QLineEdit>
#include <QPainter>
#include <QTextLayout>
#include <QtTest>

#include "U_Quorvel.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/localeenv.h"
#include "support/vclmain.h"
#include "support/window.h"

using namespace vcl;
using namespace window;

namespace {

QString shown(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The grid's fonts as the painter always wrote Latin: unshaped.
QFont unshaped(QFont f)
{
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// The cell as the grid has always drawn a Latin phrase, drawn here by that
// rule with Qt alone: each piece written where the last one ended, on a whole
// pixel, over a box of its advance by the line height in the cell's white,
// the highlighted piece red in bold italic.
void drawAsEver(QImage &image, const TRect &cell, const Look &look)
{
    QPainter p(&image);
    p.fillRect(QRect(cell.Left + 1, cell.Top + 1, cell.Right - cell.Left - 2, cell.Bottom - cell.Top - 2), Qt::white);
    int x = cell.Left + 4;
    const int y = cell.Top + 4;
    const auto write = [&](const std::string &piece, const QFont &font, const QColor &ink) {
        const QString s = shown(piece);
        if (s.isEmpty())
            return;
        const QFontMetrics fm(font);
        p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), Qt::white);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QPoint(x, y + fm.ascent()), s);
        x += fm.horizontalAdvance(s);
    };
    const QColor text = QGuiApplication::palette().color(QPalette::Text);
    write(look.before, unshaped(measure::gridFont()), text);
    write(look.match, unshaped(measure::highlightFont()), QColor(255, 0, 0));
    write(look.after, unshaped(measure::gridFont()), text);
}

// The first pixel where two images differ inside area, or "" when none does.
QString firstDifference(const QImage &a, const QImage &b, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 instead of %4")
                    .arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16);
    return {};
}

// Where a text shows ink, and where highlight red, in columns of area.
struct Spans {
    RedSpan ink, red;
    // The red part's middle, as a share of the ink's width from its left end.
    qreal middle() const { return ((red.left + red.right) / 2.0 - ink.left) / (ink.right - ink.left); }
    int width() const { return ink.right - ink.left + 1; }
};

Spans spansIn(const QImage &image, const QRect &area)
{
    Spans s;
    const auto widen = [](RedSpan &span, int at) {
        span.left = span.empty() ? at : std::min(span.left, at);
        span.right = std::max(span.right, at);
    };
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p != qRgb(255, 255, 255))
                widen(s.ink, x - area.left());
            if (isHighlightRed(p))
                widen(s.red, x - area.left());
        }
    return s;
}

// Where the bidirectional algorithm puts the characters [from, to) of a
// text: a plain layout of the whole text in the grid's font, unformatted,
// drawn with those characters selected in red (a selection is drawn over
// the layout and moves nothing).
Spans placement(const QString &text, qsizetype from, qsizetype to)
{
    QTextLayout layout(text, measure::gridFont());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QImage image(int(line.naturalTextWidth()) + 40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QTextLayout::FormatRange selected;
    selected.start = int(from);
    selected.length = int(to - from);
    selected.format.setForeground(QColor(255, 0, 0));
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        layout.draw(&p, QPointF(20, 10), {selected});
    }
    return spansIn(image, image.rect());
}

std::string repeated(std::string_view s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // 5 code points
const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";                                             // 2
const std::string eAcute = "e\xCC\x81";                                                                       // 2

} // namespace

class Scripts : public window::Fixture {
    Q_OBJECT

private slots:
    void init()
    {
        locale = std::make_unique<LocaleVariables>();
        QVERIFY(showWindow());
    }
    void cleanup()
    {
        closeWindow();
        locale.reset();
    }

    // ASCII and accented Latin cells, highlighted and plain, pixel for pixel
    // as the piece-by-piece painter drew them.
    void latinLooksAsEver()
    {
        const std::vector<std::string> marked = {
            "[Blueberry] icecream",
            "Banana [blueberry] split",
            "Best pie is [blueberry]",
            "Yes! no!, [blueberry]!, no? no! ",
            "Today I'm very blue.",
            "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e, [blueberry] tart",
            "\xC3\x87" "a va? [Blueberry] caf\xC3\xA9",
            "Fianc\xC3\xA9" "e of Ta\xC3\xAF" "wan, AVATAR",
            "[blueberry] na\xC3\xAF" "ve \xC3\x89" "t\xC3\xA9 fluffy",
            "",
        };
        std::vector<Look> looks;
        std::vector<std::string> cells;
        for (const std::string &m : marked) {
            looks.push_back(Look::parse(m));
            cells.push_back(looks.back().phrase());
        }
        fillGrid(cells);
        applyWord("blueberry");
        // Widened to the highlight: nothing runs past its cell.
        applyWord("blueberry");
        const QImage painted = grid()->viewport()->grab().toImage();
        for (int i = 0; i < 10; ++i) {
            const TRect cell = grid()->CellRect(i / 5, i % 5);
            QImage expected = painted.copy();
            drawAsEver(expected, cell, looks[size_t(i)]);
            const QRect inside = toQRect(cell).adjusted(1, 1, -1, -1);
            const QString wrong = firstDifference(painted, expected, inside);
            QVERIFY2(wrong.isEmpty(), qPrintable(shown(cells[size_t(i)]) + QStringLiteral(": ") + wrong));
        }
    }

    // Each phrase with its highlighted part marked: red where a plain layout
    // of the same text puts that part, the rest in its own order around it,
    // as wide as the plain text (joined letters, one glyph for an emoji
    // sequence, marks on their letters), and inside its column.
    void everyScriptHighlightsInPlace_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::newRow("hebrew-first-word") << QStringLiteral("[אב] מחשבותיהם גדולות");
        QTest::newRow("hebrew-middle-word") << QStringLiteral("אב [מחשבותיהם] גדולות");
        QTest::newRow("hebrew-last-word") << QStringLiteral("אב מחשבותיהם [גדולות]");
        QTest::newRow("arabic") << QStringLiteral("مرحبا [بالعالم] الجميل");
        QTest::newRow("latin-and-hebrew") << QStringLiteral("buy [אב] מחשבותיהם now");
        QTest::newRow("hebrew-and-latin") << QStringLiteral("שלום [blue] עולם");
        QTest::newRow("thai") << QStringLiteral("สวัสดี [ครับ] โลก");
        QTest::newRow("devanagari") << QStringLiteral("नमस्ते [दुनिया] आज");
        QTest::newRow("decomposed-accents") << QStringLiteral("cafe\u0301 [cre\u0300me] bru\u0302le\u0301e");
        // A colour glyph shows no red: a letter in the word does.
        QTest::newRow("zwj-family") << QStringLiteral("our [fam\U0001F468\u200D\U0001F469\u200D\U0001F467] here");
        QTest::newRow("flag") << QStringLiteral("the [flag\U0001F1E9\U0001F1EA] here");
        QTest::newRow("skin-tone") << QStringLiteral("a [wave\U0001F44B\U0001F3FD] here");
        QTest::newRow("skin-tone-on-a-symbol") << QStringLiteral("a [thumb\U0001F44D\U0001F3FD] up");
    }
    void everyScriptHighlightsInPlace()
    {
        QFETCH(QString, marked);
        const Look look = Look::parse(marked.toStdString());
        const QString text = shown(look.phrase());
        const qsizetype from = shown(look.before).size(), to = from + shown(look.match).size();

        const Spans expected = placement(text, from, to);
        QVERIFY(!expected.red.empty());

        fillGrid({look.phrase()});
        applyWord(look.match);
        const QRect cell = toQRect(grid()->CellRect(0, 0));
        const Spans seen = spansIn(grid()->viewport()->grab().toImage(), cell.adjusted(1, 1, -1, -1));
        QVERIFY2(!seen.red.empty(), "no red");
        QVERIFY2(std::abs(seen.middle() - expected.middle()) < 0.1,
                 qPrintable(QStringLiteral("the word's middle at %1 of the text, expected %2")
                                .arg(seen.middle()).arg(expected.middle())));
        QVERIFY2(std::abs(seen.width() - expected.width()) < 0.15 * expected.width() + 4,
                 qPrintable(QStringLiteral("%1 pixels wide, the plain text %2").arg(seen.width()).arg(expected.width())));
        // The column fits it, the room after it included.
        QVERIFY2(seen.ink.right + 1 + 8 <= grid()->ColWidth(0),
                 qPrintable(QStringLiteral("ink to %1 in a column of %2").arg(seen.ink.right).arg(grid()->ColWidth(0))));
    }

    // The highlight box and the cell editor shape as a line edit does: an
    // emoji sequence is one glyph, about as wide as one emoji, not its parts
    // side by side.
    void boxesShowEmojiSequencesWhole_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::newRow("zwj-family") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("flag") << QStringLiteral("\U0001F1E9\U0001F1EA");
        QTest::newRow("skin-tone") << QStringLiteral("\U0001F44B\U0001F3FD");
        // A symbols face has the bare thumbs-up but not its tones: the emoji
        // face must be asked first.
        QTest::newRow("skin-tone-on-a-symbol") << QStringLiteral("\U0001F44D\U0001F3FD");
    }
    void boxesShowEmojiSequencesWhole()
    {
        QFETCH(QString, sequence);
        grid()->setFocus();
        grid()->SetCurrent(0, 0);
        QTest::keyClick(grid(), Qt::Key_F2);
        const std::pair<const char *, QLineEdit *> boxes[] = {{"the highlight box", form->FillWordEdt},
                                                             {"the cell editor", grid()->InplaceEditor()}};
        for (const auto &[name, edit] : boxes) {
            const auto inkWidth = [edit = edit](const QString &text) {
                edit->setText(text);
                edit->setCursorPosition(0);
                const QImage shot = edit->grab().toImage();
                return spansIn(shot, shot.rect().adjusted(3, 3, -3, -3)).width();
            };
            const int one = inkWidth(QStringLiteral("\U0001F468")), whole = inkWidth(sequence);
            QVERIFY2(whole < one * 3 / 2,
                     qPrintable(QStringLiteral("%1: %2 pixels wide, one emoji %3").arg(QLatin1String(name)).arg(whole).arg(one)));
        }
    }

    // A long right-to-left phrase starts at the left with its logical end,
    // the highlighted word where the whole text's layout puts it, and runs
    // on to the grid's edge.
    void longRightToLeftPhraseShowsItsEnd()
    {
        QString start;
        for (int i = 0; i < 700; ++i)
            start += QStringLiteral("גדולות ");
        const Look look{start.toStdString(), "מחשבותיהם", " אב גדולות"};
        const QString text = shown(look.phrase());
        const qsizetype from = shown(look.before).size(), to = from + shown(look.match).size();
        const Spans expected = placement(text, from, to);
        fillGrid({look.phrase()});
        applyWord(look.match);
        QVERIFY(grid()->ColWidth(0) > 10000);
        const QRect cell = toQRect(grid()->CellRect(0, 0)).intersected(grid()->viewport()->rect()).adjusted(1, 1, 0, -1);
        const Spans seen = spansIn(grid()->viewport()->grab().toImage(), cell);
        QVERIFY2(!seen.red.empty(), "no red");
        // From the text's left end, in the plain layout and in the cell.
        QVERIFY2(std::abs((seen.red.left - seen.ink.left) - (expected.red.left - expected.ink.left)) <= 2,
                 qPrintable(QStringLiteral("red from %1, expected %2")
                                .arg(seen.red.left - seen.ink.left).arg(expected.red.left - expected.ink.left)));
        QVERIFY2(seen.ink.right >= cell.width() - 8, qPrintable(QStringLiteral("ink stops at %1").arg(seen.ink.right)));
    }

    // A letter with a combining accent looks as the same letter with its
    // accent built in: the mark on the letter, not beside it.
    void marksSitOnTheirLetters()
    {
        fillGrid({"cre\xCC\x80me bru\xCC\x82le\xCC\x81" "e tart", "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e tart"});
        applyWord("tart");
        const QImage shot = grid()->viewport()->grab().toImage();
        const QRect decomposed = toQRect(grid()->CellRect(0, 0)), composed = toQRect(grid()->CellRect(0, 1));
        QCOMPARE(shot.copy(decomposed.adjusted(1, 1, -1, -1)), shot.copy(composed.adjusted(1, 1, -1, -1)));
        QVERIFY(showsRed(0, 0));
    }

    // The cell editor shows a right-to-left phrase in the order and the place
    // the painter wrote it: opening it moves nothing.
    void editorShowsRightToLeftAsPainted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("hebrew") << QStringLiteral("אב מחשבותיהם גדולות");
        QTest::newRow("hebrew-and-digits") << QStringLiteral("שלום 123");
        QTest::newRow("arabic") << QStringLiteral("مرحبا بالعالم الجميل");
    }
    void editorShowsRightToLeftAsPainted()
    {
        QFETCH(QString, text);
        applyWord("nothing");
        grid()->SetCell(0, 0, text.toStdString());
        grid()->SetColWidth(0, 300);
        const QRect cell = toQRect(grid()->CellRect(0, 0)).adjusted(1, 1, -1, -1);
        const QImage painted = grid()->viewport()->grab().toImage();
        grid()->setFocus();
        grid()->SetCurrent(0, 0);
        QTest::keyClick(grid(), Qt::Key_F2);
        QVERIFY(grid()->EditorMode());
        // The caret to the text's logical start: its right end, out of the way.
        QTest::keyClick(grid()->InplaceEditor(), Qt::Key_Home);
        const QImage edited = grid()->viewport()->grab().toImage();
        const Spans before = spansIn(painted, cell);
        QVERIFY(!before.ink.empty());
        const QRect shown(cell.left(), cell.top(), before.ink.right - 4, cell.height());
        QCOMPARE(spansIn(edited, shown).ink.left, spansIn(painted, shown).ink.left);
        QCOMPARE(edited.copy(shown), painted.copy(shown));
    }

    // A picked phrase is cut at 4,096 characters: in UTF-8, whole clusters
    // of at most 4,096 code points; in an 8-bit list, 4,096 bytes of it.
    void phrasesAreCutBetweenClusters_data()
    {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("picked");
        const QByteArray utf8 = "en_US.UTF-8";
        QTest::newRow("ascii") << utf8 << bytes(repeated("a", 5000)) << bytes(repeated("a", 4096));
        // 819 families are 4,095 code points; the 820th would end at 4,100.
        QTest::newRow("zwj-families") << utf8 << bytes(repeated(family, 2000)) << bytes(repeated(family, 819));
        QTest::newRow("flags") << utf8 << bytes("x" + repeated(flag, 3000)) << bytes("x" + repeated(flag, 2047));
        QTest::newRow("decomposed-accents") << utf8 << bytes("x" + repeated(eAcute, 3000))
                                            << bytes("x" + repeated(eAcute, 2047));
        // The 4,096th code point is a letter whose mark is the 4,097th.
        QTest::newRow("mark-past-the-cut") << utf8 << bytes(repeated("a", 4095) + eAcute + "b")
                                           << bytes(repeated("a", 4095));
        // Ends exactly at 4,096 with a whole cluster.
        QTest::newRow("cluster-at-the-cut") << utf8 << bytes(repeated("a", 4094) + eAcute + "b")
                                            << bytes(repeated("a", 4094) + eAcute);
        QTest::newRow("hebrew") << utf8 << bytes(repeated("\xD7\xA9", 5000)) << bytes(repeated("\xD7\xA9", 4096));
        // Windows-1258 (Vietnamese) has combining accents of its own (0xEC is
        // U+0301); each byte of the file is a character all the same.
        QTest::newRow("windows-1258") << QByteArray("vi_VN.UTF-8") << bytes(repeated("a", 4095) + "e\xEC" "b")
                                      << bytes(repeated("a", 4095) + "e");
    }
    void phrasesAreCutBetweenClusters()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, picked);
        locale->set(lcAll.constData(), nullptr, nullptr);
        QVERIFY(dir.isValid());
        const QString list = path("list.txt");
        writeFile(list, view(line + "\r\n"));
        loadList(list);
        for (int i = 0; i < 10; ++i)
            QVERIFY2(bytes(grid()->Cell(i / 5, i % 5)) == picked,
                     qPrintable(QStringLiteral("cell %1 holds %2 bytes, expected %3")
                                    .arg(i).arg(grid()->Cell(i / 5, i % 5).size()).arg(picked.size())));
    }

private:
    std::unique_ptr<LocaleVariables> locale;
};

QUORVEL_TEST_MAIN(Scripts)
#include "tst_scripts.moc"
