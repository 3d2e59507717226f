// What the user should see, drawn here independently of the program: grid
// cells with their highlight, text in a box, the text of a message box. The
// screenshots are compared against these renderings, so the tests can tell
// which phrase a cell shows and whether its red part is right.
#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QStringList>

#include "support/celllook.h"
#include "support/measure.h"

namespace e2e {

// Layout lengths are stated for 120 pixels per inch; the screen has 96.
using measure::layoutFont;
using measure::layoutRect;
using measure::px;

// A cell's look, written as the phrase with its red bold italic part in
// brackets: "Banana [blueberry] split" (read as support/celllook.h reads it).
struct CellLook {
    QString before, match, after;

    static CellLook parse(const QString &marked);
    static CellLook of(const Look &look);
    QString phrase() const { return before + match + after; }
    bool highlighted() const { return !match.isEmpty(); }
    // For failure messages: 'Banana blueberry split' with 'blueberry' in red.
    QString describe() const;
    // The column width this look needs: plain text + 4, and, highlighted,
    // its pieces + 12 (4 before the text, 8 after it).
    int plainNeed() const;
    int highlightNeed() const;
};

// The grid as the layout states it.
inline constexpr int columns = 2, rows = 5;
inline constexpr int rowHeight = px(30);
inline constexpr int gridLine = 1;

bool sameLook(const CellLook &a, const CellLook &b);
QString cellName(int c, int r);

// What the grid shows: where its columns are and which look each cell has.
struct GridRead {
    QList<int> left, width;
    QList<CellLook> cells; // column after column, row after row

    const CellLook &at(int c, int r) const { return cells[c * rows + r]; }
    QStringList phrases() const
    {
        QStringList p;
        for (const CellLook &l : cells)
            p << l.phrase();
        return p;
    }
};

// The columns from the grid lines of one row: each cell's outline in its
// outermost pixels, then the grid line. A row whose cell is being edited
// shows the editor instead, so the bottom row is used unless told otherwise.
// viewport is the grid's viewport on the screen; returns what is wrong.
QString readColumns(const QImage &shot, const QRect &viewport, GridRead &read, int probeRow = rows - 1);

// Reads every cell (readColumns first) against the looks it may have; names
// the nearest of the others when a cell shows none of them.
QString readCells(const QImage &shot, const QRect &viewport, const QList<CellLook> &looks,
    const QList<CellLook> &others, GridRead &read);

// The interior of a cell (without its outline) showing the look: text at 4, 4
// in the grid's font, black on white, the match in red bold italic.
QImage renderCell(const CellLook &look, int cellWidth, int cellHeight);

// Pixels of ref that differ visibly from the screenshot at the given place;
// Near: the fewest within radius pixels of it.
int differingPixels(const QImage &shot, QPoint at, const QImage &ref);
int differingPixelsNear(const QImage &shot, QPoint at, const QImage &ref, int radius);
// The same for ink only (dark pixels, text): blind to shading.
int differingInkNear(const QImage &shot, QPoint at, const QImage &ref, int radius);

// Whether area of the screenshot shows exactly this text in black on white
// in this font (and no other ink but a text caret); why says what it showed.
bool showsText(const QImage &shot, const QRect &area, const QString &text, const QFont &font, QString *why);

// A message box as Qt builds it with this icon, text and buttons (left to
// right), laid out on a screen of the test screen's size: the picture of
// its text label and where its label and buttons sit inside the box.
struct BoxLook {
    QImage label;
    QRect labelRect;
    QList<QRect> buttons;
    QList<QImage> buttonImages;
};
BoxLook referenceBox(QMessageBox::Icon icon, const QString &text, const QStringList &buttons);

// Saves a screenshot for a failure message; returns where.
QString keepScreenshot(const QImage &shot, const QString &name);

} // namespace e2e
