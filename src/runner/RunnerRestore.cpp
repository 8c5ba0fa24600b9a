// pelkano-run --restore: the command line's folder and paths checked, the engine's restore
// of every command told on the output, and the summary.
#include "runner/RunnerRestore.h"

#include "base/Format.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "engine/Restore.h"
#include "engine/RestoreChoice.h"
#include "engine/RestoreRun.h"
#include "engine/RunStart.h"
#include "engine/Walk.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosPath.h"
#include "platform/HostFile.h"
#include "runner/RunnerTexts.h"
#include "store/ParFile.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>

namespace {

constexpr const char* Name = "pelkano-run: ";

// Whether a path names its drive or network share: a restore goes to no folder taken from
// the current one.
bool IsFullDosPath(const QString& path) {
    return path.startsWith(QLatin1String("\\\\")) ||
           (path.size() >= 3 && path[1] == ':' && path[2] == '\\' && path[0].isLetter());
}

// The DOS form of the --to folder, ending with a backslash; empty when it names no folder
// that a drive holds.
QString ToFolderDos(const QString& hostFolder) {
    const QString host = HostFolderPath(hostFolder);
    if (host.isEmpty())
        return QString();
    const QString dos = DosFromHost(QFile::encodeName(host));
    if (dos.isEmpty())
        return QString();
    return dos.endsWith('\\') ? dos : dos + '\\';
}

} // namespace

