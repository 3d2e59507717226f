#include "vcl/layout.h"

#include <cmath>

namespace vcl {

int px(int layoutPixels) { return int(std::lround(layoutPixels * layoutToLogical)); }

QRect px(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

QFont layoutFont(int layoutHeight)
{
    QFont f(QStringLiteral("Arial"));
    // Qt's pixel size is the em height, the same measure the layout uses.
    f.setPixelSize(px(layoutHeight));
    f.setStyleHint(QFont::SansSerif);
    // Text goes out glyph by glyph at the font's own advances, with no kerning
    // and no ligatures: the widths the window measures are then plain sums of
    // advances, and measuring a long phrase costs a few microseconds instead
    // of a run through the shaper.
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

} // namespace vcl
