#include "vcl/canvas.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "core/utf8.h"
#include "vcl/qtext.h"
#include "vcl/colors.h"
#include "vcl/devicepixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace vcl {

TFont::TFont() : face(QGuiApplication::font()), color(clWindowText) {}

void TFont::Assign(const TFont &other)
{
    face = other.face;
    color = other.color;
    style = other.style;
}

QFont TFont::Font() const
{
    QFont f = face;
    f.setBold(style.testFlag(TFontStyle::Bold));
    f.setItalic(style.testFlag(TFontStyle::Italic));
    f.setUnderline(style.testFlag(TFontStyle::Underline));
    f.setStrikeOut(style.testFlag(TFontStyle::StrikeOut));
    return f;
}

void TFont::SetFont(const QFont &f) { face = f; }

TCanvas::TCanvas() : pen{clBlack}, brush{clWhite} {}

void TCanvas::Rectangle(const TRect &r)
{
    if (!painter || r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    // On whole device pixels, as the grid draws its lines: at any scale the
    // outline is as wide as they are and meets them without a gap.
    const DevicePixels device(*painter);
    const QRect area = device.Area(toQRect(r));
    const int dx = device.x.width, dy = device.y.width;
    DevicePixels::Fill(*painter, area, pen.Color);
    // What the outline leaves inside; nothing when it is all outline.
    DevicePixels::Fill(*painter, area.adjusted(dx, dy, -dx, -dy), brush.Color);
}

namespace {

// The first x past what the painter can show: its surface, or its clip.
qreal visibleRight(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    QRectF surface = painter.transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    if (painter.hasClipping())
        surface &= painter.clipBoundingRect();
    return surface.right();
}

// The part of text that reaches past room pixels and a margin of two line
// heights (wider than any glyph), so that cutting it changes nothing that
// shows: a long phrase is laid out only as far as it can be seen.
std::string_view visiblePart(const QFont &font, std::string_view text, qreal room)
{
    const QFontMetricsF fm(font);
    const qreal enough = room + 2 * fm.height();
    // Single advances first: cheap, and close to the laid-out width. The
    // cut always falls between two characters.
    size_t n = 0;
    qreal sum = 0;
    while (n < text.size() && sum < enough * 1.25) {
        const auto byte = static_cast<unsigned char>(text[n]);
        const size_t next = byte < 0x80 ? n + 1 : quorvel::utf8BoundaryAfter(text, n + 1);
        sum += byte < 0x80 ? fm.horizontalAdvance(QChar(byte)) : fm.horizontalAdvance(toQt(text.substr(n, next - n)));
        n = next;
    }
    // Kerning may lay the text out narrower: make sure it reaches.
    while (n < text.size() && fm.horizontalAdvance(toQt(text.substr(0, n))) < enough)
        n = quorvel::utf8BoundaryAfter(text, std::min(text.size(), n * 2));
    return text.substr(0, n);
}

// A text of this many bytes or more is measured by adding up advances.
constexpr size_t longText = 256;

// Whether the byte is drawn as one glyph at its own advance: a printable
// ASCII character. Control characters, and everything beyond ASCII (which
// may combine, shape or fall back to another font), go through the layout.
bool plainGlyph(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The width of text in a font that neither kerns nor shapes is the sum of its
// glyphs' advances, which is what the layout adds up too (to the same
// rounding); for a long text that is a table look-up per byte instead of a
// run through the text layout, 1 ms instead of 45 for a megabyte. 0 when the
// text or the font does not allow it.
int summedAdvances(const QFont &font, std::string_view text)
{
    if (text.size() < longText || font.kerning() || !(font.styleStrategy() & QFont::PreferNoShaping))
        return 0;
    static std::map<QString, std::array<qreal, 128>> tables;
    auto found = tables.find(font.key());
    if (found == tables.end()) {
        const QFontMetricsF fm(font);
        std::array<qreal, 128> advances{};
        for (int c = 0; c < 128; ++c)
            advances[size_t(c)] = plainGlyph(uchar(c)) ? fm.horizontalAdvance(QChar(c)) : 0;
        found = tables.emplace(font.key(), advances).first;
    }
    qreal sum = 0;
    for (const char c : text) {
        if (!plainGlyph(uchar(c)))
            return 0;
        sum += found->second[uchar(c)];
    }
    return qRound(sum);
}

} // namespace

void TCanvas::TextOut(int x, int y, std::string_view text)
{
    if (!painter || text.empty())
        return;
    const QFont f = font.Font();
    const QFontMetrics fm(f);
    const qreal room = visibleRight(*painter) - x;
    if (room <= 0)
        return;   // all of it past the surface
    const std::string_view shown = visiblePart(f, text, room);
    const QString s = toQt(shown);
    // Opaque: the character cells' box (advance width by ascent + descent)
    // is cleared in the brush colour before the glyphs go on top; for a cut
    // text, as far as anything shows. By hand, not by the painter's opaque
    // background mode: that box takes the font's fractional ascent and
    // advances, so at a scale factor other than 1 its edges blend into
    // what lies beside the text.
    const int boxWidth = shown.size() == text.size() ? fm.horizontalAdvance(s) : int(std::ceil(room));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(QRect(x, y, boxWidth, fm.height()), brush.Color);
    painter->setFont(f);
    // Text on a window's background is Qt's Text role, not WindowText (text
    // on a button face). A colour chosen for a light background (the
    // highlight's red) is lightened just enough where the theme's is dark.
    const QColor ink = font.Color().isValid() ? font.Color() : QGuiApplication::palette().color(QPalette::Text);
    painter->setPen(ReadableOn(ink, brush.Color, textContrast));
    painter->drawText(QPoint(x, y + fm.ascent()), s);
    painter->restore();
}

int TCanvas::TextWidth(std::string_view text) const
{
    if (text.empty())
        return 0;
    const QFont f = font.Font();
    if (const int width = summedAdvances(f, text))
        return width;
    return QFontMetrics(f).horizontalAdvance(toQt(text));
}

void TCanvas::BeginPaint(QPainter *p) { painter = p; }

void TCanvas::EndPaint() { painter = nullptr; }

} // namespace vcl
