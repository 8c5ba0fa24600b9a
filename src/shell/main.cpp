// Start-up: names the program, maps the drives, creates every window once, hidden, and
// runs the event loop. The program never leaves the loop by itself: every end goes
// through ProgramEnd().
#include "shell/Main.h"
#include "platform/DosFs.h"
#include "platform/HostFile.h"
#include "platform/ProgramEnd.h"
#include "platform/ProgramSignals.h"
#include "shell/AppTitle.h"
#include "shell/StartUp.h"
#include "shell/WindowIcon.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SetApplicationTitle();
    QApplication::setWindowIcon(ProgramWindowIcon());
    // Hidden windows and closed dialogs never end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Logging out, kill and Ctrl+C end the program as Quit does.
    ProgramSignalsInstall();
    DosInitDrives(HostExeDir());

    CreateProgramWindows();

    frmMain->show();
    app.exec();
    ProgramEnd();
}
