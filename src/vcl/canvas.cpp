#include "vcl/canvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "vcl/text.h"

namespace vcl {

TFont::TFont()
    : face(QGuiApplication::font()),
      // Text on a window's background: Qt's Text role, not WindowText (which
      // is text on a button-face background).
      color(QGuiApplication::palette().color(QPalette::Text))
{
}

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
    const QRect area(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
    if (area.width() <= 2 || area.height() <= 2) {
        // No inside left: the whole rectangle is outline.
        painter->fillRect(area, pen.Color);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(area, brush.Color);
    // A 1-pixel pen on a QRect covers its edges inclusively: width() - 1
    // keeps the outline on the rectangle's own outermost pixels.
    painter->setPen(QPen(pen.Color, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(area.adjusted(0, 0, -1, -1));
    painter->restore();
}

void TCanvas::TextOut(int x, int y, std::string_view text)
{
    if (!painter || text.empty())
        return;
    const QFont f = font.Font();
    const QFontMetrics fm(f);
    const QString s = toQt(text);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Opaque: the character cells' box (advance width by ascent + descent)
    // is cleared in the brush colour before the glyphs go on top.
    painter->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), brush.Color);
    painter->setFont(f);
    painter->setPen(font.Color());
    painter->drawText(QPoint(x, y + fm.ascent()), s);
    painter->restore();
}

int TCanvas::TextWidth(std::string_view text) const
{
    if (text.empty())
        return 0;
    return QFontMetrics(font.Font()).horizontalAdvance(toQt(text));
}

void TCanvas::BeginPaint(QPainter *p) { painter = p; }

void TCanvas::EndPaint() { painter = nullptr; }

} // namespace vcl
