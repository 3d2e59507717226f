/*
 * Presents a string grid to assistive technology as a table whose children are its cells. Qt asks
 * the installed factory for the table interface; the table makes a cell interface when it is first
 * asked for, registers it with Qt and keeps the id, so later requests get the same object. In the
 * other direction the grid calls the free functions here, which find the table and send events
 * that name a cell by its child index. Cells read text, place and state live from the grid;
 * besides their position they remember only the description last handed out, which decides whether
 * a change is news.
 */
#include "vcl/accessible/gridaccessible.h"

#include <QLineEdit>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "vcl/qtext.h"
#include "vcl/grid.h"

namespace vcl {

namespace {

// Qt tries the factories with the object's class name and then with those of its base classes, so
// an exact match here also serves classes derived from the grid. Null leaves the object to other
// factories.
QAccessibleInterface *createGridAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(TStringGrid::staticMetaObject.className()))
        return nullptr;
    if (auto *grid = qobject_cast<TStringGrid *>(object))
        return new GridAccessible(grid);
    return nullptr;
}

// The grid itself, or its open cell editor, has the keyboard focus.
bool hasKeyboardFocus(const TStringGrid *grid)
{
    return grid->hasFocus() || (grid->EditorMode() && grid->InplaceEditor()->hasFocus());
}

// Null while no assistive technology listens: then nobody needs the news,
// and asking for the interface would only build it.
GridAccessible *listening(TStringGrid *grid)
{
    if (!QAccessible::isActive())
        return nullptr;
    // The cast gives null if the interface Qt holds for the grid is of another type, so callers
    // need only the one null check.
    return dynamic_cast<GridAccessible *>(QAccessible::queryAccessibleInterface(grid));
}

void sendForCell(TStringGrid *grid, QAccessible::Event type, int child)
{
    // A cell has no QObject to send the event for, so the event goes out for the grid and carries
    // the cell's child index.
    QAccessibleEvent event(grid, type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void installGridAccessible()
{
    // The initialiser of a static local runs once, so repeated calls do not add the factory again.
    static const bool installed = (QAccessible::installFactory(createGridAccessible), true);
    (void)installed;
}

void accessibleCurrentMoved(TStringGrid *grid)
{
    GridAccessible *table = listening(grid);
    if (!table)
        return;
    const int child = table->indexOf(grid->Col(), grid->Row());
    sendForCell(grid, QAccessible::Selection, child);
    // The current cell can move while the keyboard is elsewhere; a Focus event then would draw a
    // screen reader away from the control in use.
    if (hasKeyboardFocus(grid))
        sendForCell(grid, QAccessible::Focus, child);
}

void accessibleFocusEntered(TStringGrid *grid)
{
    // The widget's own focus news names the grid; this names the cell in it.
    if (GridAccessible *table = listening(grid))
        sendForCell(grid, QAccessible::Focus, table->indexOf(grid->Col(), grid->Row()));
}

void accessibleCellChanged(TStringGrid *grid, int c, int r)
{
    GridAccessible *table = listening(grid);
    if (!table)
        return;
    // A cell's text is its accessible name, so new text is a changed name. The description may
    // depend on the text too and is compared separately.
    sendForCell(grid, QAccessible::NameChanged, table->indexOf(c, r));
    table->reportDescriptionChange(c, r);
}

void accessibleDescriptionsMayHaveChanged(TStringGrid *grid)
{
    if (GridAccessible *table = listening(grid))
        table->reportDescriptionChanges();
}

// The table

GridAccessible::GridAccessible(TStringGrid *grid) : QAccessibleWidget(grid, QAccessible::Table) {}

GridAccessible::~GridAccessible()
{
    // The table holds only ids, so the registered cells must be deleted through Qt's registry;
    // they would stay there after the table otherwise.
    for (const auto &cell : cells)
        QAccessible::deleteAccessibleInterface(cell.second);
}

TStringGrid *GridAccessible::grid() const { return static_cast<TStringGrid *>(widget()); }

// With 4 columns, column 1 of row 2 is child 2 * 4 + 1 = 9; child() undoes it with 9 / 4 = 2 for
// the row and 9 % 4 = 1 for the column.
int GridAccessible::indexOf(int c, int r) const { return r * grid()->ColCount() + c; }

QAccessibleInterface *GridAccessible::childAt(int x, int y) const
{
    const QWidget *viewport = grid()->viewport();
    const QPoint p = viewport->mapFromGlobal(QPoint(x, y));
    int c, r;
    // c and r hold a cell only after CellAt has returned true, so they are not read on the other
    // paths.
    if (!viewport->rect().contains(p) || !grid()->CellAt(p, c, r))
        return nullptr;
    return cellAt(r, c);
}

QAccessibleInterface *GridAccessible::child(int index) const
{
    // This check also keeps a grid without columns from reaching the division below, since its
    // child count is 0.
    if (index < 0 || index >= childCount())
        return nullptr;
    const int cols = grid()->ColCount();
    return cellAt(index / cols, index % cols);
}

int GridAccessible::childCount() const { return grid()->ColCount() * grid()->RowCount(); }

int GridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *cell = dynamic_cast<const GridCellAccessible *>(child);
    // A cell of another grid, or one now beyond this grid's last row or column, has no index here.
    if (!cell || cell->grid != grid() || !cell->isValid())
        return -1;
    return indexOf(cell->col, cell->row);
}

QAccessibleInterface *GridAccessible::focusChild() const
{
    return hasKeyboardFocus(grid()) ? cellAt(grid()->Row(), grid()->Col()) : nullptr;
}

void *GridAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The caller gets a bare void pointer, so it must already point at the table base; the cast
    // adjusts it, as this class has two bases.
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

// Takes the row first, as Qt's table interface does, while indexOf and the cell's constructor take
// the column first. Swapping them compiles without complaint.
QAccessibleInterface *GridAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    const auto key = std::make_pair(row, column);
    if (const auto found = cells.find(key); found != cells.end())
        return QAccessible::accessibleInterface(found->second);
    auto *cell = new GridCellAccessible(grid(), column, row);
    // Registering hands the cell to Qt and yields the id that finds it again. Making a new cell
    // per request would lose the description it remembers.
    cells[key] = QAccessible::registerAccessibleInterface(cell);
    return cell;
}

