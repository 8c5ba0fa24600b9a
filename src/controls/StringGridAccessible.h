#pragma once
// The accessible table of a TStringGrid: the header's titles, then the cells of the shown
// rows (TStringGrid says how they are numbered).

#include <QAccessibleWidget>
#include <QHash>

class TStringGrid;

class TStringGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TStringGridAccessible(TStringGrid* grid);
    ~TStringGridAccessible() override;

    TStringGrid* Grid() const;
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
