#pragma once
// TStringGrid: the program's string grid, a table widget whose rows are read by
// assistive technologies as they are shown, through its accessible table
// (StringGridAccessible.h, which says how the rows are numbered); the cell it announces
// when the current cell moves is the one the user sees.

#include <QTableWidget>

class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);

protected:
    // The table view announces the current and the selected cell by its own numbering,
    // which counts the hidden rows and row numbers; these announce them by the grid's.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};
