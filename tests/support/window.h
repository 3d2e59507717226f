// Driving the whole window offscreen and reading what its grid shows, for
// the window's tests.
#pragma once

#include <QImage>
#include <QString>
#include <QtTest>

#include <string>
#include <vector>

#include "U_Quorvel.h"

namespace window {

// The phrase list the window starts with, line by line.
inline const std::vector<std::string> defaultPhrases = {
    "Blue ice", "Ice cream", "Icecream", "Banana blueberry split", "Very ripe banana",
    "Whipped cream?", "Yes! ", "No icecream today", "Today I'm very blue.",
    "Yes! no!, yes!, no? no! ", "Blueberry icecream", "Best pie is blueberry",
    "blueberry is very blue "};

// The highlight's red, with room for the edges of anti-aliased glyphs.
inline bool isHighlightRed(QRgb p) { return qRed(p) >= 200 && qGreen(p) <= 90 && qBlue(p) <= 90; }

// Column after column, row after row; cells past the list are emptied.
inline void fillGrid(TForm1 &form, const std::vector<std::string> &cells)
{
    for (int i = 0; i < 10; ++i)
        form.Grid1->SetCell(i / 5, i % 5, i < int(cells.size()) ? cells[size_t(i)] : std::string());
}

// Types the word into the highlight box and clicks it, as a user applies it.
inline void applyWord(TForm1 &form, const std::string &word)
{
    form.FillWordEdt->SetText(word);
    QTest::mouseClick(form.FillWordEdt, Qt::LeftButton);
}

// The columns of the grid cell (c, r), in logical pixels from the cell's
// left edge, that show highlight red; empty when none does.
struct RedSpan {
    int left = -1, right = -1;   // inclusive
    bool empty() const { return left < 0; }
};

inline RedSpan redIn(TForm1 &form, int c, int r)
{
    const QImage shot = form.Grid1->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QRect cell = vcl::toQRect(form.Grid1->CellRect(c, r));
    const QRect area = QRect(cell.topLeft() * dpr, cell.size() * dpr).intersected(shot.rect());
    RedSpan span;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!isHighlightRed(shot.pixel(x, y)))
                continue;
            const int at = int((x - area.left()) / dpr);
            span.left = span.empty() ? at : std::min(span.left, at);
            span.right = std::max(span.right, at);
        }
    }
    return span;
}

// A cell's expected look, written as its phrase with the red bold italic
// part in brackets: "Banana [blueberry] split"; no brackets, no red.
struct Look {
    std::string before, match, after;

    static Look parse(const std::string &marked)
    {
        const size_t open = marked.find('['), close = marked.find(']');
        if (open == std::string::npos || close == std::string::npos)
            return {marked, {}, {}};
        return {marked.substr(0, open), marked.substr(open + 1, close - open - 1), marked.substr(close + 1)};
    }
    std::string phrase() const { return before + match + after; }
};

} // namespace window
