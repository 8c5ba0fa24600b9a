#pragma once
// The accessible table of the string grid (TStringGrid), and the numbering by which it and
// the grid's own announcements expose the grid's rows. A hidden row (the title row 0, whose
// titles the header shows) and the hidden row numbers are not exposed: the table a screen
// reader sees has the header's titles and the shown rows only, numbered from 0 in their
// order.

#include <QAccessibleWidget>
#include <QHash>
#include <QList>

class QModelIndex;
class QTableWidget;

// The grid's rows as accessibility numbers them: the shown rows, in order.
QList<int> GridExposedRows(const QTableWidget* grid);
// The exposed number of a grid row, -1 for a hidden one.
int GridExposedRow(const QTableWidget* grid, int row);
// The accessible child index of a cell of a shown row, -1 for a hidden one: the header's
// cells come first, one per column, then the cells row by row.
int GridAccessibleChildIndex(const QTableWidget* grid, const QModelIndex& index);

// The header's titles, then the cells of the shown rows, read from the grid when asked.
class TStringGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TStringGridAccessible(QTableWidget* grid);
    ~TStringGridAccessible() override;

    QTableWidget* Grid() const;
    // The cell of a grid row and column, the title of a column when row is -1; cached, so
    // that an assistive technology meets the same interface again.
    QAccessibleInterface* CellOf(int gridRow, int column) const;

    // QAccessibleInterface
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTableInterface, rows numbered as exposed
    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    void ForgetCells();
    // The grid row of an exposed row, -1 when there is none.
    int GridRow(int row) const;

    mutable QHash<QPair<int, int>, QAccessible::Id> Cells;
};
