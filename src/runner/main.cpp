// pelkano-run: one procedure of the program's PELKANO.PAR, run without any window.
#include "platform/Terminal.h"
#include "runner/Runner.h"
#include "runner/RunnerArgs.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("pelkano-run");
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // --version alone is answered here; everything else of the command line by the run.
    const TRunnerArgs args = ParseRunnerArgs(arguments);
    if (args.Error.isEmpty() && args.Version && !args.Help) {
        std::fputs(RunnerVersionText().toUtf8().constData(), stdout);
        return 0;
    }
    TRunnerOutput output;
    output.Terminal = TerminalIs(stdout);
    output.Columns = TerminalColumns(stdout, 80);
    const int code = RunnerMain(arguments, output);
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}
