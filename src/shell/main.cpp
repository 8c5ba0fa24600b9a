// Start-up: answers --help and --version (and refuses any other argument) before anything
// else, then names the program, maps the drives, creates every window once, hidden, and
// runs the event loop until the main window asks for the program's end, which only this
// function carries out (and the signal handlers).
#include "shell/Main.h"
#include "dialogs/MessageWindows.h"
#include "platform/DosPath.h"
#include "platform/HostFile.h"
#include "platform/ProgramSignals.h"
#include "shell/AppTitle.h"
#include "shell/CommandLine.h"
#include "shell/StartUp.h"
#include "shell/WindowIcon.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // Read before the application object exists, so that it needs no display.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const TProgramArgs parsed = ParseProgramArgs(args);
    if (!parsed.Start) {
        std::fputs(parsed.Out.toUtf8().constData(), stdout);
        std::fputs(parsed.Err.toUtf8().constData(), stderr);
        return parsed.ExitCode;
    }

    QApplication app(argc, argv);
    SetApplicationTitle();
    InstallMessageWindows();
    QApplication::setWindowIcon(ProgramWindowIcon());
    // Hidden windows and closed dialogs never end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Logging out, kill and Ctrl+C end the program as Quit does.
    ProgramSignalsInstall();
    DosInitDrives(HostExeDir());

    CreateProgramWindows();
    RunUntilProgramEnd(*frmMain);
}
