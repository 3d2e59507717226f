// How the phrase box shows a row that holds right-to-left text: drawn by
// the box in one layout of the whole row, which the editor's own measuring
// gets wrong (see TMemo::Editor::RowLayout in vcl/memoeditor.h).
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTextLayout>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "vcl/memoeditor.h"
#include "vcl/qtext.h"

namespace vcl {

namespace {

// A byte that may begin a right-to-left character: Hebrew, Arabic, Syriac,
// Thaana, N'Ko (U+0590..U+07FF), and the leads of the three- and four-byte
// ranges holding the rest and the direction marks. Rows of other bytes
// (ASCII, Latin, Cyrillic, Greek) are never looked at further.
bool mayBeginRightToLeft(unsigned char c) { return (c >= 0xD6 && c <= 0xDF) || c == 0xE0 || c == 0xE2 || c == 0xEF || c == 0xF0; }

bool holdsRightToLeft(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

QColor colour(long bgr) { return QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff)); }

} // namespace

// One row of the editor's display, [start, end) of its bytes, laid out as a
// paragraph of its own when it holds right-to-left text.
class TMemo::Editor::RowLayout {
public:
    RowLayout(const Editor *editor, long start, long end) : start(start)
    {
        std::string bytes(size_t(end - start), '\0');
        if (end > start)
            editor->SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
        if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return mayBeginRightToLeft(static_cast<unsigned char>(c)); }))
            return;
        const QString text = toQt(bytes, &unitAt);
        if (!holdsRightToLeft(text))
            return;
        layout.setText(text);
        layout.setFont(editor->font());
        layout.setCacheEnabled(true);
        layout.beginLayout();
        line = layout.createLine();
        layout.endLayout();   // one line, as long as the text
    }

    bool valid() const { return line.isValid(); }
    QTextLayout layout;
    QTextLine line;
    long start;
    std::vector<size_t> unitAt;

    // The UTF-16 unit of a position of the editor in the row, and back.
    int unitOf(long pos) const
    {
        const auto it = std::lower_bound(unitAt.begin(), unitAt.end(), size_t(pos - start));
        return int(it - unitAt.begin());
    }
    long positionOf(int unit) const { return start + long(unitAt[size_t(std::clamp<qsizetype>(unit, 0, qsizetype(unitAt.size()) - 1))]); }
};

namespace {

// The rows a line of the editor's text is shown in: one unless it wraps.
std::vector<std::pair<long, long>> rowsOf(const QsciScintillaBase *editor, long line)
{
    using Sci = QsciScintillaBase;
    const long start = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const long rows = editor->SendScintilla(Sci::SCI_WRAPCOUNT, static_cast<unsigned long>(line));
    std::vector<std::pair<long, long>> out;
    const auto y = [&](long p) { return editor->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, p); };
    const long top = y(start);
    const long height = editor->SendScintilla(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line));
    const auto after = [&](long p) { return editor->SendScintilla(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(p)); };
    const auto before = [&](long p) { return editor->SendScintilla(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(p)); };
    long from = start;
    for (long row = 1; row < rows; ++row) {
        // The first character shown lower than the row above: in [lo, hi].
        const long below = top + row * height;
        long lo = after(from), hi = end;
        while (lo < hi) {
            const long at = before(after(lo + (hi - lo) / 2));   // a character's start, in [lo, hi)
            if (y(at) >= below)
                hi = at;
            else
                lo = after(at);
        }
        out.emplace_back(from, lo);
        from = lo;
    }
    out.emplace_back(from, end);
    return out;
}

} // namespace

void TMemo::Editor::paintEvent(QPaintEvent *e)
{
    QsciScintilla::paintEvent(e);
    drawRightToLeftRows(e->rect());
}

