// pelkano-run: one procedure of the program's PELKANO.PAR, run without any window.
#include "base/RunState.h"
#include "base/Texts.h"
#include "platform/ProgramEnd.h"
#include "platform/Terminal.h"
#include "runner/Runner.h"
#include "runner/RunnerArgs.h"
#include "runner/RunnerNotify.h"
#include "runner/RunnerTexts.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

TRunnerArgs Args;
TRunnerOutcome Outcome;

// A scheduled run that did not end well tells the desktop session; the output has said it
// all already. A run ended by a signal was ended by someone who knows.
void NotifyEnd(int code) {
    if (!Args.Notify || code == RunExitSaved || code >= 128)
        return;
    const QString cause = NotifyCauseText(code, Outcome.Left,
                                          Args.Verify    ? TNotifyKind::Verify
                                          : Args.Restore ? TNotifyKind::Restore
                                                         : TNotifyKind::Run,
                                          RunState.CurDestDir);
    QString error;
    if (SendDesktopNotification((Args.Name.isEmpty() ? QString() : PrintableText(Args.Name) + ": ") + cause,
                                error) == TNotifySent::Failed)
        std::fputs(("pelkano-run: " + LangText("notification non envoyée: ", "notification not sent: ") +
                    PrintableText(error) + '\n')
                       .toUtf8()
                       .constData(),
                   stderr);
}

// A stop the run cannot go on from (a source directory that cannot be listed) ends the
// process from inside the run.
void NotifyAtProgramEnd(int code) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        NotifyEnd(code);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("pelkano-run");
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // --version alone is answered here; everything else of the command line by the run.
    Args = ParseRunnerArgs(arguments);
    if (Args.Error.isEmpty() && Args.Version && !Args.Help) {
        std::fputs(RunnerVersionText().toUtf8().constData(), stdout);
        return 0;
    }
    TRunnerOutput output;
    output.Terminal = TerminalIs(stdout);
    output.Columns = TerminalColumns(stdout, 80);
    output.Outcome = &Outcome;
    ProgramEndSetLastWord(NotifyAtProgramEnd);
    const int code = RunnerMain(arguments, output);
    ProgramEndSetLastWord(nullptr);
    NotifyEnd(code);
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}
