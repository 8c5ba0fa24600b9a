// The string grid's accessible table, its column titles and its cells, and the numbering
// of its rows.
#include "controls/StringGridAccessible.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QWindow>

// Walks the grid from the top at each call and keeps nothing, so a row hidden, shown or inserted
// since the last call is numbered by its present place. With row 0 hidden in a grid of 4 rows it
// gives 1, 2, 3.
QList<int> GridExposedRows(const QTableWidget* grid) {
    QList<int> rows;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (!grid->isRowHidden(row))
            rows.append(row);
    return rows;
}

int GridExposedRow(const QTableWidget* grid, int row) {
    // The range test comes first, so a title's row of -1, or a row since removed, gives -1 before
    // the grid is asked about it.
    if (row < 0 || row >= grid->rowCount() || grid->isRowHidden(row))
        return -1;
    // The exposed number is the count of shown rows above this one: with only row 0 hidden, grid
    // row 2 has one shown row before it and so is exposed row 1.
    int exposed = 0;
    for (int before = 0; before < row; ++before)
        if (!grid->isRowHidden(before))
            ++exposed;
    return exposed;
}

int GridAccessibleChildIndex(const QTableWidget* grid, const QModelIndex& index) {
    const int exposed = index.isValid() ? GridExposedRow(grid, index.row()) : -1;
    if (exposed < 0 || index.column() >= grid->columnCount())
        return -1;
    // The 1 added is the line of titles that comes before the cells. With 3 columns and only row 0
    // hidden, grid row 2, column 1 is exposed row 1 and gives (1 + 1) * 3 + 1 = 7; child() undoes
    // this sum, so the two must change together.
    return (exposed + 1) * grid->columnCount() + index.column();
}

namespace {

// A cell of a shown row, or a column's title (row -1), read from the grid when asked.
class GridCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCell(QTableWidget* grid, int row, int column) : Row(row), Column(column), Grid(grid) {}

    bool IsTitle() const { return Row < 0; }
    const int Row;    // the grid's own row number, -1 for the title
    const int Column; // the grid's column

    // A cell can outlast what it stands for: the grid may be gone, the column removed, or the row
    // removed or hidden. The null test must stay first, as the later ones read the grid.
    bool isValid() const override {
        if (Grid == nullptr || Column < 0 || Column >= Grid->columnCount())
            return false;
        return IsTitle() || GridExposedRow(Grid, Row) >= 0;
    }
    // A cell has no QObject behind it, so it is found through its table or by the id that CellOf
    // registers.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Grid ? Grid->window()->windowHandle() : nullptr; }
    // The table is looked up through the grid instead of being stored; indexOfChild() compares the
    // result with itself to tell its own cells from those of another table.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return QString();
        if (IsTitle())
            return Grid->model()->headerData(Column, Qt::Horizontal).toString();
        return Grid->model()->index(Row, Column).data().toString();
    }
    void setText(QAccessible::Text, const QString&) override {} // the cells are not edited in place

    QRect rect() const override {
        if (!isValid())
            return QRect();
        if (IsTitle()) {
            const QHeaderView* header = Grid->horizontalHeader();
            // The section's position already takes horizontal scrolling into account, so the
            // title's rectangle moves with the columns.
            const QPoint topLeft(header->sectionViewportPosition(Column), 0);
            return QRect(header->mapToGlobal(topLeft), QSize(header->sectionSize(Column), header->height()));
        }
        const QRect box = Grid->visualRect(Grid->model()->index(Row, Column));
        // visualRect() answers in the viewport's coordinates, so the viewport does the mapping;
        // the grid itself would be off by the height of the header.
        return QRect(Grid->viewport()->mapToGlobal(box.topLeft()), box.size());
    }

    QAccessible::Role role() const override {
        return IsTitle() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.disabled = !Grid->isEnabled();
        if (IsTitle()) {
            state.invisible = !Grid->horizontalHeader()->isVisible();
            return state;
        }
        const QModelIndex index = Grid->model()->index(Row, Column);
        // A cell scrolled out of view is reported invisible yet stays valid, and keeps its child
        // index and its text.
        state.invisible = !Grid->isVisible() || !Grid->visualRect(index).intersects(Grid->viewport()->rect());
        state.selectable = true;
        state.selected = Grid->selectionModel()->isSelected(index);
        state.focusable = true;
        // The current cell counts as focused only while the grid has the keyboard focus, the same
        // condition as in focusChild().
        state.focused = Grid->hasFocus() && Grid->currentIndex() == index;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        // Titles do not offer the cell interface, since they have no exposed row to report. The
        // cast is needed because the caller gets a bare void*, which must point at the cell base
        // and not at the start of the object.
        if (t == QAccessible::TableCellInterface && !IsTitle())
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        // The cast gives null when the grid is gone or its interface is of another type; the cell
        // then reports no title.
        const auto* table = dynamic_cast<TStringGridAccessible*>(parent());
        if (table == nullptr)
            return {};
        return {table->CellOf(-1, Column)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return Column; }
    // Computed at each call, because hiding or showing a row above changes the number while Row
    // stays the same.
    int rowIndex() const override { return Grid ? GridExposedRow(Grid, Row) : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    // Becomes null by itself when the grid is destroyed, which isValid() and the other readers of
    // the grid rely on.
    QPointer<QTableWidget> Grid;
};

} // namespace

