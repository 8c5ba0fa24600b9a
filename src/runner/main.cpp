// pelkano-run: one procedure of the program's PELKANO.PAR, run without any window.
#include "platform/Terminal.h"
#include "runner/Runner.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("pelkano-run");
    TRunnerOutput output;
    output.Terminal = TerminalIs(stdout);
    output.Columns = TerminalColumns(stdout, 80);
    const int code = RunnerMain(QCoreApplication::arguments().mid(1), output);
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}
