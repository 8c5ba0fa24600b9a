// The windows of the program, created once at its start.
#include "shell/StartUp.h"
#include "dialogs/About.h"
#include "dialogs/Discard.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"
#include "dialogs/Oksave.h"
#include "dialogs/RestoreWin.h"
#include "dialogs/Schedule.h"
#include "dialogs/Strtsave.h"
#include "dialogs/Verifier.h"
#include "platform/ProgramEnd.h"
#include "shell/Main.h"

#include <QApplication>

void CreateProgramWindows() {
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
    // The program's own windows, after the design's.
    frmSchedule = new TfrmSchedule;
    frmRestore = new TfrmRestore;
    frmVerifier = new TfrmVerifier;
}

void RunUntilProgramEnd(TfrmMain& main) {
    if (!main.ProgramEndAsked()) {
        // Every event loop under way is left, a run's wait and a dialog's included.
        QObject::connect(&main, &TfrmMain::ProgramEndAsking, &main, [] { QCoreApplication::exit(0); });
        main.show();
        QApplication::exec();
    }
    ProgramEnd();
}
