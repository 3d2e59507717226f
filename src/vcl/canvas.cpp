#include "vcl/canvas.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QGlyphRun>
#include <QTextLayout>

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

void TTextPieces::Add(std::string_view text, const TFont &font)
{
    if (!text.empty())
        pieces.push_back({std::string(text), font});
    width = -1;
}

namespace {

bool printableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return plainGlyph(uchar(c)); });
}

// The font a piece is laid out in. Printable ASCII needs no shaping, and is
// not shaped: its glyphs stand at their own advances as they always have, and
// its width is a plain sum. Everything else is shaped, as a line edit shapes
// it: Arabic joined, marks on their letters, emoji sequences one glyph.
QFont pieceFont(const TFont &font, std::string_view text)
{
    QFont f = font.Font();
    f.setStyleStrategy(printableAscii(text) ? QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping)
                                            : QFont::StyleStrategy(f.styleStrategy() & ~QFont::PreferNoShaping));
    return f;
}

int advanceOf(const QFont &font, std::string_view text)
{
    if (text.empty())
        return 0;
    if (const int width = summedAdvances(font, text))
        return width;
    if (text.size() < longText)
        return QFontMetrics(font).horizontalAdvance(toQt(text));
    // A long shaped text costs the shaper up to a tenth of a second (2,000
    // flags through the emoji font): the few last measured are kept, as a
    // refill and the next paint measure the same phrases again.
    static std::map<std::pair<QString, std::string>, int> measured;
    std::pair<QString, std::string> key{font.key(), std::string(text)};
    if (const auto found = measured.find(key); found != measured.end())
        return found->second;
    if (measured.size() >= 32)
        measured.clear();
    const int width = QFontMetrics(font).horizontalAdvance(toQt(text));
    measured.emplace(std::move(key), width);
    return width;
}

// Whether the bidirectional algorithm may put any character of the text
// anywhere but in its logical place: the text holds a right-to-left letter,
// an Arabic digit or a right-to-left control.
bool mayReorder(std::string_view text)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; }))
        return false;
    const QString s = toQt(text);
    for (const char32_t c : s.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirR: case QChar::DirAL: case QChar::DirAN:
        case QChar::DirRLE: case QChar::DirRLO: case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

bool mayReorder(const std::vector<std::string_view> &texts)
{
    return std::any_of(texts.begin(), texts.end(), [](std::string_view t) { return mayReorder(t); });
}

// Whether the text reads right to left throughout: it holds right-to-left
// letters and no left-to-right one, nor any explicit embedding. Its line then
// shows its logical end at the left, and any part of it that starts after a
// space shows there as it does in the whole line.
bool rightToLeftThroughout(const std::vector<std::string_view> &texts)
{
    bool rightToLeft = false;
    for (const std::string_view text : texts) {
        for (const char32_t c : toQt(text).toUcs4()) {
            switch (QChar::direction(c)) {
            case QChar::DirR: case QChar::DirAL:
                rightToLeft = true;
                break;
            case QChar::DirL: case QChar::DirLRE: case QChar::DirLRO: case QChar::DirRLE: case QChar::DirRLO:
            case QChar::DirPDF: case QChar::DirLRI: case QChar::DirRLI: case QChar::DirFSI: case QChar::DirPDI:
                return false;
            default:
                break;
            }
        }
    }
    return rightToLeft;
}

// Where the part of a right-to-left text begins that covers room pixels and
// a margin of two line heights from its left end (its logical end): at a
// space, so that no word, number or cluster is cut; 0 for all of it.
size_t visibleTailStart(const QFont &font, std::string_view text, qreal room)
{
    if (text.size() < longText)
        return 0;
    const QFontMetricsF fm(font);
    const qreal enough = room + 2 * fm.height();
    const auto toSpace = [text](size_t n) {
        while (n > 0 && text[n] != ' ')
            --n;
        return n;
    };
    // Single advances first, as for the start of a left-to-right text.
    size_t n = text.size();
    qreal sum = 0;
    while (n > 0 && sum < enough * 1.25) {
        size_t start = n - 1;
        while (start > 0 && quorvel::isUtf8Continuation(text[start]))
            --start;
        sum += fm.horizontalAdvance(toQt(text.substr(start, n - start)));
        n = start;
    }
    n = toSpace(n);
    // Joined letters may lay it out narrower: make sure it reaches.
    while (n > 0 && fm.horizontalAdvance(toQt(text.substr(n))) < enough)
        n = toSpace(n / 2);
    return n;
}

// The pieces in one layout on one unbounded line, left-aligned whatever the
// direction, trailing spaces included, the paragraph's direction taken from
// its first strong character: as the cell editor lays out the same text.
struct Layout {
    QTextLayout layout;
    std::vector<int> starts; // each piece's first UTF-16 position
    QTextLine line() const { return layout.lineAt(0); }
};

void layOut(Layout &l, const std::vector<std::string_view> &texts, const std::vector<QFont> &fonts,
            const std::vector<QColor> &inks)
{
    QString all;
    QList<QTextLayout::FormatRange> formats;
    for (size_t i = 0; i < texts.size(); ++i) {
        const QString s = toQt(texts[i]);
        QTextLayout::FormatRange range;
        range.start = int(all.size());
        range.length = int(s.size());
        range.format.setFont(fonts[i], QTextCharFormat::FontPropertiesAll);
        range.format.setForeground(inks[i]);
        formats.append(range);
        l.starts.push_back(range.start);
        all += s;
    }
    l.layout.setText(all);
    l.layout.setFont(fonts.front());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    l.layout.setTextOption(option);
    l.layout.setFormats(formats);
    l.layout.beginLayout();
    l.layout.createLine();
    l.layout.endLayout();
}

} // namespace

