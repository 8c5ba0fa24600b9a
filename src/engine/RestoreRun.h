#pragma once
// The restore of a procedure's copies as a run object: every command's restore (TRestore)
// and the flush of what was restored done as a work of the Runs pool, what it tells
// delivered on the owner's thread in the order it was told, cancellable at its next step (a
// copy under way is abandoned, its temporary removed and its target left as it was). Qt
// Core only.

#include "engine/Restore.h"
#include "engine/RunWork.h"
#include "store/Procedure.h"

#include <QMetaType>
#include <QString>

Q_DECLARE_METATYPE(TRestoreFailure)

struct TRestoreResult {
    qint64 Files = 0; // restored (or, simulating, to be restored)
    qint64 Bytes = 0;
    qint64 Identical = 0; // already at the target as they are in the copies
    qint64 Failures = 0;  // not restored
    // The restored files were put on their disks (false too when the restore was cancelled).
    bool Flushed = false;
};

class TRestoreRun : public TRunWork {
    Q_OBJECT
public:
    TRestoreRun(const TProcedure& procedure, const TRestoreOptions& options, QObject* parent = nullptr);
    ~TRestoreRun() override;
    TRestoreRun(const TRestoreRun&) = delete;
    TRestoreRun& operator=(const TRestoreRun&) = delete;

    // Starts the restore of every command, then the flush; returns at once. Ended follows
    // once it is over. Once per object.
    void Start();
    // The outcome, complete once Ended is emitted (owner's thread).
    const TRestoreResult& Result() const { return Shown; }

signals:
    // A command begins: the folder of its copies and the folder they go back to.
    void CommandStarted(const QString& copiesDir, const QString& targetDir);
    // A simulation found an entry it would restore.
    void WouldRestore(const QString& target);
    // An entry (or a folder and everything in it) that is not restored.
    void NotRestored(const TRestoreFailure& failure);

private:
    TProcedure Procedure;
    TRestore Restorer; // the work's
    bool Flushed = false;
    TRestoreResult Shown;
};