TStringGridAccessible::TStringGridAccessible(QTableWidget* grid)
    : QAccessibleWidget(grid, QAccessible::Table) {}

TStringGridAccessible::~TStringGridAccessible() {
    // Qt's registry holds the cells by id and would keep them after the table is gone, so they are
    // taken out here.
    ForgetCells();
}

QTableWidget* TStringGridAccessible::Grid() const {
    // The constructor accepts nothing but a QTableWidget, which makes this unchecked cast hold.
    return static_cast<QTableWidget*>(widget());
}

// The key is the grid's own row, not the exposed one, so hiding another row does not make a cached
// cell stand for different data. Nothing is checked here: callers pass a row and column that
// exist, and a -1 from a failed GridRow() would be taken for a title.
QAccessibleInterface* TStringGridAccessible::CellOf(int gridRow, int column) const {
    const QPair<int, int> key(gridRow, column);
    const auto found = Cells.constFind(key);
    if (found != Cells.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* cell = new GridCell(Grid(), gridRow, column);
    // Registering hands the cell over to Qt, and only its id is kept; the cell is later deleted
    // through that id, never directly.
    Cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

// Deletes the interfaces themselves, so a pointer got earlier from CellOf must not be used after
// this call.
void TStringGridAccessible::ForgetCells() {
    for (QAccessible::Id id : std::as_const(Cells))
        QAccessible::deleteAccessibleInterface(id);
    Cells.clear();
}

// The inverse of GridExposedRow: with only row 0 hidden, exposed row 0 is grid row 1. Out of range
// gives -1, which callers must test before CellOf, where it means a title.
int TStringGridAccessible::GridRow(int row) const {
    const QList<int> rows = GridExposedRows(Grid());
    return row >= 0 && row < rows.size() ? rows[row] : -1;
}

QAccessible::Role TStringGridAccessible::role() const {
    return QAccessible::Table;
}

QString TStringGridAccessible::text(QAccessible::Text t) const {
    return QAccessibleWidget::text(t);
}

int TStringGridAccessible::childCount() const {
    // One more line than the shown rows, for the titles: 4 shown rows of 3 columns make 15
    // children.
    return (rowCount() + 1) * columnCount();
}

QAccessibleInterface* TStringGridAccessible::child(int index) const {
    const int columns = columnCount();
    // Also guards the division below: without columns childCount() is 0, so no index gets past
    // this test.
    if (index < 0 || index >= childCount())
        return nullptr;
    if (index < columns)
        return CellOf(-1, index);
    // With 3 columns, index 7 gives exposed row 7 / 3 - 1 = 1 and column 7 % 3 = 1.
    return CellOf(GridRow(index / columns - 1), index % columns);
}

int TStringGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Null and interfaces of other kinds both come out of the cast as null, and so get -1.
    const auto* cell = dynamic_cast<const GridCell*>(child);
    if (cell == nullptr || !cell->isValid() || cell->parent() != this)
        return -1;
    if (cell->IsTitle())
        return cell->Column;
    return GridAccessibleChildIndex(Grid(), Grid()->model()->index(cell->Row, cell->Column));
}

QAccessibleInterface* TStringGridAccessible::childAt(int x, int y) const {
    const QPoint global(x, y);
    const QHeaderView* header = Grid()->horizontalHeader();
    const QPoint inHeader = header->mapFromGlobal(global);
    // The header is tried first, in its own coordinates. Past the last column it has no section
    // there, and the answer is null instead of a cell.
    if (header->isVisible() && header->rect().contains(inHeader)) {
        const int column = header->logicalIndexAt(inHeader.x());
        return column >= 0 ? CellOf(-1, column) : nullptr;
    }
    const QModelIndex index = Grid()->indexAt(Grid()->viewport()->mapFromGlobal(global));
    // Where there is no cell, indexAt() gives an invalid index, which the child index turns into
    // -1 and so into null.
    return GridAccessibleChildIndex(Grid(), index) >= 0 ? CellOf(index.row(), index.column()) : nullptr;
}

QAccessibleInterface* TStringGridAccessible::focusChild() const {
    const QModelIndex current = Grid()->currentIndex();
    if (!Grid()->hasFocus() || GridAccessibleChildIndex(Grid(), current) < 0)
        return nullptr;
    return CellOf(current.row(), current.column());
}

void* TStringGridAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessibleInterface* TStringGridAccessible::caption() const {
    return nullptr;
}

QAccessibleInterface* TStringGridAccessible::summary() const {
    return nullptr;
}

QAccessibleInterface* TStringGridAccessible::cellAt(int row, int column) const {
    const int gridRow = GridRow(row);
    if (gridRow < 0 || column < 0 || column >= columnCount())
        return nullptr;
    return CellOf(gridRow, column);
}

int TStringGridAccessible::selectedCellCount() const {
    // Counted from the filtered list, so the number agrees with what selectedCells() returns.
    return int(selectedCells().size());
}

QList<QAccessibleInterface*> TStringGridAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (const QModelIndex& index : Grid()->selectionModel()->selectedIndexes())
        if (GridAccessibleChildIndex(Grid(), index) >= 0)
            cells.append(CellOf(index.row(), index.column()));
    return cells;
}

