#pragma once
// The copies of a procedure as a tree with check boxes: one top entry per command (its
// source directory), folders read through the engine only when they are first opened, so
// that a large backup shows at once. Checking a folder checks what it holds; a folder
// whose entries are checked in part shows so. What is checked gives the restore's paths.

#include "store/Procedure.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

class TCopiesTree : public QObject {
    Q_OBJECT
public:
    // Column 0 the names, 1 the copies' sizes, 2 their dates.
    explicit TCopiesTree(QTreeWidget* tree);

    // Shows the procedure's commands, none opened, all checked. destDir: the procedure's
    // destination directory ending with a backslash.
    void Load(const TProcedure& procedure, const QString& destDir);
    // The full DOS paths of the entries checked, each folder checked whole given as the
    // folder alone (ending with a backslash); empty when nothing is checked.
    QStringList CheckedPaths() const;
    // Whether anything is checked.
    bool AnyChecked() const;
    // The entry of a full DOS path among those shown (opening the folders on its way), or null.
    QTreeWidgetItem* ItemOf(const QString& path);
    // Opens a folder entry's copies now (done when it is first expanded).
    void Fill(QTreeWidgetItem* item);

signals:
    // What is checked has changed.
    void CheckedChanged();

private:
    void ItemChanged(QTreeWidgetItem* item, int column);
    void CheckBelow(QTreeWidgetItem* item, Qt::CheckState state);
    void FollowAbove(QTreeWidgetItem* item);
    void AddChecked(const QTreeWidgetItem* item, QStringList& paths) const;

    QTreeWidget* Tree;
    TProcedure Procedure;
    QString DestDir;
    bool Changing = false; // the tree's own changes do not start another round
};

// A modification time (nanoseconds since the epoch) as the tree shows it:
// "yyyy-MM-dd hh:mm", local time; empty for 0.
QString CopyDateText(qint64 mtimeNs);
