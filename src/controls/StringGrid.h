#pragma once
// TStringGrid: the program's string grid, a table widget whose rows are read by
// assistive technologies as they are shown. A hidden row (the title row 0, whose titles
// the header shows) and the hidden row numbers are not exposed: the table a screen reader
// sees has the header's titles and the shown rows only, numbered from 0 in their order,
// and the cell it announces when the current cell moves is the one the user sees.

#include <QTableWidget>

class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);

    // The grid's rows as accessibility numbers them: the shown rows, in order.
    QList<int> ExposedRows() const;
    // The exposed number of a grid row, -1 for a hidden one.
    int ExposedRow(int row) const;
    // The accessible child index of a cell of a shown row, -1 for a hidden one: the
    // header's cells come first, one per column, then the cells row by row.
    int AccessibleChildIndex(const QModelIndex& index) const;

protected:
    // The table view announces the current and the selected cell by its own numbering,
    // which counts the hidden rows and row numbers; these announce them by the grid's.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};