int RestoreProcedureUnattended(const TRunnerOutput& output, const TRunnerArgs& args,
                               const TProcedure& procedure) {
    TRunnerDisplay display(output.Out, output.Terminal, output.Columns);
    const auto stop = [&](const QString& text, int code) {
        display.LineTo(output.Err, Name + text);
        return code;
    };
    // The procedure as a run would check it, its destination only looked at.
    const TStartCheck check = CheckRunStart(procedure, true);
    if (check.Fault != TStartFault::None)
        return stop(StartFaultText(check), RunExitInvalid);

    TRestoreOptions options;
    options.DestDir = DirForPaths(procedure.DestDir);
    options.Replace = args.Replace;
    options.Simulate = args.Simulate;
    if (!args.To.isEmpty()) {
        options.ToDir = ToFolderDos(args.To);
        if (options.ToDir.isEmpty())
            return stop(LangText("dossier introuvable pour --to: ", "cannot find the folder of --to: ") +
                            PrintableText(args.To),
                        RunExitInvalid);
    }
    for (const QString& path : args.RestorePaths) {
        const QString full = IsFullDosPath(path) ? DosExpandPath(path) : QString();
        if (full.isEmpty())
            return stop(LangText("chemin DOS complet attendu (C:\\DOSSIER): ",
                                 "a full DOS path is needed (C:\\FOLDER): ") +
                            PrintableText(path),
                        RunExitInvalid);
        options.Paths << full;
    }
    // Every path given belongs to a command of the procedure: a path mistyped restores
    // nothing, and says so before anything is done.
    for (const QString& path : std::as_const(options.Paths)) {
        bool covered = false;
        for (const TCommand& command : procedure.Commands) {
            const QString root = CommandSourceDir(command);
            covered = covered || DosPathWithin(root, path) || DosPathWithin(path, root);
        }
        if (!covered)
            return stop(LangText("aucune commande de la procédure ne sauvegarde ",
                                 "no command of the procedure saves ") +
                            PrintableText(path),
                        RunExitInvalid);
    }

    // The copies must be there to be read: a disk not connected is said as a run says it.
    const QString& destDir = options.DestDir;
    RunState.CurDestDir = destDir; // what a notification of a destination not reachable names
    const int destAttr = DosDriveOf(destDir).Ready ? DosGetAttr(destDir) : -1;
    if (destAttr < 0 || !(destAttr & faDirectory)) {
        const int error = !DosDriveOf(destDir).Ready ? ENODEV : destAttr < 0 ? errno : ENOTDIR;
        return stop(NotReadyText(TStartCheck{TStartFault::NotReady, destDir, {TFailCause::System, error}}),
                    RunExitNotReady);
    }

    // A path that selects no copy (a typo, a wildcard, a name typed otherwise than it is
    // printed) restores nothing: said before anything is done.
    for (const QString& path : std::as_const(options.Paths)) {
        bool found = false;
        for (const TCommand& command : procedure.Commands)
            found = found || RestorePathHasCopy(destDir, command, path);
        if (!found)
            return stop(LangText("aucune copie ne correspond à ", "no copy matches ") + PrintableText(path),
                        RunExitInvalid);
    }
    // Restoring into the copies, or into a source, would mix the restored files with what
    // the next run saves or compares.
    switch (options.ToDir.isEmpty() ? TRestoreToFault::None : RestoreToFault(procedure, options.ToDir)) {
    case TRestoreToFault::InCopies:
        return stop(LangText("--to désigne un dossier des copies de la procédure: ",
                             "--to names a folder of the procedure's copies: ") +
                        PrintableText(args.To),
                    RunExitInvalid);
    case TRestoreToFault::InSource:
        return stop(LangText("--to désigne un dossier d'une source de la procédure: ",
                             "--to names a folder of a source of the procedure: ") +
                        PrintableText(args.To),
                    RunExitInvalid);
    case TRestoreToFault::None:
        break;
    }

    display.Line(
        LangText("Restauration de la procédure ", "Restore of procedure ") + PrintableText(args.Name) +
        " - " + LangText("Répertoire destination: ", "Destination directory: ") + PrintableText(destDir) +
        " - " + LangText("vers: ", "to: ") +
        (options.ToDir.isEmpty() ? LangText("les répertoires sources", "the source directories")
                                 : PrintableText(options.ToDir)) +
        (args.Replace ? LangText(" - remplacer les fichiers différents", " - replace files that differ")
                      : QString()) +
        (args.Simulate ? LangText(" - simulation", " - simulation") : QString()));

    QElapsedTimer took;
    took.start();
    // The restore works on its own thread; this one takes the signals meanwhile.
    TRestoreRun restore(procedure, options);
    restore.SetDisplay(&display);
    QObject::connect(&restore, &TRestoreRun::CommandStarted, &restore,
                     [&display](const QString& copiesDir, const QString& targetDir) {
                         display.Line(LangText("Copies: ", "Copies: ") + PrintableText(copiesDir) + " -> " +
                                      PrintableText(targetDir));
                     });
    QObject::connect(&restore, &TRestoreRun::WouldRestore, &restore, [&display](const QString& target) {
        display.Line(LangText("À restaurer: ", "Would restore: ") + PrintableText(target));
    });
    QObject::connect(&restore, &TRestoreRun::NotRestored, &restore,
                     [&display](const TRestoreFailure& failure) {
                         display.Line(LangText("Non restauré: ", "Not restored: ") +
                                      PrintableText(failure.Target) + ": " + RestoreFailText(failure));
                     });
    restore.Start();
    restore.WaitForEnd();
    const TRestoreResult& result = restore.Result();
    const bool flushed = result.Flushed;
    display.Finish();
    if (!flushed)
        display.LineTo(output.Err,
                       Name + LangText("les fichiers restaurés n'ont pas pu être écrits sur le disque",
                                       "the restored files could not be put on the disk"));
    display.Line((args.Simulate ? LangText("Simulation: ", "Simulation: ") : QString()) +
                 LangText("Fichiers restaurés: ", "Restored files: ") + FormatThousands(result.Files) +
                 " - " + FormatSize(result.Bytes) + " - " + LangText("déjà en place: ", "already there: ") +
                 FormatThousands(result.Identical) + " - " + LangText("non restaurés: ", "not restored: ") +
                 FormatThousands(result.Failures) + " - " + LangText("durée: ", "time: ") +
                 FormatDuration(took.elapsed()));
    if (output.Outcome)
        output.Outcome->Left = result.Failures;
    return result.Failures == 0 && flushed ? RunExitSaved : RunExitNotSaved;
}
