// pelkano-run: one procedure of the program's PELKANO.PAR, run without any window.
#include "base/RunState.h"
#include "base/Texts.h"
#include "platform/Terminal.h"
#include "runner/Runner.h"
#include "runner/RunnerArgs.h"
#include "runner/RunnerNotify.h"
#include "runner/RunnerTexts.h"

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
    TRunnerOutcome outcome;
    output.Outcome = &outcome;
    const int code = RunnerMain(arguments, output);
    // A scheduled run that did not end well tells the desktop session; the output has
    // said it all already.
    if (args.Notify && code != RunExitSaved) {
        const QString cause = NotifyCauseText(code, outcome.Left, args.Verify, RunState.CurDestDir);
        QString error;
        if (SendDesktopNotification(
                (args.Name.isEmpty() ? QString() : PrintableText(args.Name) + ": ") + cause, error) ==
            TNotifySent::Failed)
            std::fputs(("pelkano-run: " + LangText("notification non envoyée: ", "notification not sent: ") +
                        PrintableText(error) + '\n')
                           .toUtf8()
                           .constData(),
                       stderr);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}
