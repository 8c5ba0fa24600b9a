// The unattended run: the program folder, its lock, the procedure, the commands, one
// retry of what failed, and the summary.
#include "runner/Runner.h"

#include "base/Format.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "engine/FailText.h"
#include "engine/RunSession.h"
#include "engine/RunStart.h"
#include "platform/DosEntry.h"
#include "platform/DosNames.h"
#include "platform/DosPath.h"
#include "platform/HostFile.h"
#include "platform/Instance.h"
#include "platform/MsgBox.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramSignals.h"
#include "runner/RunnerArgs.h"
#include "runner/RunnerDisplay.h"
#include "runner/RunnerNotify.h"
#include "runner/RunnerRestore.h"
#include "runner/RunnerTexts.h"
#include "runner/RunnerVerify.h"
#include "store/ParFile.h"
#include "store/Procedure.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {

constexpr const char* Name = "pelkano-run: ";
constexpr int LockPollMs = 100;

void Say(std::FILE* stream, const QString& text) {
    std::fputs((text + '\n').toUtf8().constData(), stream);
    std::fflush(stream);
}

// The program folder, host form ending with "/"; empty when --folder names no folder.
QString ProgramFolder(const TRunnerArgs& args) {
    if (args.Folder.isEmpty())
        return HostExeDir();
    return HostFolderPath(args.Folder);
}

// Reads PELKANO.PAR; false, with the message printed, when it is missing or cannot be read
// (a file larger than the line list holds included).
bool ReadParameters(const TRunnerOutput& output, TextList& lstParms, QStringList& names) {
    const HostReadResult read = LoadParFile(ParFileName, lstParms, names);
    if (read != HostReadResult::Read) {
        Say(output.Err,
            Name +
                (read == HostReadResult::Missing
                     ? LangText("fichier de paramètres introuvable: ", "cannot find the parameter file: ")
                     : LangText("impossible de lire le fichier de paramètres: ",
                                "cannot read the parameter file: ")) +
                PrintableText(ParFileName));
        return false;
    }
    return true;
}

void PrintList(const TRunnerOutput& output, const TextList& lstParms) {
    for (const TProcedure& procedure : ProceduresOf(lstParms)) {
        Say(output.Out,
            PrintableText(procedure.Name) + " -> " + PrintableText(DirForPaths(procedure.DestDir)));
        for (const TCommand& command : procedure.Commands)
            Say(output.Out, "  " + PrintableText(DirForPaths(command.SourceDir)) + " - " +
                                LangText("sous-répertoires: ", "sub-directories: ") +
                                YesNoText(command.SubDirs) + " - " +
                                LangText("fichiers modifiés seulement: ", "only modified files: ") +
                                YesNoText(command.ModifiedOnly));
    }
}

// Waits for the lock on the program folder; false when another instance still holds it.
// The wait is an event loop: the signals that end the program end it meanwhile.
bool TakeInstanceLock(const TRunnerOutput& output, int waitSeconds) {
    if (!PreviousInstanceRunning(ExeDir))
        return true;
    if (waitSeconds > 0)
        Say(output.Out,
            LangText("Attente de la fin de l'autre instance sur ", "Waiting for the other instance on ") +
                PrintableText(ExeDir) + LangText(" (au plus ", " (at most ") + QString::number(waitSeconds) +
                " s)");
    QElapsedTimer waited;
    waited.start();
    bool taken = false;
    if (waitSeconds > 0) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            taken = !PreviousInstanceRunning(ExeDir);
            if (taken || waited.elapsed() >= qint64(waitSeconds) * 1000)
                loop.quit();
        });
        poll.start(LockPollMs);
        loop.exec();
    }
    if (taken)
        return true;
    Say(output.Err, Name +
                        LangText("le programme ou une autre sauvegarde est en cours sur ",
                                 "the program or another run is running on ") +
                        PrintableText(ExeDir));
    return false;
}

// Whether the run saves only modified files for at least one of its commands: the archive
// attributes it goes by are shared by every procedure, whatever its destination.
bool SavesOnlyModified(const TProcedure& procedure, bool saveAll) {
    return !saveAll && std::any_of(procedure.Commands.begin(), procedure.Commands.end(),
                                   [](const TCommand& command) { return command.ModifiedOnly; });
}

