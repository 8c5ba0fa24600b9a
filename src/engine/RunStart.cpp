// The checks before a run's first command, and the invalid-directory stop.
#include "engine/RunStart.h"

#include "base/Texts.h"
#include "engine/Backup.h"
#include "engine/DestMarks.h"
#include "engine/FailText.h"
#include "engine/Walk.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFolder.h"
#include "platform/DosNames.h"
#include "platform/DosPath.h"
#include "store/ParFile.h"

#include <cerrno>

// Decides whether a procedure may start, and gives the answer as a TStartCheck whose Fault stays
// None when nothing stands in the way. CheckRunStart stops at the first fault and leaves the steps
// that can change the disk for last. CheckVerifyStart runs it as simulated, then opens the
// destination itself. Failures to reach the folder travel through errno up to SystemFailure, so no
// other call may come between them. NotReadyText turns a NotReady or OtherOwner result into one
// line.
bool CopiesLandOnSource(const QString& sourceDir, const QString& destDir) {
    const QString copies = DestinationPath(sourceDir, destDir);
    DosFileId copiesId, sourceId;
    // Identities settle it only when both folders exist, and then two spellings of one folder
    // count as equal. A copies folder not made yet leaves the comparison to the paths.
    if (DosGetFileId(copies, copiesId) && DosGetFileId(sourceDir, sourceId))
        return copiesId == sourceId;
    return UpperAZ(copies) == UpperAZ(sourceDir);
}

QString NotReadyText(const TStartCheck& check) {
    const DosDriveInfo drive = DosDriveOf(check.Dir);
    const QString folder = drive.Mapped ? DosPrintableText(DosNameFromHost(drive.Folder))
                                        : LangText("absent de dosdevices/", "not in dosdevices/");
    return LangText("destination inaccessible: ", "destination not reachable: ") +
           DosPrintableText(check.Dir) + " - " + LangText("lecteur ", "drive ") +
           DosPrintableText(drive.Name) + " = " + folder + " - " +
           (check.Fault == TStartFault::OtherOwner ? DosPrintableText(check.Owner)
                                                   : FailReasonText(check.Reason, false));
}

namespace {

// Reaches the destination folder, making it when missing; false with errno saying why not.
bool ReachDestination(const QString& destDir) {
    if (!DosDriveOf(destDir).Ready) {
        errno = ENODEV;
        return false;
    }
    DosFolder folder;
    if (DosOpenFolder(destDir, folder))
        return true;
    // Only a missing folder is worth making; any other error goes back with its errno untouched.
    if (errno != ENOENT)
        return false;
    if (!ForceDirs(destDir))
        return false;
    return DosOpenFolder(destDir, folder);
}

} // namespace

TStartCheck CheckRunStart(const TProcedure& procedure, bool simulate) {
    const QString& written = procedure.DestDir;
    if (!IsAcceptedDir(written))
        return {TStartFault::InvalidDir, written, {}};
    const QString destDir = DirForPaths(written);
    const QList<TCommand>& commands = procedure.Commands;
    // Every source is checked before any copies folder is compared, so a refused source in the
    // last command is reported ahead of an overlap in the first.
    for (const TCommand& command : commands) {
        if (!IsAcceptedDir(command.SourceDir))
            return {TStartFault::InvalidDir, command.SourceDir, {}};
    }
    for (const TCommand& command : commands) {
        if (CopiesLandOnSource(CommandSourceDir(command), destDir))
            return {TStartFault::InvalidDir, destDir, {}};
    }
    // Must stay ahead of the next two steps, which may make the folder and write the owner mark.
    if (simulate || commands.isEmpty())
        return {};
    if (!ReachDestination(destDir))
        return {TStartFault::NotReady, destDir, SystemFailure()};
    const TClaimResult claim = ClaimDestination(destDir);
    if (claim.Outcome == TClaim::Unreadable)
        return {TStartFault::NotReady, destDir, {TFailCause::System, claim.Error}};
    if (claim.Outcome == TClaim::Other)
        return {TStartFault::OtherOwner, destDir, {}, OtherOwnerText(destDir, claim.Owner)};
    return {};
}

TStartCheck CheckVerifyStart(const TProcedure& procedure) {
    // As a simulated run checks it: nothing is made, the destination folder included.
    TStartCheck check = CheckRunStart(procedure, true);
    if (check.Fault != TStartFault::None || procedure.Commands.isEmpty())
        return check;
    const QString destDir = DirForPaths(procedure.DestDir);
    if (!DosDriveOf(destDir).Ready) {
        // No system call has failed here, so the reason is set by hand for SystemFailure below.
        errno = ENODEV;
    } else if (DosFolder folder; DosOpenFolder(destDir, folder)) {
        return check;
    }
    return {TStartFault::NotReady, destDir, SystemFailure()};
}
