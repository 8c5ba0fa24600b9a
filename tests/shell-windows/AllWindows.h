#pragma once
// Every window of the program, created once as start-up creates them, over a temporary
// program folder whose parameter file holds a procedure of three commands and a drive C:
// with a few folders and files; each window is shown as the user meets it.

#include "FakeUserSession.h"
#include "ParLines.h"
#include "ProgramReset.h"
#include "ReviewSession.h"
#include "TestSupport.h"

#include "base/RunState.h"
#include "base/Texts.h"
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
#include "engine/VerifyText.h"
#include "shell/Main.h"
#include "store/Procedure.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class AllWindows : public ::testing::Test {
protected:
    TempDrives Drives;
    // The Schedule window asks a user manager of the test's own.
    FakeUserSession Session;
    QString SavedCurrent;
    std::unique_ptr<TfrmMain> Main;
    std::unique_ptr<TfrmGestionProcedure> ProcEditor;
    std::unique_ptr<TfrmGestionCommande> CommandEditor;
    std::unique_ptr<TfrmGetPath> Picker;
    std::unique_ptr<TfrmStartSave> RunOptions;
    std::unique_ptr<TfrmDiscard> Review;
    std::unique_ptr<TRunSession> ReviewRun; // the entries the review shows
    std::unique_ptr<TfrmOkSave> Summary;
    std::unique_ptr<TfrmAbout> About;
    std::unique_ptr<TfrmSchedule> Schedule;
    std::unique_ptr<TfrmRestore> Restore;
    std::unique_ptr<TfrmVerifier> Verifier;

    void SetUp() override {
        Drives.Map('C');
        QDir().mkpath(Drives.Host('C', "DATA/LETTERS"));
        QDir().mkpath(Drives.Host('C', "MAIL"));
        WriteHostFile(Drives.Host('C', "DATA/ACCOUNTS.XLS"), "a");
        // The procedure's copies, which the restore window shows.
        Drives.Map('F');
        WriteHostFile(Drives.Host('F', "BACKUP/DATA/ACCOUNTS.XLS"), QByteArray(15360, 'a'));
        WriteHostFile(Drives.Host('F', "BACKUP/DATA/LETTERS/CLIENTS.DOC"), QByteArray(2048, 'c'));
        WriteHostFile(Drives.Host('F', "BACKUP/MAIL/INBOX.MBX"), QByteArray(524288, 'm'));
        SavedCurrent = QDir::currentPath();
        QDir::setCurrent(Drives.Host('C', "DATA"));
        ExeDir = Drives.ExeDir();
        ParFileName = ExeDir + "PELKANO.PAR";
        WriteHostFile(ParFileName, FileOf({ProcLine("Daily", "F:\\BACKUP"), CmdLine("C:\\DATA", "11"),
                                           CmdLine("C:\\MAIL", "00"), CmdLine("C:\\DATA\\LETTERS", "10")}));
        RunState = TRunState();
        // The windows in the order start-up creates them.
        Main = std::make_unique<TfrmMain>();
        frmMain = Main.get();
        ProcEditor = std::make_unique<TfrmGestionProcedure>();
        frmGestionProcedure = ProcEditor.get();
        CommandEditor = std::make_unique<TfrmGestionCommande>();
        frmGestionCommande = CommandEditor.get();
        Picker = std::make_unique<TfrmGetPath>();
        frmGetPath = Picker.get();
        RunOptions = std::make_unique<TfrmStartSave>();
        frmStartSave = RunOptions.get();
        RunOptions->SetProcedure("Daily", "F:\\BACKUP\\");
        Review = std::make_unique<TfrmDiscard>();
        frmDiscard = Review.get();
        Summary = std::make_unique<TfrmOkSave>();
        frmOkSave = Summary.get();
        About = std::make_unique<TfrmAbout>();
        frmAbout = About.get();
        Schedule = std::make_unique<TfrmSchedule>();
        frmSchedule = Schedule.get();
        Schedule->SetProcedure("Daily", ExeDir);
        Verifier = std::make_unique<TfrmVerifier>();
        frmVerifier = Verifier.get();

        RunState.CurProcName = "Daily";
        RunState.CurDestDir = "F:\\BACKUP\\";
        Summary->SetTotals(1234, 15938355);
        TextList in, out;
        for (const char* name : {"C:\\DATA\\LETTERS\\CLIENTS.DOC", "C:\\DATA\\ACCOUNTS.XLS"}) {
            in.Add(name);
            out.Add(QString("F:\\BACKUP\\") + (name + 3));
        }
        Verifier->SetProcedure(ProcedureAt(Main->lstParms, 0));
        ReviewRun = ReviewSession(in, out, 1234, 15938355);
        Review->LoadSession(*ReviewRun);
        Restore = std::make_unique<TfrmRestore>();
        frmRestore = Restore.get();
    }

    void TearDown() override {
        ResetProgramState();
        Schedule.reset();
        Restore.reset();
        Verifier.reset();
        About.reset();
        Summary.reset();
        Review.reset();
        ReviewRun.reset();
        RunOptions.reset();
        Picker.reset();
        CommandEditor.reset();
        ProcEditor.reset();
        Main.reset();
        QDir::setCurrent(SavedCurrent);
    }

    // The main window on its run page, as a run in progress fills it.
    void ShowRunPage() {
        Main->lblProc->setText("Daily");
        Main->lblDest->setText("F:\\BACKUP\\");
        Main->lblOptions->setText(LangText("Simuler la sauvegarde", "Copy simulation"));
        Main->lblSourcePath->setText("C:\\DATA\\");
        Main->lblIncludeSubDir->setText(YesNoText(true));
        Main->lblArcFilesOnly->setText(YesNoText(false));
        Main->Notebook->setCurrentIndex(1);
        Main->SetOuterHeight(355);
        Main->ShowProgress(12, 34567);
        Main->FlushProgress();
    }

    // Shows each window in turn as the user meets it (the editors in modify mode, over the
    // procedure's second command), hands it to look, and hides it again.
    void ForEachWindow(const std::function<void(const QString& name, QWidget* window)>& look) {
        const auto shown = [&look](const QString& name, QWidget* window) {
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window)) << name.toStdString();
            QApplication::processEvents();
            look(name, window);
            window->hide();
        };
        shown("main-procedures", Main.get());
        ShowRunPage();
        shown("main-run", Main.get());
        Main->Notebook->setCurrentIndex(0);
        Main->SetOuterHeight(247);
        Main->PrepareProcEditor(*ProcEditor, 2);
        ProcEditor->show();
        ProcEditor->GridCommande->setCurrentCell(2, 0);
        ProcEditor->PrepareCommandEditor(*CommandEditor, 2);
        shown("command-editor", CommandEditor.get());
        shown("proc-editor", ProcEditor.get());
        shown("directory-picker", Picker.get());
        shown("run-options", RunOptions.get());
        shown("review", Review.get());
        shown("summary", Summary.get());
        shown("about", About.get());
        shown("schedule", Schedule.get());
        // The restore window as it opens for the procedure, its first folder opened.
        Restore->SetProcedure(ProceduresOf(Main->lstParms).first());
        Restore->tvCopies->expandItem(Restore->tvCopies->topLevelItem(0));
        shown("restore", Restore.get());
        // The check of a backup, as it shows its end.
        Verifier->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Verifier.get()));
        Verifier->lstDifferences->addItem(
            VerifyFindingText({TVerifyKind::Missing, "C:\\DATA\\ACCOUNTS.XLS", {}, {}}));
        Verifier->lblStatus->setText(VerifyTotalsText({3, 1234, 1, {}}));
        QApplication::processEvents();
        look("verify", Verifier.get());
        Verifier->hide();
    }
};
