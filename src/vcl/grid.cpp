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

#include "vcl/qtext.h"
#include "vcl/devicepixels.h"
#include "files/exception.h"
#include "vcl/accessible/gridaccessible.h"
#include "vcl/gridtracks.h"
#include "vcl/inplaceedit.h"
#include "vcl/layout.h"

namespace vcl {

namespace {

// A key that types text (in any script), not a control character.
bool isTypedCharacter(const QKeyEvent *e)
{
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).category() != QChar::Other_Control;
}

void checkIndex(int i, int count)
{
    if (i < 0 || i >= count)
        throw Exception("Grid index out of range");
}

} // namespace

TStringGrid::TStringGrid(QWidget *parent, int cols, int rows)
    : QAbstractScrollArea(parent),
      colWidths(size_t(std::max(1, cols)), defaultColWidth),
      rowHeights(size_t(std::max(1, rows)), defaultRowHeight),
      cells(colWidths.size() * rowHeights.size())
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

    // Made now, so that it sits right after the grid in the focus chain.
    editor = new InplaceEdit(this, viewport());
    connect(editor, &QLineEdit::textEdited, this, [this] { editorTextEdited(); });
    SetEditorTextOffset(2, 2);
    updateScrollBar();
    installGridAccessible();
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::SetDefaultColWidth(int layoutPixels)
{
    defaultColWidth = std::max(0, px(layoutPixels));
    std::fill(colWidths.begin(), colWidths.end(), defaultColWidth);
    updateScrollBar();
    placeEditor();
    viewport()->update();
}

void TStringGrid::SetDefaultRowHeight(int layoutPixels)
{
    defaultRowHeight = std::max(0, px(layoutPixels));
    std::fill(rowHeights.begin(), rowHeights.end(), defaultRowHeight);
    topRow = std::min(topRow, tracks::lastValidStart(rowHeights, viewport()->height()));
    placeEditor();
    viewport()->update();
}

int TStringGrid::ColWidth(int c) const
{
    checkIndex(c, ColCount());
    return colWidths[size_t(c)];
}

void TStringGrid::SetColWidth(int c, int w)
{
    checkIndex(c, ColCount());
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

size_t TStringGrid::cellIndex(int c, int r) const
{
    checkIndex(c, ColCount());
    checkIndex(r, RowCount());
    return size_t(c) * size_t(RowCount()) + size_t(r);
}

const std::string &TStringGrid::Cell(int c, int r) const { return cells[cellIndex(c, r)]; }

void TStringGrid::SetCell(int c, int r, std::string s)
{
    std::string &cell = cells[cellIndex(c, r)];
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
    cellIndex(c, r); // raises outside the grid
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

int TStringGrid::colLeft(int c) const { return tracks::offset(colWidths, leftCol, c); }

int TStringGrid::rowTop(int r) const { return tracks::offset(rowHeights, topRow, r); }

bool TStringGrid::CellAt(QPoint p, int &c, int &r) const
{
    c = tracks::at(colWidths, leftCol, p.x());
    r = tracks::at(rowHeights, topRow, p.y());
    return c >= 0 && r >= 0;
}

int TStringGrid::fullyVisibleRows() const
{
    return tracks::wholeCount(rowHeights, topRow, viewport()->height());
}

void TStringGrid::updateScrollBar()
{
    // The scroll bar's value is the left column; it shows only while some
    // column can be scrolled to the left edge.
    QScrollBar *bar = horizontalScrollBar();
    bar->setRange(0, tracks::lastValidStart(colWidths, viewport()->width()));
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
    while (left < c && tracks::offset(colWidths, left, c) + colWidths[size_t(c)] > w)
        ++left;
    horizontalScrollBar()->setValue(std::min(left, tracks::lastValidStart(colWidths, w)));

    const int h = viewport()->height();
    int top = std::min(topRow, r);
    while (top < r && tracks::offset(rowHeights, top, r) + rowHeights[size_t(r)] > h)
        ++top;
    top = std::min(top, tracks::lastValidStart(rowHeights, h));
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
    viewport()->update(toQRect(CellRect(c, r)).adjusted(0, 0, 1, 1));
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
    if (!CellAt(e->position().toPoint(), c, r))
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
    const tracks::Shown cols = tracks::shown(colWidths, leftCol, w);
    const tracks::Shown rows = tracks::shown(rowHeights, topRow, h);
    const bool lastColShown = cols.last == ColCount() - 1;
    const bool lastRowShown = rows.last == RowCount() - 1;
    const int cellsRight = lastColShown ? cols.end : w;
    const int cellsBottom = lastRowShown ? rows.end : h;

    // The first and last column and row meeting the dirty area (a track's
    // line counts as part of it).
    int firstCol = tracks::at(colWidths, leftCol, dirty.left());
    int lastCol = tracks::at(colWidths, leftCol, dirty.right());
    int firstRow = tracks::at(rowHeights, topRow, dirty.top());
    int lastRow = tracks::at(rowHeights, topRow, dirty.bottom());
    const bool anyCell = firstCol >= 0 && firstRow >= 0;
    if (lastCol < 0)
        lastCol = cols.last;
    if (lastRow < 0)
        lastRow = rows.last;

    // Lines, cells and fills on whole device pixels: at a fractional scale
    // every line keeps one width and meets the cells beside it. Past the
    // viewport's edge is clipped, so what reaches it runs one pixel on.
    const DevicePixels device(p);
    const int toRight = lastColShown ? cellsRight : w + 1;
    const int toBottom = lastRowShown ? cellsBottom : h + 1;

    // Grid lines first, right of and below each cell.
    if (anyCell) {
        for (int c = firstCol; c <= lastCol; ++c)
            DevicePixels::Fill(p, device.VerticalLine(colLeft(c) + colWidths[size_t(c)], 0, toBottom), lineColor);
        for (int r = firstRow; r <= lastRow; ++r)
            DevicePixels::Fill(p, device.HorizontalLine(rowTop(r) + rowHeights[size_t(r)], 0, toRight), lineColor);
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
                    DevicePixels::Fill(p, device.Area(toQRect(rect)), canvas.Brush().Color);
            }
        }
    }

    // Last, the area beyond the last column and below the last row; it also
    // covers text that ran on past the cells.
    bool filled = false;
    if (lastColShown && cellsRight < w) {
        DevicePixels::Fill(p, device.Area(QRect(cellsRight, 0, w + 1 - cellsRight, h + 1)), background);
        filled = true;
    }
    if (lastRowShown && cellsBottom < h) {
        DevicePixels::Fill(p, device.Area(QRect(0, cellsBottom, w + 1, h + 1 - cellsBottom)), background);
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
    topRow = std::min(topRow, tracks::lastValidStart(rowHeights, viewport()->height()));
    placeEditor();
}

std::string TStringGrid::CellDescription(int c, int r) const
{
    if (!OnCellDescription)
        return std::string();
    try {
        return OnCellDescription(c, r);
    } catch (...) {
        return std::string();
    }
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
    editor->setGeometry(toQRect(CellRect(col, row)));
}

void TStringGrid::editorTextEdited()
{
    if (!editorOpen)
        return;
    const std::string text = fromQt(editor->text());
    cells[cellIndex(col, row)] = text;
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
