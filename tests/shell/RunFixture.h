#pragma once
// The program's windows over drives C: and F:, for the tests of a whole run from the Save
// now button, mostly as death tests (the run ends the program).

#include "../engine/EngineSupport.h"
#include "ModalDriver.h"
#include "ParLines.h"
#include "ProgramReset.h"
#include "base/RunState.h"
#include "dialogs/Discard.h"
#include "dialogs/Oksave.h"
#include "dialogs/Strtsave.h"
#include "platform/MsgBox.h"
#include "shell/Main.h"

#include <QListWidget>

#include <cstdio>
#include <functional>
#include <memory>

// Prints a line to the death test's stderr, backslashes shown as slashes so that the
// expected output reads plainly.
inline void Report(const QString& line) {
    fprintf(stderr, "%s\n", QString(line).replace('\\', '/').toLocal8Bit().constData());
    fflush(stderr);
}

// The program's windows over drives C: and F: under a folder that a death test's parent
// inspects after its child has ended.
class RunTest : public EngineTest {
protected:
    SharedFolder Shared;
    std::unique_ptr<TfrmMain> Main;
    std::unique_ptr<TfrmStartSave> StartSave;
    std::unique_ptr<TfrmDiscard> Discard;
    std::unique_ptr<TfrmOkSave> OkSave;

    void SetUp() override {
        EngineTest::SetUp();
        MapDrivesUnder(Shared.Path);
    }

    void TearDown() override {
        ResetProgramState();
        OkSave.reset();
        Discard.reset();
        StartSave.reset();
        Main.reset();
    }

    // Writes the parameter file and creates the windows in the program's order.
    void CreateWindows(const QStringList& parLines) {
        QByteArray bytes;
        for (const QString& line : parLines)
            bytes += line.toLatin1() + "\r\n";
        WriteHostFile(Drives.ExeDir() + "PELKANO.PAR", bytes);
        ExeDir = Drives.ExeDir();
        ParFileName = ExeDir + "PELKANO.PAR";
        RunState = TRunState();
        MsgClearLog();
        Main = std::make_unique<TfrmMain>();
        frmMain = Main.get();
        StartSave = std::make_unique<TfrmStartSave>();
        frmStartSave = StartSave.get();
        Discard = std::make_unique<TfrmDiscard>();
        frmDiscard = Discard.get();
        OkSave = std::make_unique<TfrmOkSave>();
        frmOkSave = OkSave.get();
        Main->show();
    }

    void Select(int row) {
        Main->lstProcedure->setCurrentRow(row);
        Main->lstProcedureClick();
    }

    // Acts on each dialog of the run as it comes up (the run shows them modally); a dialog
    // without an action is not expected.
    void DriveDialogs(const std::function<void()>& onOptions, const std::function<void()>& onReview,
                      const std::function<void()>& onSummary) {
        const std::pair<QDialog*, std::function<void()>> stages[] = {
            {frmStartSave, onOptions}, {frmDiscard, onReview}, {frmOkSave, onSummary}};
        for (const auto& [dialog, act] : stages)
            if (act)
                WhenShown(*dialog, act);
    }

    static QString ProcedureLine(const QString& name, const QString& dest) {
        return QString::fromLatin1(ProcLine(name.toLatin1(), dest.toLatin1()));
    }
};
