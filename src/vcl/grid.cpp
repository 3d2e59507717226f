#include "vcl/grid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <limits>

#include "vcl/exception.h"
#include "vcl/gridaccessible.h"
#include "vcl/text.h"

namespace vcl {

namespace {

// Offset of track i from the first shown track `start`; each track is followed
// by its 1-pixel grid line. Negative for tracks scrolled off before `start`.
int trackOffset(const std::vector<int> &sizes, int start, int i)
{
    int pos = 0;
    for (int k = start; k < i; ++k)
        pos += sizes[size_t(k)] + 1;
    for (int k = i; k < start; ++k)
        pos -= sizes[size_t(k)] + 1;
    return pos;
}

// The last first-shown track that still leaves no unused room: the smallest
// start whose tracks to the end, with the lines between them, fit in extent;
// the last track when even it alone does not fit.
int lastValidStart(const std::vector<int> &sizes, int extent)
{
    const int n = int(sizes.size());
    int span = -1; // no line after the last track
    int m = n;
    while (m > 0) {
        span += sizes[size_t(m - 1)] + 1;
        if (span > extent)
            break;
        --m;
    }
    return std::max(0, std::min(m, n - 1));
}

// Index of the track holding pos (its line included), or -1.
int trackAt(const std::vector<int> &sizes, int start, int pos)
{
    if (pos < 0)
        return -1;
    int edge = 0;
    for (int k = start; k < int(sizes.size()); ++k) {
        edge += sizes[size_t(k)] + 1;
        if (pos < edge)
            return k;
    }
    return -1;
}

// One past the last shown track (by the first pixel after its line), and the
// index of the last track that starts inside extent.
struct Shown {
    int end;  // first pixel after the last shown track's line
    int last; // last track starting before extent
};

Shown shownTracks(const std::vector<int> &sizes, int start, int extent)
{
    int pos = 0;
    int k = start;
    while (k < int(sizes.size()) && pos < extent) {
        pos += sizes[size_t(k)] + 1;
        ++k;
    }
    return {pos, k - 1};
}

bool isTypedCharacter(const QKeyEvent *e)
{
    const QString t = e->text();
    if (t.size() != 1)
        return false;
    const char16_t ch = t.at(0).unicode();
    return ch >= 0x20 && ch != 0x7F && ch <= 0xFF;
}

[[noreturn]] void indexError() { throw Exception("Grid index out of range"); }

} // namespace

// The in-place editor: a plain line edit that hands the grid the keys that
// belong to it (moving to another cell, closing, leaving by Tab).
class InplaceEdit : public QLineEdit {
public:
    InplaceEdit(TStringGrid *owner, QWidget *parent) : QLineEdit(parent), grid(owner)
    {
        setFrame(false);
        setAutoFillBackground(true);
        // A cell holds a text of any length; QLineEdit would cut a typed or
        // pasted one at 32,767 characters.
        setMaxLength(std::numeric_limits<int>::max());
        // At the top, as the handler writes it, not centred in the row.
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        hide();
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            grid->navigate(e->key());
            e->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            grid->closeEditor();
            e->accept();
            return;
        case Qt::Key_Escape: // neither closes nor restores the old text
        case Qt::Key_F2:
            e->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            // Caret only, even at either end of the text: never to the grid.
            QLineEdit::keyPressEvent(e);
            e->accept();
            return;
        default:
            break;
        }
        // Cells hold 8-bit text: a character outside ISO 8859-1 is not typed.
        const QString t = e->text();
        if (!t.isEmpty() && std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() > 0xFF; })) {
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

    void focusOutEvent(QFocusEvent *e) override
    {
        QLineEdit::focusOutEvent(e);
        grid->editorLostFocus(e->reason());
    }

    bool focusNextPrevChild(bool next) override { return grid->editorLeavesByTab(next); }

private:
    TStringGrid *grid;
};

TStringGrid::TStringGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(1);
    // Every pixel of the viewport is painted here, in the grid's own order.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    colWidths.assign(5, defaultColWidth);
    rowHeights.assign(5, defaultRowHeight);
    cells.assign(25, std::string());

    // Made now, so that it sits right after the grid in the focus chain.
    editor = new InplaceEdit(this, viewport());
    connect(editor, &QLineEdit::textEdited, this, [this] { editorTextEdited(); });
    SetEditorTextOffset(2, 2);
    updateScrollBar();
    installGridAccessible();
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::SetColCount(int n)
{
    n = std::max(1, n);
    const int old = ColCount();
    if (n == old)
        return;
    if (col >= n) {
        closeEditor();
        col = n - 1;
    }
    // Column-major storage: whole columns come and go at the end.
    colWidths.resize(size_t(n), defaultColWidth);
    cells.resize(size_t(n) * size_t(RowCount()));
    updateScrollBar();
    viewport()->update();
    accessibleTableResized(this, old, RowCount());
}

