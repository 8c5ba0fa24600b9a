// The copies tree of the restore window: its entries read folder by folder through the
// engine, and its check boxes kept in step from a folder to what it holds and back.
#include "dialogs/CopiesTree.h"

#include "base/Format.h"
#include "base/Texts.h"
#include "engine/FailText.h"
#include "engine/RestoreChoice.h"
#include "engine/Walk.h"

#include <QDateTime>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTreeWidget>

#include <cerrno>
#include <vector>

namespace {

// What an entry holds besides its texts.
constexpr int PathRole = Qt::UserRole;        // its full DOS path (a folder's ends with a backslash)
// Position in Procedure.Commands. Children take their parent's value, so Fill knows at any depth
// which command to list the folder by.
constexpr int CommandRole = Qt::UserRole + 1; // the index of its command
// Set before the copies are read, so a folder that could not be read keeps its error line and is
// not tried again until Load rebuilds the tree.
constexpr int FilledRole = Qt::UserRole + 2;  // a folder whose copies were read

bool IsFolder(const QTreeWidgetItem* item) {
    return item->data(0, PathRole).toString().endsWith('\\');
}

} // namespace

// The division drops what is below a millisecond: 1,500,000,000 ns gives 1500 ms. The zero test
// comes first because 0 would otherwise show as a date in 1970.
QString CopyDateText(qint64 mtimeNs) {
    if (mtimeNs == 0)
        return QString();
    return QDateTime::fromMSecsSinceEpoch(mtimeNs / 1000000).toString("yyyy-MM-dd hh:mm");
}

TCopiesTree::TCopiesTree(QTreeWidget* tree) : Tree(tree) {
    Tree->setColumnCount(3);
    Tree->setHeaderLabels({LangText("Nom", "Name"), LangText("Taille", "Size"), LangText("Date", "Date")});
    Tree->header()->setStretchLastSection(false);
    Tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    Tree->setUniformRowHeights(true);
    Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Expanding an entry is what reads it. itemChanged also fires for changes made by code, which
    // is why Changing exists.
    connect(Tree, &QTreeWidget::itemExpanded, this, &TCopiesTree::Fill);
    connect(Tree, &QTreeWidget::itemChanged, this, &TCopiesTree::ItemChanged);
}

