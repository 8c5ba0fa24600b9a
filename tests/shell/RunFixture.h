#pragma once
// The program's windows over drives C: and F:, for the tests of a whole run from the Save
// now button: the run returns, and the program's end is asked for; the tests of the ends
// that end the process run as the program does, as death tests.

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
#include "shell/StartUp.h"

#include <QTest>
#include <QTimer>

#include <QListWidget>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <memory>

// What the tests reported, one line each, backslashes shown as slashes so that the
// expected output reads plainly.
inline QStringList& Reported() {
    static QStringList lines;
    return lines;
}
// Reports a line: kept for an ordinary test, printed to a death test's stderr.
inline void Report(const QString& line) {
    const QString plain = QString(line).replace('\\', '/');
    Reported() << plain;
    fprintf(stderr, "%s\n", plain.toLocal8Bit().constData());
    fflush(stderr);
}
// The lines reported, each ended by a line feed, for a match as a death test's output.
inline std::string ReportedText() {
    return (Reported().join('\n') + '\n').toStdString();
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
        Reported().clear();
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

    // Presses Save now as the program runs it: in its event loop, which ends the program
    // once the window asks for its end.
    void PressGoAndRunAsTheProgram() {
        QTimer::singleShot(0, Main.get(), [] { QTest::mouseClick(frmMain->btnGO, Qt::LeftButton); });
        RunUntilProgramEnd(*Main);
    }

    static QString ProcedureLine(const QString& name, const QString& dest) {
        return QString::fromLatin1(ProcLine(name.toLatin1(), dest.toLatin1()));
    }
};