void TStringGrid::SetRowCount(int n)
{
    n = std::max(1, n);
    const int old = RowCount();
    if (n == old)
        return;
    if (row >= n) {
        closeEditor();
        row = n - 1;
    }
    std::vector<std::string> moved(size_t(ColCount()) * size_t(n));
    for (int c = 0; c < ColCount(); ++c)
        for (int r = 0; r < std::min(n, old); ++r)
            moved[size_t(c) * size_t(n) + size_t(r)] = std::move(cells[size_t(c) * size_t(old) + size_t(r)]);
    cells = std::move(moved);
    rowHeights.resize(size_t(n), defaultRowHeight);
    topRow = std::min(topRow, lastValidStart(rowHeights, viewport()->height()));
    placeEditor();
    viewport()->update();
    accessibleTableResized(this, ColCount(), old);
}

void TStringGrid::SetDefaultColWidth(int logicalPx)
{
    defaultColWidth = std::max(0, logicalPx);
    std::fill(colWidths.begin(), colWidths.end(), defaultColWidth);
    updateScrollBar();
    placeEditor();
    viewport()->update();
}

void TStringGrid::SetDefaultRowHeight(int logicalPx)
{
    defaultRowHeight = std::max(0, logicalPx);
    std::fill(rowHeights.begin(), rowHeights.end(), defaultRowHeight);
    topRow = std::min(topRow, lastValidStart(rowHeights, viewport()->height()));
    placeEditor();
    viewport()->update();
}

int TStringGrid::ColWidth(int c) const
{
    if (c < 0 || c >= ColCount())
        indexError();
    return colWidths[size_t(c)];
}

void TStringGrid::SetColWidth(int c, int w)
{
    if (c < 0 || c >= ColCount())
        indexError();
    w = std::max(0, w);
    if (colWidths[size_t(c)] == w)
        return;
    colWidths[size_t(c)] = w;
    const int oldLeft = leftCol;
    updateScrollBar();
    placeEditor();
    if (leftCol != oldLeft)
        return; // the scroll already repainted everything
    // This column and everything right of it moved or changed.
    viewport()->update(QRect(std::max(0, colLeft(c)), 0, viewport()->width(), viewport()->height()));
}

const std::string &TStringGrid::Cell(int c, int r) const
{
    if (c < 0 || c >= ColCount() || r < 0 || r >= RowCount())
        indexError();
    return cells[size_t(c) * size_t(RowCount()) + size_t(r)];
}

void TStringGrid::SetCell(int c, int r, std::string s)
{
    if (c < 0 || c >= ColCount() || r < 0 || r >= RowCount())
        indexError();
    std::string &cell = cells[size_t(c) * size_t(RowCount()) + size_t(r)];
    if (cell == s)
        return;
    cell = std::move(s);
    if (editorOpen && c == col && r == row)
        editor->setText(toQt(cell));
    updateCell(c, r);
    accessibleCellChanged(this, c, r);
}

void TStringGrid::Invalidate()
{
    viewport()->update();
    // A full repaint is how the window says that what cells show changed.
    accessibleDescriptionsMayHaveChanged(this);
}

void TStringGrid::SetCurrent(int c, int r)
{
    if (c < 0 || c >= ColCount() || r < 0 || r >= RowCount())
        indexError();
    moveCurrent(c, r, true);
}

QLineEdit *TStringGrid::InplaceEditor() const { return editor; }

void TStringGrid::SetEditorTextOffset(int dx, int dy)
{
    // A line edit keeps 2 pixels left of its text and 1 above its line.
    editor->setTextMargins(std::max(0, dx - 2), std::max(0, dy - 1), 0, 0);
}

TRect TStringGrid::CellRect(int c, int r) const
{
    const int x = colLeft(c), y = rowTop(r);
    return {x, y, x + colWidths[size_t(c)], y + rowHeights[size_t(r)]};
}

int TStringGrid::colLeft(int c) const { return trackOffset(colWidths, leftCol, c); }

int TStringGrid::rowTop(int r) const { return trackOffset(rowHeights, topRow, r); }

bool TStringGrid::cellAt(QPoint p, int &c, int &r) const
{
    c = trackAt(colWidths, leftCol, p.x());
    r = trackAt(rowHeights, topRow, p.y());
    return c >= 0 && r >= 0;
}

int TStringGrid::fullyVisibleRows() const
{
    const int h = viewport()->height();
    int bottom = 0, count = 0;
    for (int k = topRow; k < RowCount(); ++k) {
        bottom += rowHeights[size_t(k)];
        if (bottom > h)
            break;
        ++count;
        ++bottom; // the row's line
    }
    return std::max(1, count);
}

