// Drives one command of a backup run without the program's windows, the way a run does:
// a visible status label as the run's display of its counts, events processed throughout.
//   pelkano_bench <source folder> <destination folder> [--modified-only]
// The source folder is saved as drive C:\ into drive F:\ (so F: receives the tree).
#include "base/RunState.h"
#include "controls/ProgressLabel.h"
#include "engine/Walk.h"
#include "platform/DosFs.h"
#include "store/ParFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace {

// The run page's status line, told the counts as the run goes.
class StatusDisplay : public TRunDisplay {
public:
    explicit StatusDisplay(QLabel* label) : Status(label) {}
    void CommandStarted(const TDiscardOrigin& /*command*/) override {}
    void ShowProgress(qint64 count, qint64 size) override { Status.ShowProgress(count, size); }
    void FlushProgress() override { Status.FlushProgress(); }

private:
    TProgressLabel Status;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s <source folder> <destination folder> [--modified-only]\n", argv[0]);
        return 2;
    }
    const bool modifiedOnly = args.contains("--modified-only");

    QTemporaryDir exeDir;
    QDir().mkpath(exeDir.path() + "/dosdevices");
    QFile::link(QDir(args[1]).absolutePath(), exeDir.path() + "/dosdevices/c:");
    QFile::link(QDir(args[2]).absolutePath(), exeDir.path() + "/dosdevices/f:");
    DosInitDrives(exeDir.path() + "/");

    // The status line inside a fixed-size window, as on the run page.
    QWidget window;
    window.setFixedSize(407, 60);
    QLabel status(&window);
    status.setGeometry(8, 20, 391, 20);
    window.show();
    StatusDisplay display(&status);

    TextList dir, discardIn, discardOut;
    RunState.CurDestDir = "F:\\";
    TRunContext ctx{RunState, dir, discardIn, discardOut, &display};
    RunCommand(ctx, BuildCommandLine("C:\\", "1", modifiedOnly ? "1" : "0"));

    std::printf("files %lld bytes %lld failed %lld status \"%s\"\n", RunState.FileCount, RunState.TotalBytes,
                discardIn.Count(), status.text().toLocal8Bit().constData());
    return discardIn.IsEmpty() ? 0 : 1;
}
