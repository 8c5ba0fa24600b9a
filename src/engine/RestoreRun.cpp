// The restore as a work of the run pool: its reports posted to the owner's thread, its
// counts handed over at the end.
#include "engine/RestoreRun.h"

TRestoreRun::TRestoreRun(const TProcedure& procedure, const TRestoreOptions& options, QObject* parent)
    : TRunWork(TCancelAt::Unwind, parent), Procedure(procedure), Restorer(options) {
    Restorer.Display = Reports();
    Restorer.CommandStarted = [this](const QString& copiesDir, const QString& targetDir) {
        Post([this, copiesDir = Unshared(copiesDir), targetDir = Unshared(targetDir)] {
            emit CommandStarted(copiesDir, targetDir);
        });
    };
    Restorer.WouldRestore = [this](const QString& target) {
        Post([this, target = Unshared(target)] { emit WouldRestore(target); });
    };
    Restorer.NotRestored = [this](const TRestoreFailure& failure) {
        Post([this, failure = TRestoreFailure{Unshared(failure.Target), failure.Fault, failure.Reason}] {
            emit NotRestored(failure);
        });
    };
}

TRestoreRun::~TRestoreRun() {
    Join(); // the work uses the restore's members
}

void TRestoreRun::Start() {
    Launch(
        [this] {
            for (const TCommand& command : Procedure.Commands)
                Restorer.RestoreCommand(command);
            // Success is told once the restored files are on their disks.
            Flushed = Restorer.Flush();
        },
        [this]() -> Work {
            const TRestoreResult result{Restorer.Files, Restorer.Bytes, Restorer.Identical, Restorer.Failures,
                                        Flushed};
            return [this, result] { Shown = result; };
        });
}
