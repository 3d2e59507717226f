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
    // No kerning: Latin text stands at the glyphs' own advances, as it always
    // has here, and a width is a plain sum of advances. Shaping stays on (a
    // line edit's default): without it Qt joins no Arabic letters, puts no
    // mark on its letter and leaves emoji sequences, flags and skin tones in
    // pieces, in every box the font is given to.
    f.setKerning(false);
    return f;
}

} // namespace vcl
