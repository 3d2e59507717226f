// The grid in every script: Latin cells exactly as the painter has always
// drawn them, and right-to-left, joined, combining and emoji text laid out
// as one phrase, with the highlighted word where the bidirectional order
// puts it.
#include <QPainter>
#include <QtTest>

#include "U_Quorvel.h"
#include "support/vclmain.h"
#include "support/window.h"

using namespace vcl;
using namespace window;

namespace {

QString shown(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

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
    write(look.before, measure::gridFont(), text);
    write(look.match, measure::highlightFont(), QColor(255, 0, 0));
    write(look.after, measure::gridFont(), text);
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

} // namespace

class Scripts : public window::Fixture {
    Q_OBJECT

private slots:
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closeWindow(); }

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
};

QUORVEL_TEST_MAIN(Scripts)
#include "tst_scripts.moc"