void TStringGrid::updateScrollBar()
{
    // The scroll bar's value is the left column; it shows only while some
    // column can be scrolled to the left edge.
    QScrollBar *bar = horizontalScrollBar();
    bar->setRange(0, lastValidStart(colWidths, viewport()->width()));
    if (bar->value() != leftCol) // clamped by the new range
        bar->setValue(std::min(leftCol, bar->maximum()));
    leftCol = bar->value();
}

void TStringGrid::scrollContentsBy(int, int)
{
    leftCol = horizontalScrollBar()->value();
    placeEditor();
    viewport()->update();
}

void TStringGrid::scrollIntoView(int c, int r)
{
    const int w = viewport()->width();
    int left = std::min(leftCol, c);
    while (left < c && trackOffset(colWidths, left, c) + colWidths[size_t(c)] > w)
        ++left;
    horizontalScrollBar()->setValue(std::min(left, lastValidStart(colWidths, w)));

    const int h = viewport()->height();
    int top = std::min(topRow, r);
    while (top < r && trackOffset(rowHeights, top, r) + rowHeights[size_t(r)] > h)
        ++top;
    top = std::min(top, lastValidStart(rowHeights, h));
    if (top != topRow) {
        topRow = top;
        placeEditor();
        viewport()->update();
    }
}

void TStringGrid::moveCurrent(int c, int r, bool scroll)
{
    c = std::clamp(c, 0, ColCount() - 1);
    r = std::clamp(r, 0, RowCount() - 1);
    if (c != col || r != row) {
        closeEditor();
        col = c;
        row = r;
        accessibleCurrentMoved(this);
    }
    if (scroll)
        scrollIntoView(col, row);
}

void TStringGrid::updateCell(int c, int r)
{
    // With its grid lines right and below: text that runs past the cell
    // shows on the line it crosses, and a text that fits clears it again.
    const TRect rc = CellRect(c, r);
    viewport()->update(QRect(QPoint(rc.Left, rc.Top), QPoint(rc.Right, rc.Bottom)));
}

bool TStringGrid::navigate(int key)
{
    switch (key) {
    case Qt::Key_Left: moveCurrent(col - 1, row, true); return true;
    case Qt::Key_Right: moveCurrent(col + 1, row, true); return true;
    case Qt::Key_Up: moveCurrent(col, row - 1, true); return true;
    case Qt::Key_Down: moveCurrent(col, row + 1, true); return true;
    case Qt::Key_PageUp: moveCurrent(col, row - fullyVisibleRows(), true); return true;
    case Qt::Key_PageDown: moveCurrent(col, row + fullyVisibleRows(), true); return true;
    case Qt::Key_Home: moveCurrent(0, row, true); return true;
    case Qt::Key_End: moveCurrent(ColCount() - 1, row, true); return true;
    default: return false;
    }
}

void TStringGrid::keyPressEvent(QKeyEvent *e)
{
    if (editorOpen) {
        e->ignore(); // a key the editor did not want goes on to the window
        return;
    }
    if (navigate(e->key())) {
        e->accept();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openEditor(Open::SelectAll);
        e->accept();
        return;
    case Qt::Key_F2:
        openEditor(Open::CaretAtEnd);
        e->accept();
        return;
    default:
        break;
    }
    if (e->key() == Qt::Key_Backspace || isTypedCharacter(e)) {
        // The key acts on the whole text, which the editor starts with selected.
        openEditor(Open::SelectAll);
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
        QCoreApplication::sendEvent(editor, &copy);
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TStringGrid::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    e->accept();
    int c, r;
    if (!cellAt(e->position().toPoint(), c, r))
        return;
    if (c == col && r == row) {
        openEditor(Open::SelectAll);
        return;
    }
    moveCurrent(c, r, false);
}

void TStringGrid::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    // A click on the grid beside the cells keeps typing in the open editor.
    if (editorOpen)
        editor->setFocus(e->reason());
    else
        accessibleFocusEntered(this);
}