// Keeps its own procedure and destination, because Fill needs them later, each time a folder is
// opened.
void TCopiesTree::Load(const TProcedure& procedure, const QString& destDir) {
    Procedure = procedure;
    DestDir = destDir;
    const QScopedValueRollback guard(Changing, true);
    Tree->clear();
    for (qsizetype i = 0; i < procedure.Commands.size(); ++i) {
        auto* item = new QTreeWidgetItem(Tree);
        const QString root = CommandSourceDir(procedure.Commands[i]);
        item->setText(0, root);
        item->setData(0, PathRole, root);
        item->setData(0, CommandRole, int(i));
        item->setCheckState(0, Qt::Checked);
        // The entry has no children yet. Without a forced indicator there would be nothing to
        // click, and itemExpanded would not start Fill.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    if (Tree->topLevelItemCount() > 0)
        Tree->setCurrentItem(Tree->topLevelItem(0));
    // Sent by hand, since the guard kept ItemChanged quiet while the check boxes were set.
    emit CheckedChanged();
}

// Reads one level only; subfolders wait for their own opening. Files, error lines and folders
// already read are left alone.
void TCopiesTree::Fill(QTreeWidgetItem* item) {
    if (item == nullptr || !IsFolder(item) || item->data(0, FilledRole).toBool())
        return;
    // The rollback restores Changing on both ways out, the failed listing included.
    const QScopedValueRollback guard(Changing, true);
    item->setData(0, FilledRole, true);
    const int command = item->data(0, CommandRole).toInt();
    const QString dir = item->data(0, PathRole).toString();
    std::vector<TCopyEntry> entries;
    if (!ListCopies(DestDir, Procedure.Commands[command], dir, entries)) {
        // The folder's line says why nothing is shown below it.
        auto* why = new QTreeWidgetItem(item);
        why->setText(0, LangText("(illisible: ", "(cannot be read: ") + SystemErrorText(errno) + ")");
        // Without the user-checkable flag the line has no check box, and CheckBelow, FollowAbove
        // and AddChecked pass over it.
        why->setFlags(Qt::ItemIsEnabled);
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        return;
    }
    // A folder's entries start as it stands: checked, or not (a folder checked in part has
    // not been filled: its state was set on entries already shown).
    const Qt::CheckState state = item->checkState(0) == Qt::Checked ? Qt::Checked : Qt::Unchecked;
    for (const TCopyEntry& entry : entries) {
        auto* child = new QTreeWidgetItem(item);
        child->setText(0, entry.Name);
        // dir ends with a backslash, so "C:\DATA\" and folder "SUB" give "C:\DATA\SUB\", while
        // file "A.TXT" gives "C:\DATA\A.TXT".
        child->setData(0, PathRole, dir + entry.Name + (entry.Folder ? "\\" : ""));
        child->setData(0, CommandRole, command);
        if (!entry.Folder)
            child->setText(1, FormatSize(entry.Size));
        child->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        child->setText(2, CopyDateText(entry.MTimeNs));
        child->setCheckState(0, state);
        if (entry.Folder)
            child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // A folder that turned out empty loses its expander here.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TCopiesTree::ItemChanged(QTreeWidgetItem* item, int column) {
    if (Changing || column != 0)
        return;
    const QScopedValueRollback guard(Changing, true);
    const Qt::CheckState state = item->checkState(0);
    // A click on a folder checked in part checks it whole.
    CheckBelow(item, state == Qt::PartiallyChecked ? Qt::Checked : state);
    // Parents are worked out from their children's states, so this must come after the entry and
    // what it holds are settled.
    FollowAbove(item->parent());
    emit CheckedChanged();
}

// Reaches only entries already read. A folder not yet opened just takes the state, and Fill hands
// it on to its entries later.
void TCopiesTree::CheckBelow(QTreeWidgetItem* item, Qt::CheckState state) {
    if (item->flags() & Qt::ItemIsUserCheckable)
        item->setCheckState(0, state);
    for (int i = 0; i < item->childCount(); ++i)
        CheckBelow(item->child(i), state);
}

// Climbs to the top entry, recomputing each parent from its direct children, which already sum up
// what lies below them.
void TCopiesTree::FollowAbove(QTreeWidgetItem* item) {
    for (; item != nullptr; item = item->parent()) {
        int checked = 0, unchecked = 0, shown = 0;
        for (int i = 0; i < item->childCount(); ++i) {
            const QTreeWidgetItem* child = item->child(i);
            if (!(child->flags() & Qt::ItemIsUserCheckable))
                continue;
            ++shown;
            checked += child->checkState(0) == Qt::Checked;
            unchecked += child->checkState(0) == Qt::Unchecked;
        }
        // A folder with no checkable child has nothing to follow and keeps its own state.
        if (shown == 0)
            continue;
        // With 3 shown, 3 checked gives Checked and 2 checked gives PartiallyChecked. A child
        // itself checked in part counts in neither total, so its parent is partial too.
        item->setCheckState(0, checked == shown     ? Qt::Checked
                               : unchecked == shown ? Qt::Unchecked
                                                    : Qt::PartiallyChecked);
    }
}

// Stops at a folder checked whole, so its contents are not listed again and copies never read into
// the tree are still covered. Only folders checked in part are searched.
void TCopiesTree::AddChecked(const QTreeWidgetItem* item, QStringList& paths) const {
    if (!(item->flags() & Qt::ItemIsUserCheckable))
        return;
    switch (item->checkState(0)) {
    case Qt::Checked:
        paths << item->data(0, PathRole).toString();
        return;
    case Qt::PartiallyChecked:
        for (int i = 0; i < item->childCount(); ++i)
            AddChecked(item->child(i), paths);
        return;
    case Qt::Unchecked:
        return;
    }
}

QStringList TCopiesTree::CheckedPaths() const {
    QStringList paths;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        AddChecked(Tree->topLevelItem(i), paths);
    return paths;
}

bool TCopiesTree::AnyChecked() const {
    return !CheckedPaths().isEmpty();
}

// Compares without regard to case. A folder must be asked for with its final backslash:
// "C:\DATA\SUB" does not match the entry "C:\DATA\SUB\".
QTreeWidgetItem* TCopiesTree::ItemOf(const QString& path) {
    const QString key = path.toUpper();
    QTreeWidgetItem* found = nullptr;
    // The lambda receives itself as self, since it cannot call itself by name.
    const auto search = [&](auto&& self, QTreeWidgetItem* item) -> void {
        const QString here = item->data(0, PathRole).toString().toUpper();
        if (here == key) {
            found = item;
            return;
        }
        // Goes down only where the path can be. The backslash ending here keeps "C:\DATA\" from
        // matching "C:\DATA2\A.TXT".
        if (!here.endsWith('\\') || !key.startsWith(here))
            return;
        // Reads the folder without expanding it on screen. New entries take the folder's state, so
        // a search does not alter what is checked.
        Fill(item);
        for (int i = 0; i < item->childCount() && found == nullptr; ++i)
            self(self, item->child(i));
    };
    // When one command's tree lacks the path, the next is tried; the first match wins.
    for (int i = 0; i < Tree->topLevelItemCount() && found == nullptr; ++i)
        search(search, Tree->topLevelItem(i));
    return found;
}
