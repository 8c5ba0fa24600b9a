#pragma once
// The windows of procedure editing over a temporary executable folder: the main window
// (its parameter file and instance lock in that folder), the procedure editor, the
// command editor and the directory picker, with drive C: mapped to a folder holding DATA
// and MAIL. Modal dialogs are driven from inside their loops; a dialog left open by a
// faulty test is closed by a watchdog instead of hanging the run.

#include "ModalDriver.h"
#include "ParLines.h"
#include "ProgramReset.h"
#include "TestSupport.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"
#include "shell/Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

class EditingTest : public ::testing::Test {
protected:
    TempDrives Drives;
    std::unique_ptr<TfrmMain> Main;
    std::unique_ptr<TfrmGestionProcedure> Editor;
    std::unique_ptr<TfrmGestionCommande> CommandEditor;
    std::unique_ptr<TfrmGetPath> Picker;
    std::unique_ptr<ModalWatchdog> Watchdog;

    void SetUp() override {
        const QString c = Drives.Map('C');
        QDir().mkpath(c + "/Data/Sub");
        QDir().mkpath(c + "/MAIL");
        ExeDir = Drives.ExeDir();
        ParFileName = ExeDir + "PELKANO.PAR";
        RunState = TRunState();
        MsgClearLog();
        MsgClearAnswers();
        HelpStartRecording();

        Editor = std::make_unique<TfrmGestionProcedure>();
        frmGestionProcedure = Editor.get();
        CommandEditor = std::make_unique<TfrmGestionCommande>();
        frmGestionCommande = CommandEditor.get();
        Picker = std::make_unique<TfrmGetPath>();
        frmGetPath = Picker.get();
        Watchdog = std::make_unique<ModalWatchdog>();
    }

    void TearDown() override {
        EXPECT_FALSE(Watchdog->Stop()) << "a dialog stayed open and was closed by the watchdog";
        ResetProgramState();
        Picker.reset();
        CommandEditor.reset();
        Editor.reset();
        Main.reset();
    }

    QString ParPath() const { return ParFileName; }
    QByteArray ParBytes() const { return ReadHostFile(ParPath()); }
    void WriteParFile(const QByteArray& bytes) { WriteHostFile(ParPath(), bytes); }

    // Creates the main window, which loads the parameter file, and shows it active.
    TfrmMain* CreateMain() {
        Main = std::make_unique<TfrmMain>();
        frmMain = Main.get();
        Main->show();
        Main->activateWindow();
        (void)QTest::qWaitForWindowActive(Main.get(), 2000);
        return Main.get();
    }

    QStringList ListNames() const { return Main->ProcedureNames(); }
    int Selected() const { return Main->SelectedIndex(); }

    // Shows the procedure editor modally in a mode and runs act inside it.
    int ExecEditor(int mode, std::function<void()> act) {
        Main->PrepareProcEditor(*Editor, mode);
        WhenShown(*Editor, act);
        return Editor->exec();
    }

    // Inside the procedure editor: adds a command through the command editor (Alt+A).
    void AddCommand(const QString& source, bool subDirs, bool modifiedOnly) {
        bool done = false;
        WhenShown(*CommandEditor, [=, &done, this] {
            CommandEditor->txtDir->setText(source);
            CommandEditor->chkIncludeSubDir->setChecked(subDirs);
            CommandEditor->chkArcOnly->setChecked(modifiedOnly);
            CommandEditor->btnOK->click();
            done = true;
        });
        PressAlt(*Editor, LanguageCode == 0 ? Qt::Key_U : Qt::Key_A,
                 [&done, this] { return done && !CommandEditor->isVisible(); });
        EXPECT_TRUE(done) << "the command editor did not open";
    }

    // Inside the procedure editor: fills the two boxes and adds the commands.
    struct Command {
        QString Source;
        bool SubDirs;
        bool ModifiedOnly;
    };
    void FillEditor(const QString& name, const QString& dest, const QList<Command>& commands) {
        Editor->txtProcName->setText(name);
        Editor->txtDestDir->setText(dest);
        for (const Command& command : commands)
            AddCommand(command.Source, command.SubDirs, command.ModifiedOnly);
    }

    // The command rows of the editor's grid, each as "source|sub|modified".
    QStringList GridRows() const {
        QStringList rows;
        for (int row = 1; row < Editor->GridCommande->rowCount(); ++row)
            rows << Editor->Cell(row, 0) + "|" + Editor->Cell(row, 1) + "|" + Editor->Cell(row, 2);
        return rows;
    }
};