int GridAccessible::selectedCellCount() const { return 1; }

QList<QAccessibleInterface *> GridAccessible::selectedCells() const
{
    return {cellAt(grid()->Row(), grid()->Col())};
}

int GridAccessible::columnCount() const { return grid()->ColCount(); }

int GridAccessible::rowCount() const { return grid()->RowCount(); }

// The grid keeps its size: no cell ever goes.
void GridAccessible::modelChange(QAccessibleTableModelChangeEvent *) {}

void GridAccessible::reportDescriptionChanges()
{
    // A listener may ask for further cells while an event goes out; insertion into a std::map
    // leaves this loop's iterators valid.
    for (const auto &cell : cells)
        reportDescriptionChange(cell.first.second, cell.first.first);
}

void GridAccessible::reportDescriptionChange(int c, int r)
{
    const auto found = cells.find(std::make_pair(r, c));
    if (found == cells.end())
        return;
    auto *cell = static_cast<GridCellAccessible *>(QAccessible::accessibleInterface(found->second));
    // isValid() has to come first: descriptionChanged() uses the grid without checking that it
    // still exists.
    if (cell && cell->isValid() && cell->descriptionChanged())
        sendForCell(grid(), QAccessible::DescriptionChanged, indexOf(c, r));
}

// A cell

GridCellAccessible::GridCellAccessible(TStringGrid *grid, int c, int r) : grid(grid), col(c), row(r) {}

bool GridCellAccessible::isValid() const
{
    // The QPointer turns null when the grid is destroyed, and a cell made earlier may lie outside
    // a grid that has since shrunk.
    return grid && col < grid->ColCount() && row < grid->RowCount();
}

QWindow *GridCellAccessible::window() const
{
    return grid ? grid->window()->windowHandle() : nullptr;
}

QAccessibleInterface *GridCellAccessible::parent() const
{
    return grid ? QAccessible::queryAccessibleInterface(grid) : nullptr;
}

QAccessibleInterface *GridCellAccessible::table() const { return parent(); }

QString GridCellAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return QString();
    switch (t) {
    case QAccessible::Name:
        return toQt(grid->Cell(col, row));
    case QAccessible::Description:
        // Remembered as it is handed out, so that descriptionChanged() compares with what the
        // listener really heard.
        toldDescription = toQt(grid->CellDescription(col, row));
        return *toldDescription;
    default:
        return QString();
    }
}

QRect GridCellAccessible::rect() const
{
    if (!isValid())
        return QRect();
    const QWidget *viewport = grid->viewport();
    // CellRect counts from the viewport's corner, while accessibility wants screen coordinates.
    return toQRect(grid->CellRect(col, row)).translated(viewport->mapToGlobal(QPoint(0, 0)));
}

bool GridCellAccessible::isCurrent() const { return col == grid->Col() && row == grid->Row(); }

QAccessible::State GridCellAccessible::state() const
{
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    s.focusable = s.selectable = s.editable = true;
    s.selected = isCurrent();
    s.focused = s.selected && hasKeyboardFocus(grid);
    const QWidget *viewport = grid->viewport();
    // A cell scrolled wholly out of view is still a valid child, only marked as not showing; one
    // that shows in part counts as visible.
    if (!viewport->isVisible() || !viewport->rect().intersects(toQRect(grid->CellRect(col, row))))
        s.invisible = s.offscreen = true;
    return s;
}

void *GridCellAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    return nullptr;
}

bool GridCellAccessible::isSelected() const { return isValid() && isCurrent(); }

bool GridCellAccessible::descriptionChanged() const
{
    if (!toldDescription)
        return false;
    const QString now = toQt(grid->CellDescription(col, row));
    if (now == *toldDescription)
        return false;
    // Storing the new text makes the next call return false until the description changes again,
    // so one change is reported once.
    toldDescription = now;
    return true;
}

} // namespace vcl
