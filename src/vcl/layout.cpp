#include "vcl/layout.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <cmath>

namespace vcl {

int px(int layoutPixels) { return int(std::lround(layoutPixels * layoutToLogical)); }

QRect px(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

namespace {

// A colour emoji face, where the system has one.
QString emojiFamily()
{
    static const QString family = [] {
        for (const QString &name : QFontDatabase::families())
            if (name.contains(QLatin1String("Color Emoji"), Qt::CaseInsensitive))
                return name;
        return QString();
    }();
    return family;
}

} // namespace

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
    // Qt 6.4 takes a character from the first face that has it, and a
    // symbols face with a bare thumbs-up but no skin tones splits the pair
    // into two glyphs. The emoji face named right after the text's own is
    // asked first, so an emoji sequence stays one glyph. (The text's face by
    // the name the system gave it: a family list takes no alias.)
    if (const QString emoji = emojiFamily(); !emoji.isEmpty())
        f.setFamilies({QFontInfo(f).family(), emoji});
    return f;
}

} // namespace vcl
