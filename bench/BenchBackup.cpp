// Drives one backup of a source folder into a destination folder, the way a run does, and
// reports how long it took and the longest time the window went without its events:
//   pelkano_bench [--windows] [--modified-only] [--copy-threads N] [--program DIR] <source folder>
//                 <destination folder>
// The source folder is saved as drive C:\ into drive F:\ (so F: receives the tree).
// Without --windows, one command of the engine with a visible status line registered for
// the progress, as on the run page; with it, the program's own windows: the procedure
// list, Save now, the run options, the run page, the summary, and the program's end.
// --copy-threads makes the run's copies on N threads instead of the program's number (0:
// on the run's own thread). --program keeps the program folder in DIR (its drive table made
// anew) rather than in a temporary folder: the destination records the program folder whose
// backup it holds, so a run with modified files only onto a backup made before needs the
// same one. Prints one line: files <n> bytes <n> failed <n> run-ms <ms> max-gap-ms <ms>.
#include "base/RunState.h"
#include "controls/ProgressLabel.h"
#include "dialogs/Discard.h"
#include "dialogs/Oksave.h"
#include "dialogs/Strtsave.h"
#include "engine/BackupRun.h"
#include "engine/CopyPool.h"
#include "platform/DosPath.h"
#include "platform/ProgramSignals.h"
#include "shell/AppTitle.h"
#include "shell/Main.h"
#include "shell/StartUp.h"
#include "store/ParFile.h"
#include "store/Procedure.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

// A timer that fires as often as it can be dispatched: the longest time between two of its
// firings is the longest time the program handled no event.
class GapWatch {
public:
    GapWatch() {
        Timer.setTimerType(Qt::PreciseTimer);
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        Clock.start();
        Last = 0;
        Timer.start();
    }
    void Tick() {
        const qint64 now = Clock.nsecsElapsed();
        MaxGap = std::max(MaxGap, now - Last);
        Last = now;
    }
    // Milliseconds of the whole watch and of its longest gap, the one still open included.
    qint64 ElapsedMs() const { return Clock.elapsed(); }
    double MaxGapMs() {
        Tick();
        return double(MaxGap) / 1e6;
    }
    QTimer Timer;

private:
    QElapsedTimer Clock;
    qint64 Last = 0;
    qint64 MaxGap = 0;
};

// The run page's status line, told the counts as the run goes.
class StatusDisplay : public TRunDisplay {
public:
    explicit StatusDisplay(QLabel* label) : Status(label) {}
    void CommandStarted(const TCommand& /*command*/) override {}
    void ShowProgress(qint64 count, qint64 size) override { Status.ShowProgress(count, size); }
    void FlushProgress() override { Status.FlushProgress(); }

private:
    TProgressLabel Status;
};

void Report(qint64 files, qint64 bytes, qint64 failed, GapWatch& watch) {
    std::printf("files %lld bytes %lld failed %lld run-ms %lld max-gap-ms %.1f\n", files, bytes, failed,
                watch.ElapsedMs(), watch.MaxGapMs());
    std::fflush(stdout);
}

// One command through the run object, with the status line inside a fixed-size window.
int RunEngine(bool modifiedOnly) {
    QWidget window;
    window.setFixedSize(407, 60);
    QLabel status(&window);
    status.setGeometry(8, 20, 391, 20);
    window.show();
    StatusDisplay display(&status);
    QApplication::processEvents();

    GapWatch watch;
    watch.Start();
    TProcedure procedure;
    procedure.Name = "BENCH";
    procedure.DestDir = "F:\\";
    procedure.Commands = {TCommand{"C:\\", true, modifiedOnly}};
    TBackupRun run(procedure, RunState);
    run.SetDisplay(&display);
    run.Start();
    run.WaitForEnd();
    const TRunResult& result = run.Result();
    Report(result.FileCount, result.TotalBytes, result.Discarded.size(), watch);
    return result.Discarded.isEmpty() ? 0 : 1;
}

// The program's windows, as its start-up creates them, over a parameter file of one
// procedure; the run is started by Save now and ends with the program after the summary
// (or the review's Abort).
int RunWindows(const QString& exeDir, bool modifiedOnly) {
    ExeDir = exeDir;
    ParFileName = ExeDir + "PELKANO.PAR";
    TextList lines;
    lines.Add(BuildProcedureLine("BENCH", "F:\\"));
    lines.Add(BuildCommandLine("C:\\", "1", modifiedOnly ? "1" : "0"));
    if (!SaveParFile(ParFileName, lines)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ParFileName));
        return 2;
    }
    SetApplicationTitle();
    QApplication::setQuitOnLastWindowClosed(false);
    ProgramSignalsInstall();
    CreateProgramWindows();
    frmMain->show();
    frmMain->lstProcedure->setCurrentRow(0);

    // Answers each dialog of the run as it comes up, between two of the watch's firings.
    auto* watch = new GapWatch;
    QObject::connect(&watch->Timer, &QTimer::timeout, [watch] {
        if (frmStartSave->isVisible())
            frmStartSave->btnOK->click();
        if (frmDiscard->isVisible()) {
            Report(RunState.RunFileCount, RunState.RunTotalBytes, frmDiscard->lstDiscardIn->count(), *watch);
            frmDiscard->btnAbandon->click();
        }
        if (frmOkSave->isVisible()) {
            Report(RunState.RunFileCount, RunState.RunTotalBytes, 0, *watch);
            frmOkSave->BitBtn1->click();
        }
    });
    QTimer::singleShot(0, [watch] {
        watch->Start();
        frmMain->btnGO->click();
    });
    RunUntilProgramEnd(*frmMain);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    const bool windows = args.removeAll("--windows") > 0;
    const bool modifiedOnly = args.removeAll("--modified-only") > 0;
    const qsizetype threadsAt = args.indexOf("--copy-threads");
    bool threadsOk = true;
    if (threadsAt >= 0) {
        threadsOk = threadsAt + 1 < args.size();
        if (threadsOk)
            SetRunCopyThreads(args[threadsAt + 1].toInt(&threadsOk));
        args.remove(threadsAt, std::min<qsizetype>(2, args.size() - threadsAt));
    }
    const qsizetype programAt = args.indexOf("--program");
    QString program;
    if (programAt >= 0) {
        threadsOk = threadsOk && programAt + 1 < args.size();
        if (programAt + 1 < args.size())
            program = QDir(args[programAt + 1]).absolutePath();
        args.remove(programAt, std::min<qsizetype>(2, args.size() - programAt));
    }
    if (args.size() != 2 || !threadsOk) {
        std::fprintf(stderr,
                     "usage: %s [--windows] [--modified-only] [--copy-threads N] [--program DIR] <source "
                     "folder> <destination folder>\n",
                     argv[0]);
        return 2;
    }

    QTemporaryDir temporary;
    const QString exeDir = program.isEmpty() ? temporary.path() : program;
    QDir().mkpath(exeDir + "/dosdevices");
    for (const char* drive : {"/dosdevices/c:", "/dosdevices/f:"})
        QFile::remove(exeDir + drive);
    QFile::link(QDir(args[0]).absolutePath(), exeDir + "/dosdevices/c:");
    QFile::link(QDir(args[1]).absolutePath(), exeDir + "/dosdevices/f:");
    DosInitDrives(exeDir + "/");
    if (!windows)
        return RunEngine(modifiedOnly);
    // The program ends without unwinding: the folder goes with the process's files.
    temporary.setAutoRemove(false);
    return RunWindows(exeDir + "/", modifiedOnly);
}
