/*
 * Checks a screenshot against expected looks by drawing those looks with Qt and counting the
 * pixels that differ visibly. For the grid, readColumns runs first and finds each column's left
 * edge and width from the silver lines; readCells then depends on those numbers to place a
 * rendered reference over each cell. Both return an empty string on success and a complaint
 * otherwise. Text boxes and message boxes are covered by searching for drawn text and by grabbing
 * a real QMessageBox as the reference. No state is kept between calls beyond the GridRead the
 * caller passes along.
 */
#include "looks.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace e2e {

namespace {

using measure::gridFont;
using measure::highlightFont;

int advance(const QFont &f, const QString &s) { return measure::width(f, s); }

// One channel more than 40 apart is enough. A channel of 100 against 140 still counts as equal,
// 100 against 141 does not, so slight shifts in antialiasing pass while a changed colour shows.
bool visiblyDifferent(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) > 40 || std::abs(qGreen(a) - qGreen(b)) > 40 ||
        std::abs(qBlue(a) - qBlue(b)) > 40;
}

// Pure red has a qGray of 87, so red highlighted text is ink just as black text is.
bool isInk(QRgb p) { return qGray(p) < 128; }

// Each channel must lie within 184 to 200.
bool nearSilver(QRgb p)
{
    return std::abs(qRed(p) - 192) <= 8 && std::abs(qGreen(p) - 192) <= 8 && std::abs(qBlue(p) - 192) <= 8;
}

} // namespace

// The brackets are ASCII, so the marks are found alike in UTF-8.
CellLook CellLook::parse(const QString &marked) { return of(Look::parse(marked.toStdString())); }

CellLook CellLook::of(const Look &look)
{
    return {QString::fromStdString(look.before), QString::fromStdString(look.match), QString::fromStdString(look.after)};
}

QString CellLook::describe() const
{
    if (phrase().isEmpty())
        return QStringLiteral("no text");
    if (!highlighted())
        return QStringLiteral("'%1' with no red text").arg(phrase());
    return QStringLiteral("'%1' with '%2' in red bold italic").arg(phrase(), match);
}

int CellLook::plainNeed() const { return measure::plainNeed(phrase()); }

// Without a highlight there is nothing to measure, and the need is 0.
int CellLook::highlightNeed() const { return highlighted() ? measure::highlightNeed(before, match, after) : 0; }

// Compares the three parts, not the joined phrase: the same words with the highlight elsewhere are
// a different look.
bool sameLook(const CellLook &a, const CellLook &b)
{
    return a.before == b.before && a.match == b.match && a.after == b.after;
}

QString cellName(int c, int r) { return QStringLiteral("cell (column %1, row %2)").arg(c).arg(r); }

// Walks one pixel line across the grid. On a complaint, read holds only the columns found before
// it, so readCells must not be called with it.
QString readColumns(const QImage &shot, const QRect &viewport, GridRead &read, int probeRow)
{
    read.left.clear();
    read.width.clear();
    // Two pixels into the row: inside the cell, yet above the text, which renderCell starts at 4,
    // so no glyph is taken for a line.
    const int y = viewport.top() + probeRow * (rowHeight + gridLine) + 2;
    int left = 0;
    for (int c = 0; c < columns; ++c) {
        if (!nearSilver(shot.pixel(viewport.left() + left, y)))
            return QStringLiteral("no grid line at the left edge of column %1").arg(c);
        int x = left + 1;
        while (x < viewport.width() && !nearSilver(shot.pixel(viewport.left() + x, y)))
            ++x;
        // The cell's right edge and the grid line beside it are both silver; a lone silver pixel
        // is not accepted as a column's end.
        if (x + 1 >= viewport.width() || !nearSilver(shot.pixel(viewport.left() + x + 1, y)))
            return QStringLiteral("no grid line at the right edge of column %1").arg(c);
        // The width includes both edges. With left at 0 and the next silver pixel at x = 99, the
        // column is 100 wide, pixel 100 is the grid line and the next column starts at 101.
        read.left << left;
        read.width << x + 1 - left;
        left = x + 2;
    }
    return {};
}

