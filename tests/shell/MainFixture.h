#pragma once
// A main window created over a temporary executable folder: ExeDir and ParFileName point
// there, so that every test has its own parameter file and its own instance lock (the
// folder itself).

#include "ParLines.h"
#include "ProgramReset.h"
#include "base/RunState.h"
#include "platform/MsgBox.h"
#include "shell/Main.h"

#include <QByteArray>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;
    std::unique_ptr<TfrmMain> Window;

    QString ParPath() const { return Folder.path() + "/PELKANO.PAR"; }

    void WriteParFile(const QByteArray& bytes) {
        QFile file(ParPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Creates the window (FormCreate runs in the constructor) and makes it frmMain.
    TfrmMain* Create() {
        ExeDir = Folder.path() + "/";
        ParFileName = ExeDir + "PELKANO.PAR";
        RunState = TRunState();
        MsgClearLog();
        frmMain = nullptr;
        Window.reset();
        Window = std::make_unique<TfrmMain>();
        frmMain = Window.get();
        return Window.get();
    }

    // Shows the window and makes it the active one, so that keys and shortcuts reach it.
    void ShowActive() {
        Window->show();
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    // Puts the window in the state of a run in progress: the run page, 355 high, the
    // procedure page's controls disabled.
    void EnterRunPage() {
        Window->Notebook->setCurrentIndex(1);
        Window->SetOuterHeight(355);
        for (QWidget* w : std::initializer_list<QWidget*>{Window->btnQuitterMain, Window->btnGO,
                                                          Window->btnAbout, Window->lstProcedure,
                                                          Window->btnMod, Window->btnAdd, Window->btnDel})
            w->setEnabled(false);
        QApplication::processEvents();
    }

    void TearDown() override {
        ResetProgramState();
        Window.reset();
    }
};

// The two procedures of a typical parameter file: Daily with two commands, Weekly with one.
inline QByteArray TwoProcedures() {
    return FileOf({ProcLine("Daily", "F:\\BACKUP"), CmdLine("C:\\DATA", "11"), CmdLine("C:\\MAIL", "00"),
                   ProcLine("Weekly", "G:\\WEEKLY"), CmdLine("C:\\", "10")});
}