void TStringGrid::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    canvas.BeginPaint(&p);

    const QRect dirty = e->rect();
    const int w = viewport()->width(), h = viewport()->height();
    const QColor background = viewport()->palette().color(QPalette::Base);
    const QColor lineColor = background == clSilver ? clGray : clSilver;
    const Shown cols = shownTracks(colWidths, leftCol, w);
    const Shown rows = shownTracks(rowHeights, topRow, h);
    const bool lastColShown = cols.last == ColCount() - 1;
    const bool lastRowShown = rows.last == RowCount() - 1;
    const int cellsRight = lastColShown ? cols.end : w;
    const int cellsBottom = lastRowShown ? rows.end : h;

    // The first and last column and row meeting the dirty area (a track's
    // line counts as part of it).
    int firstCol = trackAt(colWidths, leftCol, dirty.left());
    int lastCol = trackAt(colWidths, leftCol, dirty.right());
    int firstRow = trackAt(rowHeights, topRow, dirty.top());
    int lastRow = trackAt(rowHeights, topRow, dirty.bottom());
    const bool anyCell = firstCol >= 0 && firstRow >= 0;
    if (lastCol < 0)
        lastCol = cols.last;
    if (lastRow < 0)
        lastRow = rows.last;

    // Grid lines first, right of and below each cell.
    if (anyCell) {
        for (int c = firstCol; c <= lastCol; ++c)
            p.fillRect(QRect(colLeft(c) + colWidths[size_t(c)], 0, 1, cellsBottom), lineColor);
        for (int r = firstRow; r <= lastRow; ++r)
            p.fillRect(QRect(0, rowTop(r) + rowHeights[size_t(r)], cellsRight, 1), lineColor);
    }

    // Then every cell through the owner-draw handler, row by row.
    if (anyCell) {
        for (int r = firstRow; r <= lastRow; ++r) {
            for (int c = firstCol; c <= lastCol; ++c) {
                if (editorOpen && c == col && r == row)
                    continue;
                canvas.Pen().Color = lineColor;
                canvas.Brush().Color = outerFilled ? background : clWhite;
                TGridDrawState state;
                state.Selected = c == col && r == row;
                state.Focused = state.Selected && hasFocus();
                const TRect rect = CellRect(c, r);
                if (OnDrawCell)
                    fire(OnDrawCell, static_cast<TObject *>(this), c, r, rect, state);
                else // nothing else would clear the (opaque) viewport there
                    p.fillRect(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)),
                               canvas.Brush().Color);
            }
        }
    }

    // Last, the area beyond the last column and below the last row; it also
    // covers text that ran on past the cells.
    bool filled = false;
    if (lastColShown && cellsRight < w) {
        p.fillRect(QRect(cellsRight, 0, w - cellsRight, h), background);
        filled = true;
    }
    if (lastRowShown && cellsBottom < h) {
        p.fillRect(QRect(0, cellsBottom, std::min(cellsRight, w), h - cellsBottom), background);
        filled = true;
    }
    if (filled && !outerFilled) {
        outerFilled = true;
        canvas.Brush().Color = background;
    }

    canvas.EndPaint();
}

void TStringGrid::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBar();
    topRow = std::min(topRow, lastValidStart(rowHeights, viewport()->height()));
    placeEditor();
}

std::string TStringGrid::cellDescription(int c, int r) const
{
    std::string description;
    if (OnCellDescription)
        fire(std::function<void()>([&] { description = OnCellDescription(c, r); }));
    return description;
}

void TStringGrid::openEditor(Open how)
{
    if (editorOpen)
        return;
    editorOpen = true;
    editor->setFont(font.Font());
    // The rest comes from the grid, and follows the theme.
    QPalette pal;
    if (font.Color().isValid())
        pal.setColor(QPalette::Text, font.Color());
    editor->setPalette(pal);
    editor->setText(toQt(Cell(col, row)));
    // Focus moves into the editor: it answers to the grid's name meanwhile.
    editor->setAccessibleName(accessibleName());
    placeEditor();
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    if (how == Open::SelectAll)
        editor->selectAll();
    else
        editor->end(false);
}

void TStringGrid::closeEditor()
{
    if (!editorOpen)
        return;
    editorOpen = false;
    // Focus back to the grid first: hiding a focused widget would pass the
    // focus on along the chain.
    if (editor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    editor->hide();
    updateCell(col, row);
    fire(OnSetEditText, static_cast<TObject *>(this), col, row, Cell(col, row));
}

void TStringGrid::placeEditor()
{
    if (!editorOpen)
        return;
    const TRect r = CellRect(col, row);
    editor->setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void TStringGrid::editorTextEdited()
{
    if (!editorOpen)
        return;
    const std::string text = fromQt(editor->text());
    // Pasted characters beyond 8 bits were stored as '?': show what is kept.
    if (toQt(text) != editor->text()) {
        const int pos = editor->cursorPosition();
        editor->setText(toQt(text));
        editor->setCursorPosition(pos);
    }
    cells[size_t(col) * size_t(RowCount()) + size_t(row)] = text;
    accessibleCellChanged(this, col, row);
    // A copy: the handler may change the cell again.
    fire(OnSetEditText, static_cast<TObject *>(this), col, row, std::string(text));
}

bool TStringGrid::editorLeavesByTab(bool next)
{
    closeEditor(); // the grid has the focus now and passes it on
    return focusNextPrevChild(next);
}

void TStringGrid::editorLostFocus(Qt::FocusReason reason)
{
    // A context menu or another window taking over does not leave the grid.
    if (!editorOpen || reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    QWidget *now = QApplication::focusWidget();
    if (now && (now == this || isAncestorOf(now)))
        return;
    closeEditor();
}

} // namespace vcl