// Needs the left edges and widths from a successful readColumns. Cells are appended column by
// column, so column c, row r ends up at index c * rows + r. The first wrong cell ends the reading
// and leaves the list short.
QString readCells(const QImage &shot, const QRect &viewport, const QList<CellLook> &looks,
    const QList<CellLook> &others, GridRead &read)
{
    read.cells.clear();
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            // One pixel in from the cell's corner, matching the border that renderCell cuts off
            // its picture.
            const QPoint interior = viewport.topLeft() + QPoint(read.left[c] + 1, r * (rowHeight + gridLine) + 1);
            // On a tie the earlier candidate wins; with no candidates, best stays INT_MAX and the
            // look is empty.
            auto nearest = [&](const QList<CellLook> &candidates, int &best) {
                CellLook found;
                best = INT_MAX;
                for (const CellLook &l : candidates) {
                    const int d = differingPixels(shot, interior, renderCell(l, read.width[c], rowHeight));
                    if (d < best) {
                        best = d;
                        found = l;
                    }
                }
                return found;
            };
            int best;
            const CellLook found = nearest(looks, best);
            // Zero here means no visible difference, within the tolerance of visiblyDifferent.
            if (best == 0) {
                read.cells << found;
                continue;
            }
            int otherBest;
            // The expected looks have failed by now; the rest only finds the most telling
            // complaint. Added candidates are an empty cell and each phrase without its highlight,
            // so a missing highlight is named as such.
            QList<CellLook> plain {CellLook()};
            for (const CellLook &l : looks)
                plain << CellLook::parse(l.phrase());
            const CellLook other = nearest(others + looks + plain, otherBest);
            if (otherBest > 0)
                return QStringLiteral("%1 shows none of the phrases as they should look (nearest: %2, %3 pixels off)")
                    .arg(cellName(c, r), found.describe())
                    .arg(best);
            // A known phrase in the wrong style is reported with the style it should have; a
            // phrase from outside looks is reported as not belonging there.
            for (const CellLook &l : looks)
                if (l.phrase() == other.phrase())
                    return QStringLiteral("%1 shows %2; it should show %3")
                        .arg(cellName(c, r), other.describe(), l.describe());
            return QStringLiteral("%1 shows %2, which it should not show at all").arg(cellName(c, r), other.describe());
        }
    }
    return {};
}

QImage renderCell(const CellLook &look, int cellWidth, int cellHeight)
{
    // Drawn on the whole cell, then cut to its interior.
    QImage cell(cellWidth, cellHeight, QImage::Format_RGB32);
    cell.fill(Qt::white);
    QPainter p(&cell);
    int x = 4;
    const int y = 4;
    auto piece = [&](const QFont &f, const QColor &colour, const QString &s) {
        if (s.isEmpty())
            return;
        // Each piece is drawn opaque: its character cells are cleared first,
        // which cuts off what the italic piece before it leaned into them.
        p.fillRect(QRect(x, y, advance(f, s), QFontMetrics(f).height()), Qt::white);
        p.setFont(f);
        p.setPen(colour);
        // drawText takes the baseline, so the ascent is added to keep the top of each piece at y,
        // whichever font it uses.
        p.drawText(QPoint(x, y + QFontMetrics(f).ascent()), s);
        x += advance(f, s);
    };
    piece(gridFont(), Qt::black, look.before);
    piece(highlightFont(), Qt::red, look.match);
    piece(gridFont(), Qt::black, look.after);
    p.end();
    // A cell of 100 x 20 gives a picture of 98 x 18: the border is left out of the comparison.
    return cell.copy(1, 1, cellWidth - 2, cellHeight - 2);
}

// Pixels of ref that fall outside the shot count as different, so a reference hanging off the
// screen cannot match fully. A null ref compares nothing and gives 0.
int differingPixels(const QImage &shot, QPoint at, const QImage &ref)
{
    int n = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const QPoint s = at + QPoint(x, y);
            if (!shot.rect().contains(s) || visiblyDifferent(shot.pixel(s), ref.pixel(x, y)))
                ++n;
        }
    return n;
}

// The best count over all shifts up to radius in both directions: radius 1 tries 9 positions,
// radius 0 is plain differingPixels.
int differingPixelsNear(const QImage &shot, QPoint at, const QImage &ref, int radius)
{
    int best = INT_MAX;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            best = std::min(best, differingPixels(shot, at + QPoint(dx, dy), ref));
    return best;
}