void TMemo::Editor::drawRightToLeftRows(const QRect &dirty)
{
    QWidget *area = viewport();
    const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long shown = SendScintilla(SCI_LINESONSCREEN) + 1;
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    const int left = int(SendScintilla(SCI_GETMARGINLEFT));
    const QRect text(left, 0, area->width() - left - int(SendScintilla(SCI_GETMARGINRIGHT)), area->height());
    const QColor paper = colour(SendScintilla(SCI_STYLEGETBACK, STYLE_DEFAULT));
    const QColor ink = colour(SendScintilla(SCI_STYLEGETFORE, STYLE_DEFAULT));
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long selStart = SendScintilla(SCI_GETSELECTIONSTART), selEnd = SendScintilla(SCI_GETSELECTIONEND);
    // Scintilla's baseline: the font's ascent in whole pixels below the row's top.
    const int ascent = int(QFontMetricsF(font(), area).ascent());
    QPainter painter;
    long last = -1;
    for (long v = first; v < first + shown; ++v) {
        const long line = SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(v));
        if (line == last || line >= lines)
            continue;
        last = line;
        for (const auto &[from, to] : rowsOf(this, line)) {
            const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, from));
            const int height = int(SendScintilla(SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
            const QRect row = QRect(text.left(), y, text.width(), height) & dirty;
            if (row.isEmpty())
                continue;
            const RowLayout layout(this, from, to);
            if (!layout.valid())
                continue;
            if (!painter.isActive())
                painter.begin(area);
            painter.setClipRect(row);
            // The editor's caret stays as it drew it (blinking): it stands
            // where the layout puts it, both measuring the row alike.
            QRegion erase(row);
            if (caret >= from && caret <= to) {
                const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, caret));
                erase -= QRect(x, y, int(SendScintilla(SCI_GETCARETWIDTH)), height);
            }
            for (const QRect &r : erase)
                painter.fillRect(r, paper);
            QList<QTextLayout::FormatRange> selection;
            if (selEnd > from && selStart < to && selStart != selEnd) {
                QTextCharFormat selected;
                selected.setBackground(palette().color(QPalette::Highlight));
                selected.setForeground(palette().color(QPalette::HighlightedText));
                const int a = layout.unitOf(std::max(selStart, from)), b = layout.unitOf(std::min(selEnd, to));
                selection.append({a, b - a, selected});
            }
            painter.setPen(ink);
            const int x0 = int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, from));
            layout.layout.draw(&painter, QPointF(x0, y + ascent - layout.line.ascent()), selection);
            // The editor widens its scrolling range to the rows it has laid
            // out, which it thinks take no room.
            const long wide = long(x0 + layout.line.naturalTextWidth()) + SendScintilla(SCI_GETXOFFSET) - left + 1;
            if (wide > SendScintilla(SCI_GETSCROLLWIDTH))
                SendScintilla(SCI_SETSCROLLWIDTH, static_cast<unsigned long>(wide));
        }
    }
}

long TMemo::Editor::rightToLeftPositionAt(const QPoint &point) const
{
    const long near = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(std::max(0, point.x())), long(std::max(0, point.y())));
    const long line = memo->lineAt(near);
    const long y = SendScintilla(SCI_POINTYFROMPOSITION, 0UL, near);
    for (const auto &[from, to] : rowsOf(this, line)) {
        if (SendScintilla(SCI_POINTYFROMPOSITION, 0UL, from) != y)
            continue;
        const RowLayout layout(this, from, to);
        if (!layout.valid())
            return -1;
        const int x0 = int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, from));
        return layout.positionOf(layout.line.xToCursor(point.x() - x0));
    }
    return -1;
}

void TMemo::Editor::mousePressEvent(QMouseEvent *e)
{
    QsciScintilla::mousePressEvent(e);
    dragAnchor = -1;
    if (e->button() != Qt::LeftButton)
        return;
    const long pos = rightToLeftPositionAt(e->position().toPoint());
    if (pos < 0)
        return;
    dragAnchor = e->modifiers() & Qt::ShiftModifier ? memo->send(SCI_GETANCHOR) : pos;
    memo->setSelection(dragAnchor, pos);
}

void TMemo::Editor::mouseMoveEvent(QMouseEvent *e)
{
    QsciScintilla::mouseMoveEvent(e);
    if (!(e->buttons() & Qt::LeftButton))
        dragAnchor = -1;
    if (dragAnchor < 0)
        return;
    if (const long pos = rightToLeftPositionAt(e->position().toPoint()); pos >= 0)
        memo->setSelection(dragAnchor, pos);
}

void TMemo::Editor::mouseReleaseEvent(QMouseEvent *e)
{
    // The editor puts the caret where it finds the release, once more.
    QsciScintilla::mouseReleaseEvent(e);
    if (dragAnchor < 0 || e->button() != Qt::LeftButton)
        return;
    if (const long pos = rightToLeftPositionAt(e->position().toPoint()); pos >= 0)
        memo->setSelection(dragAnchor, pos);
    dragAnchor = -1;
}

} // namespace vcl