QString TStringGridAccessible::columnDescription(int column) const {
    return Grid()->model()->headerData(column, Qt::Horizontal).toString();
}

QString TStringGridAccessible::rowDescription(int) const {
    return QString(); // the rows have no titles; the hidden row numbers would count the title row
}

int TStringGridAccessible::selectedColumnCount() const {
    return int(selectedColumns().size());
}

int TStringGridAccessible::selectedRowCount() const {
    return int(selectedRows().size());
}

int TStringGridAccessible::columnCount() const {
    return Grid()->columnCount();
}

int TStringGridAccessible::rowCount() const {
    return int(GridExposedRows(Grid()).size());
}

QList<int> TStringGridAccessible::selectedColumns() const {
    QList<int> columns;
    // Column numbers need no translation, as the exposed numbering leaves out rows only.
    for (const QModelIndex& index : Grid()->selectionModel()->selectedColumns())
        columns.append(index.column());
    return columns;
}

QList<int> TStringGridAccessible::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : Grid()->selectionModel()->selectedRows()) {
        // The selection gives grid rows: with only row 0 hidden, a selected row 3 is reported as
        // 2, and a selected hidden row is left out.
        const int exposed = GridExposedRow(Grid(), index.row());
        if (exposed >= 0)
            rows.append(exposed);
    }
    return rows;
}

bool TStringGridAccessible::isColumnSelected(int column) const {
    return Grid()->selectionModel()->isColumnSelected(column, QModelIndex());
}

bool TStringGridAccessible::isRowSelected(int row) const {
    const int gridRow = GridRow(row);
    // The test for -1 comes first, so an exposed row that does not exist is simply not selected.
    return gridRow >= 0 && Grid()->selectionModel()->isRowSelected(gridRow, QModelIndex());
}

bool TStringGridAccessible::selectRow(int row) {
    const int gridRow = GridRow(row);
    if (gridRow < 0 || Grid()->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    // As a click on the row: it becomes the current row, the only one selected.
    Grid()->setCurrentCell(gridRow, qMax(0, Grid()->currentColumn()));
    return true;
}

bool TStringGridAccessible::selectColumn(int) {
    return false; // the program's grids select whole rows
}

bool TStringGridAccessible::unselectRow(int) {
    return false; // one row always stays current and selected, as with the mouse
}

bool TStringGridAccessible::unselectColumn(int) {
    return false;
}

// Cached cells are keyed by grid row, so after an insertion above it a cell made for row 3 would
// read another row's text. The event's range is not looked at: the whole cache goes, and cells are
// made again on demand.
void TStringGridAccessible::modelChange(QAccessibleTableModelChangeEvent*) {
    // Rows come and go: cells are made afresh for what the grid holds now.
    ForgetCells();
}
