// The string grid, its accessible table and the accessibility events it sends by its own
// numbering.
#include "controls/StringGrid.h"

#include "controls/AccessibleNames.h"
#include "controls/StringGridAccessible.h"

#include <QAccessible>
#include <QHeaderView>

namespace {

// Returns null for an object that isn't a TStringGrid, which means this factory has no interface
// to offer for it.
QAccessibleInterface* StringGridFactory(const QString&, QObject* object) {
    if (auto* grid = qobject_cast<TStringGrid*>(object))
        return new TStringGridAccessible(grid);
    return nullptr;
}

} // namespace

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
    UseProgramAccessibility(this, StringGridFactory);
}

void TStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QTableView's own version only adds its announcement, by its numbering, to this one.
    QAbstractItemView::currentChanged(current, previous); // NOLINT(bugprone-parent-virtual-call)
    // The event must carry the child number by the grid's own numbering; a negative number means
    // there is no cell to announce, and no event is sent.
    const int child = GridAccessibleChildIndex(this, current);
    if (QAccessible::isActive() && child >= 0) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
    }
}

// The base class does its own work first, even when no assistive technology is listening; only the
// announcements are skipped then. Moving the selection from one cell to another sends two events,
// the addition before the removal.
void TStringGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected); // NOLINT(bugprone-parent-virtual-call)
    if (!QAccessible::isActive())
        return;
    const auto announce = [this](const QItemSelection& cells, QAccessible::Event kind) {
        // Only the first cell of a change is announced: three cells selected together send one
        // event. For an empty selection value(0) yields an invalid index instead of reading past
        // the end of the list.
        const int child = GridAccessibleChildIndex(this, cells.indexes().value(0));
        if (child < 0)
            return;
        QAccessibleEvent event(this, kind);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
    };
    announce(selected, QAccessible::SelectionAdd);
    announce(deselected, QAccessible::SelectionRemove);
}