// The stop of a start check, as the check gave it.
TStartCheck CheckOf(const TRunStop& stop) {
    const TStartFault fault = stop.Kind == TStopKind::InvalidDir   ? TStartFault::InvalidDir
                              : stop.Kind == TStopKind::OtherOwner ? TStartFault::OtherOwner
                                                                   : TStartFault::NotReady;
    return {fault, stop.Dir, stop.Reason, stop.Owner};
}

int ExitCodeOf(TRunExit exit) {
    switch (exit) {
    case TRunExit::Saved:
        return RunExitSaved;
    case TRunExit::NotSaved:
        return RunExitNotSaved;
    case TRunExit::CannotRun:
        return RunExitInvalid;
    case TRunExit::NotReady:
        return RunExitNotReady;
    }
    return RunExitInvalid;
}

int RunProcedureUnattended(const TRunnerOutput& output, const TRunnerArgs& args,
                           const TProcedure& procedure) {
    TRunnerDisplay display(output.Out, output.Terminal, output.Columns);
    // A box the engine would show is a line on the error stream.
    MsgSetSink([&display, &output](const MsgRecord& box) {
        QString text = box.Text;
        text.replace("\r\n", " ").replace('\n', ' ');
        while (text.contains("  "))
            text.replace("  ", " ");
        display.LineTo(output.Err, Name + PrintableText(text));
        return MsgAnswer::Ok;
    });
    // The sink is let go however the run ends.
    struct SinkScope {
        SinkScope() = default;
        SinkScope(const SinkScope&) = delete;
        SinkScope& operator=(const SinkScope&) = delete;
        ~SinkScope() { MsgSetSink({}); }
    } const sinkScope;

    RunState.CurProcName = args.Name;
    RunState.CurProcLine = int(procedure.Line);
    RunState.CurDestDir = DirForPaths(procedure.DestDir);
    RunState.OptSaveAll = args.SaveAll;
    RunState.OptSimulate = args.Simulate;
    display.Line(LangText("Procédure ", "Procedure ") + PrintableText(args.Name) + " - " +
                 LangText("Répertoire destination: ", "Destination directory: ") +
                 PrintableText(RunState.CurDestDir) + " - " +
                 QString(RunOptionsText(args.SaveAll, args.Simulate)).replace("\r\n", ", "));

    // Looked at before the start check, which makes a missing destination folder.
    const bool newDestination = DosGetAttr(RunState.CurDestDir) < 0;
    QElapsedTimer took;
    // The run works on its own thread; this one takes the signals meanwhile.
    TRunSession session({procedure, {args.SaveAll, args.Simulate}, TRetryPolicy::Once});
    session.SetDisplay(&display);
    QObject::connect(&session, &TRunSession::Checked, [&] {
        // A new disk holds no copy of the files an earlier run of any procedure saved: say
        // so, also when simulating, whose count is what the run would save.
        if (newDestination && SavesOnlyModified(procedure, args.SaveAll))
            display.Line(LangText("première sauvegarde vers cette destination: seuls les fichiers "
                                  "modifiés depuis une sauvegarde précédente sont sauvegardés; --all "
                                  "sauvegarde tous les fichiers",
                                  "first backup to this destination: only files modified since any "
                                  "earlier backup are saved; --all saves every file"));
        took.start();
    });
    QObject::connect(&session, &TRunSession::RetryBegins, [&display](qsizetype entries) {
        display.Line(
            LangText("Nouvel essai des fichiers non sauvegardés: ", "Retrying the files not saved: ") +
            QString::number(entries));
    });
    const TRunOutcome& outcome = session.Run();
    const TRunStop& stop = outcome.Stop;
    // A destination the run cannot work on stops it before any command, with one line.
    if (stop.Kind == TStopKind::InvalidDir || stop.Kind == TStopKind::NotReady ||
        stop.Kind == TStopKind::OtherOwner) {
        display.LineTo(output.Err, Name + StartFaultText(CheckOf(stop)));
        return ExitCodeOf(outcome.Exit());
    }
    // A run that could not go on says why in one line, and no more.
    if (stop.Kind == TStopKind::CannotGoOn) {
        ShowMessage(MsgKind::Error, stop.Text, MsgButtons::Ok);
        return ExitCodeOf(outcome.Exit());
    }
    display.Finish();
    for (const TDiscarded& entry : outcome.Discarded)
        display.Line(LangText("Non sauvegardé: ", "Not saved: ") + PrintableText(entry.Source) + ": " +
                     FailReasonText(entry.Reason, entry.Source.endsWith('\\')));
    RunState.RunFileCount = outcome.FileCount;
    RunState.RunTotalBytes = outcome.TotalBytes;
    display.Line((args.Simulate ? LangText("Simulation: ", "Simulation: ") : QString()) +
                 LangText("Fichiers sauvegardés: ", "Saved files: ") + FormatThousands(outcome.FileCount) +
                 " - " + FormatSize(outcome.TotalBytes) + " - " +
                 LangText("non sauvegardés: ", "not saved: ") + FormatThousands(outcome.Discarded.size()) +
                 " - " + LangText("durée: ", "time: ") + FormatDuration(took.elapsed()));
    // A disk that failed or went away stopped the run: what was saved up to then is told
    // above, and the stop names the disk as a destination not reachable.
    if (stop.Kind == TStopKind::DestinationLost)
        display.LineTo(output.Err, Name + NotReadyText({TStartFault::NotReady, stop.Dir, stop.Reason}));
    if (output.Outcome)
        output.Outcome->Left = outcome.Discarded.size();
    return ExitCodeOf(outcome.Exit());
}

} // namespace