// Like differingPixelsNear, but compares only dark against light, so text in another dark colour
// or with softer edges still matches if its shape does.
int differingInkNear(const QImage &shot, QPoint at, const QImage &ref, int radius)
{
    int best = INT_MAX;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            int n = 0;
            for (int y = 0; y < ref.height(); ++y)
                for (int x = 0; x < ref.width(); ++x) {
                    const QPoint s = at + QPoint(dx + x, dy + y);
                    n += !shot.rect().contains(s) || isInk(shot.pixel(s)) != isInk(ref.pixel(x, y));
                }
            best = std::min(best, n);
        }
    return best;
}

// Expects black text on white, tries it at each position in area, and allows 2 differing pixels.
// The area must lie within the shot, as the ink scan reads its pixels unchecked. On failure why,
// if given, gets the reason; on success it is left alone.
bool showsText(const QImage &shot, const QRect &area, const QString &text, const QFont &font, QString *why)
{
    const QFontMetrics fm(font);
    QImage ref(fm.horizontalAdvance(text) + 2, fm.height(), QImage::Format_RGB32);
    ref.fill(Qt::white);
    {
        QPainter p(&ref);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(1, fm.ascent()), text);
    }
    // Where the text would stand best.
    int best = ref.width() * ref.height() + 1;
    QPoint at;
    for (int y = area.top(); y + ref.height() - 1 <= area.bottom(); ++y)
        for (int x = area.left(); x + ref.width() - 1 <= area.right(); ++x) {
            const int d = differingPixels(shot, QPoint(x, y), ref);
            if (d < best) {
                best = d;
                at = QPoint(x, y);
            }
        }
    // Other ink in the box: more text. A caret is one column.
    QList<int> inkColumns;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!QRect(at, ref.size()).contains(x, y) && isInk(shot.pixel(x, y)) && !inkColumns.contains(x))
                inkColumns << x;
    if (best <= 2 && inkColumns.size() <= 1)
        return true;
    if (why) {
        if (best > 2)
            *why = QStringLiteral("the text '%1' is not in the box (%2 pixels differ where it fits best)")
                       .arg(text)
                       .arg(best);
        else
            *why = QStringLiteral("the box shows '%1' and more text beside it").arg(text);
    }
    return false;
}

// Shows a real box, so that Qt's own layout and style set the positions. Rectangles are relative
// to the box, and buttons come in the order asked for, not that on screen. Labels must be
// distinct, since each is matched by text against all buttons. If the box is never exposed, the
// result is empty.
BoxLook referenceBox(QMessageBox::Icon icon, const QString &text, const QStringList &buttons)
{
    QMessageBox box(icon, QStringLiteral("reference"), text, QMessageBox::NoButton);
    for (const QString &b : buttons)
        box.addButton(b, QMessageBox::ActionRole);
    box.show();
    if (!QTest::qWaitForWindowExposed(&box))
        return {};
    BoxLook look;
    const QImage whole = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The object name Qt itself gives the label with the message text.
    if (const QLabel *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        look.labelRect = QRect(label->mapTo(&box, QPoint(0, 0)), label->size());
        look.label = whole.copy(look.labelRect);
    }
    for (const QString &b : buttons)
        for (const QPushButton *button : box.findChildren<QPushButton *>())
            if (button->text() == b) {
                look.buttons << QRect(button->mapTo(&box, QPoint(0, 0)), button->size());
                look.buttonImages << whole.copy(look.buttons.last());
            }
    box.hide();
    return look;
}

// Saves below the current folder and returns the full path for the failure message. Names that
// differ only in replaced characters, such as "a b" and "a/b", share the file a-b.png, and the
// later picture overwrites the earlier.
QString keepScreenshot(const QImage &shot, const QString &name)
{
    QDir here = QDir::current();
    here.mkpath(QStringLiteral("e2e-failures"));
    QString safe = name;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("-"));
    const QString file = here.absoluteFilePath(QStringLiteral("e2e-failures/") + safe + QStringLiteral(".png"));
    return shot.save(file) ? file : QStringLiteral("(not saved)");
}

} // namespace e2e
