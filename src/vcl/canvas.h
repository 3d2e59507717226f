// The drawing surface handed to owner-draw handlers: a font, a pen and a
// brush, and the drawing calls the window uses. Coordinates are the
// owning control's drawing coordinates in logical pixels.
#pragma once

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QRect>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace vcl {

using TColor = QColor;
inline const TColor clRed{255, 0, 0}, clSilver{192, 192, 192}, clGray{128, 128, 128},
    clWhite{255, 255, 255}, clBlue{0, 0, 255}, clBlack{0, 0, 0};
// The theme's colour for text on a box's paper, looked up whenever it is
// drawn, so that it follows a change of theme.
inline const TColor clWindowText{};

enum class TFontStyle { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)

// Right and Bottom are exclusive.
struct TRect {
    int Left, Top, Right, Bottom;
};

inline QRect toQRect(const TRect &r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Name, height, style and colour. Text is UTF-8 and Qt's font fallback
// finds glyphs for every script, so there is no character set to keep.
class TFont {
public:
    TFont(); // the default font, in clWindowText

    TColor Color() const { return color; }
    void SetColor(TColor c) { color = c; }
    TFontStyles Style() const { return style; }
    void SetStyle(TFontStyles s) { style = s; }

    void Assign(const TFont &other);

    // The font with this style applied, ready for a painter or a widget.
    QFont Font() const;
    // Takes name and height (and the rest of the face description) from f;
    // style and colour stay as they are.
    void SetFont(const QFont &f);

private:
    QFont face;
    TColor color;
    TFontStyles style;
};

// A text written in pieces, each in a font (and colour) of its own, and laid
// out together as one phrase: the bidirectional order, shaping and font
// fallback see the whole text, so a right-to-left phrase reads in its own
// order with each piece where it belongs, and letters join across nothing
// that a piece boundary would cut.
class TTextPieces {
public:
    TTextPieces() = default;
    TTextPieces(std::string_view text, const TFont &font) { Add(text, font); }
    void Add(std::string_view text, const TFont &font);

private:
    friend class TCanvas;
    struct Piece {
        std::string text;
        TFont font;
    };
    std::vector<Piece> pieces;
    mutable int width = -1; // measured once
};

// Solid, 1 pixel wide.
struct TPen {
    TColor Color;
};
// Solid.
struct TBrush {
    TColor Color;
};

class TCanvas {
public:
    TCanvas();

    TFont *Font() { return &font; }
    TPen &Pen() { return pen; }
    TBrush &Brush() { return brush; }

    // The pen on the outermost pixels of r, the inside filled with the brush.
    // On whole device pixels: r's edges meet the 1-pixel lines just outside
    // it, at any scale factor, and the outline is as wide as those lines.
    void Rectangle(const TRect &r);
    // The top of the character cell (internal leading included) at y, over an
    // opaque box in the brush colour. Clipped only by the paint in progress.
    void TextOut(int x, int y, std::string_view text);
    // The pieces as one text, its left edge at x, the same way.
    void TextOut(int x, int y, const TTextPieces &text);
    // Width in the current font; 0 for an empty text. Works outside painting.
    int TextWidth(std::string_view text) const;
    // The width the pieces take, written as TextOut writes them.
    int TextWidth(const TTextPieces &text) const;

    // The owning control brackets its paint event with these; drawing calls
    // outside them draw nothing.
    void BeginPaint(QPainter *p);
    void EndPaint();

private:
    TFont font;
    TPen pen;
    TBrush brush;
    QPainter *painter = nullptr;
};

} // namespace vcl

Q_DECLARE_OPERATORS_FOR_FLAGS(vcl::TFontStyles)
