// A string grid whose cells are all drawn by the window's owner-draw handler.
// Own widget rather than QTableView: its paint order (grid lines, then every
// cell through the handler, then the fill beyond the cells), its unclipped
// text, its whole-column scrolling and its in-place editor rules differ.
#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <string>
#include <vector>

#include "vcl/canvas.h"
#include "vcl/events.h"

class QLineEdit;

namespace vcl {

// The grid has no fixed rows or columns: a cell is selected or focused only.
struct TGridDrawState {
    bool Selected = false, Focused = false;
};

using TDrawCellEvent = std::function<void(TObject *Sender, int ACol, int ARow, const TRect &Rect,
                                          TGridDrawState State)>;
using TSetEditEvent =
    std::function<void(TObject *Sender, int ACol, int ARow, const std::string &Value)>;
// What assistive technology reads out about a cell beyond its text.
using TCellDescriptionEvent = std::function<std::string(int ACol, int ARow)>;

class InplaceEdit;

class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The grid keeps the columns and rows it is made with.
    TStringGrid(QWidget *parent, int cols, int rows);
    ~TStringGrid() override;

    int ColCount() const { return int(colWidths.size()); }
    int RowCount() const { return int(rowHeights.size()); }

    // Every column (row) takes this width (height), given in layout pixels
    // as the window's layout is.
    void SetDefaultColWidth(int layoutPixels);
    void SetDefaultRowHeight(int layoutPixels);

    // In logical pixels, as text is measured. Kept as set; repaints and
    // updates the scroll bar.
    int ColWidth(int c) const;
    void SetColWidth(int c, int w);

    const std::string &Cell(int c, int r) const;
    void SetCell(int c, int r, std::string s);

    TFont *Font() { return &font; }
    TCanvas *Canvas() { return &canvas; }

    void Invalidate();

    int Col() const { return col; }
    int Row() const { return row; }
    // Moves the current cell (closing the editor) and scrolls it into view.
    void SetCurrent(int c, int r);

    int LeftCol() const { return leftCol; }

    bool EditorMode() const { return editorOpen; }
    // Where the owner-draw handler starts a cell's text (the top of its
    // line), from the cell's top-left corner: the editor's text starts there
    // too, so that opening it moves nothing.
    void SetEditorTextOffset(int dx, int dy);
    QLineEdit *InplaceEditor() const;

    // The cell's interior without its grid lines, in viewport coordinates.
    TRect CellRect(int c, int r) const;
    // The cell at a viewport point (its grid lines included); false where
    // there is none.
    bool CellAt(QPoint p, int &c, int &r) const;

    TDrawCellEvent OnDrawCell;
    TSetEditEvent OnSetEditText;
    // Asked whenever assistive technology wants a cell's description; the
    // grid tells it to ask again after each full repaint (Invalidate) and
    // after a cell's text changes.
    TCellDescriptionEvent OnCellDescription;
    // OnCellDescription's answer; empty without a handler or when it fails.
    // A failure shows no error box: assistive technology asks, not the user.
    std::string CellDescription(int c, int r) const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class InplaceEdit;

    enum class Open { SelectAll, CaretAtEnd };

    // Where cell (c, r) is in cells; raises "Grid index out of range" for a
    // cell the grid does not have.
    size_t cellIndex(int c, int r) const;
    int colLeft(int c) const;   // x of column c's first pixel
    int rowTop(int r) const;    // y of row r's first pixel
    int fullyVisibleRows() const;
    void updateScrollBar();
    void scrollIntoView(int c, int r);
    void moveCurrent(int c, int r, bool scroll);
    void updateCell(int c, int r);
    bool navigate(int key); // true when key is a move key

    void openEditor(Open how);
    void closeEditor();
    void placeEditor();
    void editorTextEdited();
    bool editorLeavesByTab(bool next);
    void editorLostFocus(Qt::FocusReason reason);

    int defaultColWidth = 64, defaultRowHeight = 24;   // before the tracks made with them
    std::vector<int> colWidths, rowHeights;
    std::vector<std::string> cells; // column-major: c * RowCount() + r
    int col = 0, row = 0;
    int leftCol = 0, topRow = 0;
    bool outerFilled = false; // the handler sees a white brush until then
    bool editorOpen = false;
    TFont font;
    TCanvas canvas;
    InplaceEdit *editor = nullptr;
};

} // namespace vcl
