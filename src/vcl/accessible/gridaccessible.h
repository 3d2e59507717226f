// The string grid as assistive technology sees it: a table of rows and
// columns whose cells carry their text, the current cell as focused and
// selected, and a description the window supplies for each cell.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QString>
#include <map>
#include <optional>
#include <utility>

namespace vcl {

class TStringGrid;

// Makes every TStringGrid answer with GridAccessible; safe to call often.
void installGridAccessible();

// What the grid tells assistive technology; each does nothing while none
// listens, so the grid calls them without asking.
void accessibleCurrentMoved(TStringGrid *grid);
void accessibleFocusEntered(TStringGrid *grid);
void accessibleCellChanged(TStringGrid *grid, int c, int r);
// After a repaint of every cell: what the window describes may have changed.
void accessibleDescriptionsMayHaveChanged(TStringGrid *grid);

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(TStringGrid *grid);
    ~GridAccessible() override;

    TStringGrid *grid() const;
    // Child index of a cell: row by row, as tables number their children.
    int indexOf(int c, int r) const;

    // The interface
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // The table
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int) const override { return QString(); }
    QString rowDescription(int) const override { return QString(); }
    // Only a cell is ever selected, never a whole row or column.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    // Sends DescriptionChanged for every cell whose description differs from
    // the one last handed out (cells never asked about need no news).
    void reportDescriptionChanges();
    void reportDescriptionChange(int c, int r);

private:
    // Cells by (row, column), made when first asked for; the registry owns them.
    mutable std::map<std::pair<int, int>, QAccessible::Id> cells;
};

class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCellAccessible(TStringGrid *grid, int c, int r);

    bool isValid() const override;
    // No object of its own: the registry keys interfaces by object.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return col; }
    int rowIndex() const override { return row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override;

    // True when the description differs from the one last handed out; that
    // one is then forgotten for the new one.
    bool descriptionChanged() const;

private:
    friend class GridAccessible;
    bool isCurrent() const;

    QPointer<TStringGrid> grid;
    int col, row;
    mutable std::optional<QString> toldDescription;
};

} // namespace vcl
