#pragma once
// The destination's own entries, at the top of a procedure's destination folder: the owner
// mark PELKANO.OWN, which records whose backup the folder holds (user, machine, program
// folder), and the folder PELKANO.OLD of replaced entries, where a copy whose source changed
// kind (a file that became a folder, a folder that became a file or a link, and the like) is
// moved aside instead of being deleted, in one folder per run named by its date and time.
// No copy is ever made onto them, and the check and the restore leave them out.

#include "engine/CopyTree.h"
#include "platform/DosFolder.h"

#include <QDateTime>
#include <QString>

#include <memory>

inline const QString OwnerMarkName = QStringLiteral("PELKANO.OWN");
inline const QString ReplacedFolderName = QStringLiteral("PELKANO.OLD");

// Whether the entry `name` of the folder dosDir is one of them: dosDir is the destination
// folder destDir and the name is one of their names (both compared the DOS way).
bool IsDestMark(const QString& destDir, const QString& dosDir, const QString& name);
// Whether a copy's destination path is one of them or lies in the folder of replaced entries.
bool LandsOnDestMark(const QString& destDir, const QString& destination);

// Whose backup a destination holds.
struct TDestOwner {
    QString User;
    QString Machine;
    QString Folder; // the program folder
    bool operator==(const TDestOwner&) const = default;
};
// The owner a run of this process writes: the user running, this machine, the program folder.
TDestOwner RunOwner();

enum class TClaim {
    Ours,       // the mark names this run's owner, or was written now
    Other,      // the mark names another owner
    Unreadable, // the mark is there but cannot be read (Error)
};
struct TClaimResult {
    TClaim Outcome = TClaim::Ours;
    TDestOwner Owner; // Other: whose backup the destination holds
    int Error = 0;
};
// Reads the owner mark of the destination folder destDir; one without a mark gets this run's
// owner's (a mark that cannot be written is left for the next run to write).
TClaimResult ClaimDestination(const QString& destDir);
// Why a run stops at a destination of another owner, and how to take it over.
QString OtherOwnerText(const QString& destDir, const TDestOwner& owner);

// Where a run moves aside the copies of entries that changed kind.
class TReplacedPlace {
public:
    // For a run of destDir that started at `start`.
    TReplacedPlace(QString destDir, const QDateTime& start);
    // The folder of this run's replaced entries: destDir\PELKANO.OLD\yyyy-MM-dd hh.mm.ss\.
    const QString& RunDir() const { return Dir; }
    bool IsFor(const QString& destDir) const { return destDir == DestDir; }
    // Moves the entry `name` of the held folder `folder` of the destination (its DOS path below
    // destDir kept below RunDir()), never over anything; `refuse` as DosMoveEntryIn takes it.
    // The DOS path it went to, or empty (errno says why).
    QString MoveAside(const DosFolder& folder, const QString& name,
                      const std::function<bool(const DosFileId&)>& refuse = {});

private:
    QString DestDir;
    QString Dir;
    TCopyTree Tree;
};
