// Start-up: names the program, maps the drives, creates every window once, hidden, and
// runs the event loop. The program never leaves the loop by itself: every end goes
// through ProgramEnd().
#include "shell/Main.h"
#include "dialogs/About.h"
#include "dialogs/Discard.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"
#include "dialogs/Oksave.h"
#include "dialogs/Strtsave.h"
#include "platform/DosFs.h"
#include "platform/HostFile.h"
#include "platform/ProgramEnd.h"
#include "platform/ProgramSignals.h"
#include "shell/AppTitle.h"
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

    // The windows, each created once and reused until the program ends, in this order.
    // The main window: its FormCreate runs now (a second instance ends here).
    frmMain = new TfrmMain;
    // create: frmGestionProcedure
    frmGestionProcedure = new TfrmGestionProcedure;
    // create: frmGestionCommande
    frmGestionCommande = new TfrmGestionCommande;
    // create: frmGetPath
    frmGetPath = new TfrmGetPath;
    // create: frmStartSave
    frmStartSave = new TfrmStartSave;
    // create: frmDiscard
    frmDiscard = new TfrmDiscard;
    // create: frmOkSave
    frmOkSave = new TfrmOkSave;
    // create: frmAbout
    frmAbout = new TfrmAbout;

    frmMain->show();
    app.exec();
    ProgramEnd();
}
