// Lengths and fonts as the window's layout states them, worked out here from
// the layout's own numbers and not taken from the program, so that a test
// and the program cannot share a mistake. The layout is stated for 120 pixels
// per inch; Qt's logical pixels are 96 per inch.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

namespace measure {

// A layout length in logical pixels, rounded to the nearest.
inline constexpr int px(int layoutPixels) { return (8 * layoutPixels + 5) / 10; }
inline QRect layoutRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// Arial at a character (em) height in layout pixels. Glyphs stand at their
// own advances, with no kerning, as the window writes text; shaped, as a
// line edit shapes it (Arial has no ligatures of ASCII letters).
inline QFont layoutFont(int layoutHeight)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(px(layoutHeight));
    f.setStyleHint(QFont::SansSerif);
    f.setKerning(false);
    return f;
}

// The grid's 15-pixel font (12 logical pixels), and the highlight's bold
// italic of it.
inline QFont gridFont() { return layoutFont(15); }
inline QFont highlightFont()
{
    QFont f = gridFont();
    f.setBold(true);
    f.setItalic(true);
    return f;
}

inline int width(const QFont &font, const QString &text) { return QFontMetrics(font).horizontalAdvance(text); }

// The width a grid column needs for a cell's text: plain, the text + 4;
// highlighted, its three pieces + 12 (4 before the text, 8 after it).
inline int plainNeed(const QString &phrase) { return width(gridFont(), phrase) + 4; }
inline int highlightNeed(const QString &before, const QString &match, const QString &after)
{
    return width(gridFont(), before) + width(highlightFont(), match) + width(gridFont(), after) + 12;
}

} // namespace measure
