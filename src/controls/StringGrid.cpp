// The string grid and the accessibility events it sends by its own numbering.
#include "controls/StringGrid.h"

#include "controls/AccessibleNames.h"

#include <QAccessible>
#include <QHeaderView>

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
    UseProgramAccessibility(this);
}

QList<int> TStringGrid::ExposedRows() const {
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
        if (!isRowHidden(row))
            rows.append(row);
    return rows;
}

int TStringGrid::ExposedRow(int row) const {
    if (row < 0 || row >= rowCount() || isRowHidden(row))
        return -1;
    int exposed = 0;
    for (int before = 0; before < row; ++before)
        if (!isRowHidden(before))
            ++exposed;
    return exposed;
}

int TStringGrid::AccessibleChildIndex(const QModelIndex& index) const {
    const int exposed = index.isValid() ? ExposedRow(index.row()) : -1;
    if (exposed < 0 || index.column() >= columnCount())
        return -1;
    return (exposed + 1) * columnCount() + index.column();
}

void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QTableView's own version only adds its announcement, by its numbering, to this one.
    QAbstractItemView::currentChanged(current, previous); // NOLINT(bugprone-parent-virtual-call)
    const int child = AccessibleChildIndex(current);
    if (QAccessible::isActive() && child >= 0) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
    }
}

void TStringGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected); // NOLINT(bugprone-parent-virtual-call)
    if (!QAccessible::isActive())
        return;
    const auto announce = [this](const QItemSelection& cells, QAccessible::Event kind) {
        const int child = AccessibleChildIndex(cells.indexes().value(0));
        if (child < 0)
            return;
        QAccessibleEvent event(this, kind);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
    };
    announce(selected, QAccessible::SelectionAdd);
    announce(deselected, QAccessible::SelectionRemove);
}