void TCanvas::TextOut(int x, int y, std::string_view text) { TextOut(x, y, TTextPieces(text, font)); }

void TCanvas::TextOut(int x, int y, const TTextPieces &text)
{
    if (!painter || text.pieces.empty())
        return;
    const qreal right = visibleRight(*painter);
    if (right <= x)
        return;   // all of it past the surface
    std::vector<std::string_view> texts;
    std::vector<QFont> fonts;
    std::vector<QColor> inks;
    for (const TTextPieces::Piece &piece : text.pieces) {
        texts.push_back(piece.text);
        fonts.push_back(pieceFont(piece.font, piece.text));
        // Text on a window's background is Qt's Text role, not WindowText
        // (text on a button face). A colour chosen for a light background
        // (the highlight's red) is lightened just enough where the theme's
        // is dark.
        const QColor ink = piece.font.Color().isValid() ? piece.font.Color() : QGuiApplication::palette().color(QPalette::Text);
        inks.push_back(ReadableOn(ink, brush.Color, textContrast));
    }
    // Opaque: the character cells' box (advance width by ascent + descent)
    // is cleared in the brush colour before the glyphs go on top; for a cut
    // text, as far as anything shows. By hand, not by the painter's opaque
    // background mode: that box takes the font's fractional ascent and
    // advances, so at a scale factor other than 1 its edges blend into
    // what lies beside the text.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const int baseline = y + QFontMetrics(fonts.front()).ascent();
    if (mayReorder(texts)) {
        // Reordered: the line as the layout places it (the part that shows
        // may come from anywhere in the text); of a text right to left
        // throughout, only its end, which is what shows at the left.
        std::string all;
        for (const std::string_view t : texts)
            all += t;
        const size_t tail = rightToLeftThroughout(texts) ? visibleTailStart(fonts.front(), all, right - x) : 0;
        std::vector<std::string_view> kept;
        std::vector<QFont> keptFonts;
        std::vector<QColor> keptInks;
        for (size_t i = 0, end = 0; i < texts.size(); ++i) {
            const size_t begin = end;
            end += texts[i].size();
            if (end <= tail)
                continue;
            kept.push_back(texts[i].substr(tail > begin ? tail - begin : 0));
            keptFonts.push_back(fonts[i]);
            keptInks.push_back(inks[i]);
        }
        Layout l;
        layOut(l, kept, keptFonts, keptInks);
        const QTextLine line = l.line();
        int boxWidth = int(std::ceil(right - x));
        if (tail == 0) {
            text.width = qRound(line.naturalTextWidth()); // TextWidth need not lay it out again
            boxWidth = text.width;
        }
        painter->fillRect(QRect(x, y, boxWidth, qCeil(line.height())), brush.Color);
        const QPointF offset(x, baseline - line.ascent());
        for (size_t i = 0; i < kept.size(); ++i) {
            const int from = l.starts[i];
            const int to = i + 1 < kept.size() ? l.starts[i + 1] : int(l.layout.text().size());
            painter->setPen(keptInks[i]);
            for (const QGlyphRun &run : l.layout.glyphRuns(from, to - from))
                painter->drawGlyphRun(offset, run);
        }
        painter->restore();
        return;
    }
    // In logical order: each piece starts on the whole pixel where the one
    // before it ended, as text has always been written here, over a box of
    // its own; only as much of the text as can show is laid out, and
    // nothing past it is measured.
    std::vector<std::string_view> shown;
    qreal reach = x;
    for (size_t i = 0; i < texts.size(); ++i) {
        shown.push_back(visiblePart(fonts[i], texts[i], right - reach));
        if (shown.back().size() < texts[i].size())
            break; // the rest lies past what shows
        reach += advanceOf(fonts[i], texts[i]);
    }
    Layout l;
    layOut(l, shown, fonts, inks);
    const QTextLine line = l.line();
    int start = x;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int from = l.starts[i];
        const int to = i + 1 < shown.size() ? l.starts[i + 1] : int(l.layout.text().size());
        const bool whole = shown[i].size() == texts[i].size();
        const int width = whole ? qRound(line.cursorToX(to) - line.cursorToX(from)) : int(std::ceil(right - start));
        const QFontMetrics fm(fonts[i]);
        painter->fillRect(QRect(start, y, width, fm.height()), brush.Color);
        const QPointF offset(start - line.cursorToX(from), y + fm.ascent() - line.ascent());
        painter->setPen(inks[i]);
        for (const QGlyphRun &run : l.layout.glyphRuns(from, to - from))
            painter->drawGlyphRun(offset, run);
        start += width;
    }
    painter->restore();
}

int TCanvas::TextWidth(std::string_view text) const { return TextWidth(TTextPieces(text, font)); }

int TCanvas::TextWidth(const TTextPieces &text) const
{
    if (text.width >= 0)
        return text.width;
    std::vector<std::string_view> texts;
    std::vector<QFont> fonts;
    for (const TTextPieces::Piece &piece : text.pieces) {
        texts.push_back(piece.text);
        fonts.push_back(pieceFont(piece.font, piece.text));
    }
    int width = 0;
    if (texts.empty()) {
    } else if (mayReorder(texts)) {
        Layout l;
        layOut(l, texts, fonts, std::vector<QColor>(texts.size()));
        width = qRound(l.line().naturalTextWidth());
    } else {
        // Shaped piece by piece in the layout as well (its items end where a
        // piece does), so the pieces' advances add up to the line's.
        for (size_t i = 0; i < texts.size(); ++i)
            width += advanceOf(fonts[i], texts[i]);
    }
    text.width = width;
    return width;
}

void TCanvas::BeginPaint(QPainter *p) { painter = p; }

void TCanvas::EndPaint() { painter = nullptr; }

} // namespace vcl