int RunnerMain(const QStringList& arguments, const TRunnerOutput& output) {
    const TRunnerArgs args = ParseRunnerArgs(arguments);
    if (!args.Error.isEmpty()) {
        Say(output.Err, Name + args.Error);
        Say(output.Err, LangText("Essayez pelkano-run --help.", "Try pelkano-run --help."));
        return RunExitInvalid;
    }
    if (args.Help) {
        std::fputs(RunnerHelpText().toUtf8().constData(), output.Out);
        return RunExitSaved;
    }
    // Ctrl+C, kill and logging out end the run at its next step, as 128 + the signal.
    ProgramSignalsInstall(SignalExitCode::FromSignal);

    ExeDir = ProgramFolder(args);
    if (ExeDir.isEmpty()) {
        Say(output.Err,
            Name + LangText("dossier du programme introuvable: ", "cannot find the program folder: ") +
                PrintableText(args.Folder));
        return RunExitInvalid;
    }
    // Whoever controls the folder's parameter file and drive table chooses what the run
    // reads and where it writes: a folder in other users' hands is refused.
    const ProgramFolderFault fault = CheckProgramFolder(ExeDir);
    if (!fault.Path.isEmpty()) {
        Say(output.Err,
            Name + LangText("dossier du programme refusé: ", "program folder refused: ") +
                PrintableText(fault.Path) +
                (fault.OtherOwner ? LangText(" appartient à un autre utilisateur", " belongs to another user")
                                  : LangText(" est modifiable par tous", " is writable by everyone")));
        return RunExitInvalid;
    }
    ParFileName = ExeDir + "PELKANO.PAR";
    TextList lstParms(ParListCapacity);
    QStringList names;
    if (args.List) {
        // Only read: the list is printed while the program or a run holds the folder too.
        if (!ReadParameters(output, lstParms, names))
            return RunExitInvalid;
        PrintList(output, lstParms);
        return RunExitSaved;
    }
    // The procedures are read once the folder is held, so that a run that waited runs
    // them as the instance it waited for left them (a procedure deleted or moved meanwhile).
    // A backup's end is recorded for the Schedule window (not a check, a restore or a simulation).
    const bool recorded = !args.Verify && !args.Restore && !args.Simulate;
    if (!TakeInstanceLock(output, args.WaitSeconds)) {
        if (recorded)
            RecordRunEnd(args.Name, RunExitOtherInstance, 0, {});
        return RunExitOtherInstance;
    }
    if (!ReadParameters(output, lstParms, names))
        return RunExitInvalid;
    // The procedure is found as the run button finds it: letter case counts.
    const qsizetype procLine = FindProcLineExact(lstParms, args.Name);
    if (procLine < 0) {
        Say(output.Err, Name + LangText("aucune procédure de ce nom: ", "no procedure of that name: ") +
                            PrintableText(args.Name));
        return RunExitInvalid;
    }
    DosInitDrives(ExeDir);
    if (args.Restore)
        return RestoreProcedureUnattended(output, args, ProcedureAt(lstParms, procLine));
    if (args.Verify)
        return VerifyProcedureUnattended(output, args, ProcedureAt(lstParms, procLine));
    const int code = RunProcedureUnattended(output, args, ProcedureAt(lstParms, procLine));
    if (recorded)
        RecordRunEnd(args.Name, code, output.Outcome != nullptr ? output.Outcome->Left : 0,
                     RunState.CurDestDir);
    return code;
}
