/*
 * Runs the TfrmStartSave dialog modally through ExecWith and checks what it shows, which options
 * it leaves for the caller and how it can be left. The procedure name and destination reach it
 * through the shared RunState, not through arguments. Its check boxes are read directly, during a
 * showing or after it has closed.
 */
#include "DialogsReset.h"
#include "ModalDriver.h"
#include "base/RunState.h"
#include "dialogs/Strtsave.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// dlg is a member, so it is constructed before SetUp fills RunState. The labels can therefore be
// right only if the dialog reads RunState when it is shown.
class StartSave : public ::testing::Test {
protected:
    void SetUp() override {
        RunState.CurProcName = "DAILY";
        RunState.CurDestDir = "F:\\BACKUP\\";
    }
    void TearDown() override { ResetDialogsState(); }
    TfrmStartSave dlg;
};

TEST_F(StartSave, EveryShowingRereadsTheRunAndClearsBothBoxes) {
    // Ticks both boxes and cancels, so that the second showing has something to clear.
    int result = ExecWith(dlg, [&] {
        dlg.chkSaveAll->click();
        dlg.chkSimule->click();
        dlg.btnAnnuler->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(dlg.chkSaveAll->isChecked()); // the caller ignores them after Cancel

    // The name holds markup so that a label treating it as rich text would be noticed.
    RunState.CurProcName = "<b>WEEKLY</b>";
    RunState.CurDestDir = "E:\\";
    // Both start as true, the opposite of what is expected, so the checks cannot pass unless the
    // function really ran and read the boxes.
    bool saveAllAtShow = true, simuleAtShow = true;
    QWidget* focusAtShow = nullptr;
    result = ExecWith(dlg, [&] {
        saveAllAtShow = dlg.chkSaveAll->isChecked();
        simuleAtShow = dlg.chkSimule->isChecked();
        focusAtShow = dlg.focusWidget();
        PressKey(dlg, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(saveAllAtShow);
    EXPECT_FALSE(simuleAtShow);
    EXPECT_EQ(focusAtShow, dlg.btnOK);
    EXPECT_FALSE(dlg.chkSaveAll->isChecked());
    EXPECT_FALSE(dlg.chkSimule->isChecked());
    EXPECT_EQ(dlg.lblProcedure->text(), "<b>WEEKLY</b>");
    EXPECT_EQ(dlg.lblProcedure->textFormat(), Qt::PlainText);
    EXPECT_EQ(dlg.lblDestPath->text(), "E:\\");
}

TEST_F(StartSave, OkKeepsTheTickedOptionsForTheCaller) {
    // Only one box is ticked, which shows that the two options do not affect each other.
    int result = ExecWith(dlg, [&] {
        dlg.chkSimule->click();
        dlg.btnOK->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(dlg.chkSaveAll->isChecked());
    EXPECT_TRUE(dlg.chkSimule->isChecked());
}

struct LeaveCase {
    const char* Name;
    std::function<void(TfrmStartSave&)> Leave;
};

TEST_F(StartSave, EscapeCancelAndCloseAllAbandon) {
    const LeaveCase cases[] = {
        {"Escape", [](TfrmStartSave& d) { PressKey(d, Qt::Key_Escape); }},
        {"Cancel button", [](TfrmStartSave& d) { d.btnAnnuler->click(); }},
        {"Alt+C", [](TfrmStartSave& d) { QTest::keyClick(&d, Qt::Key_C, Qt::AltModifier); }},
        {"window close", [](TfrmStartSave& d) { d.close(); }},
    };
    // The same dialog serves every case, so each pass also needs it to open again after being
    // abandoned.
    for (const LeaveCase& c : cases) {
        int result = ExecWith(dlg, [&] { c.Leave(dlg); });
        EXPECT_EQ(result, QDialog::Rejected) << c.Name;
    }
}

TEST_F(StartSave, HelpButtonAndF1OpenTopic6000AndKeepTheDialog) {
    HelpStartRecording();
    // Topics recorded earlier are skipped with mid(before) at the end, which leaves one 6000 for
    // the button and one for F1.
    const qsizetype before = HelpTopicsAsked().size();
    bool openAfterButton = false, openAfterF1 = false;
    int result = ExecWith(dlg, [&] {
        dlg.chkSaveAll->click();
        dlg.btnAide->click();
        openAfterButton = dlg.isVisible();
        // Moves the focus off the help button, so F1 is tried from another control.
        dlg.chkSimule->setFocus();
        PressKey(dlg, Qt::Key_F1);
        openAfterF1 = dlg.isVisible();
        dlg.btnOK->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(openAfterButton);
    EXPECT_TRUE(openAfterF1);
    EXPECT_TRUE(dlg.chkSaveAll->isChecked()); // help leaves the state as it was
    EXPECT_EQ(HelpTopicsAsked().mid(before), QList<int>({6000, 6000}));
}

TEST_F(StartSave, TabGoesThroughOkCancelSaveAllSimulationHelp) {
    QList<QWidget*> visited;
    ExecWith(dlg, [&] {
        // The focus starts on OK, so the first Tab reaches Cancel and the fifth comes back to OK,
        // closing the circle.
        for (int i = 0; i < 5; ++i) {
            PressKey(dlg, Qt::Key_Tab);
            visited << dlg.focusWidget();
        }
        dlg.reject();
    });
    const QList<QWidget*> expected{dlg.btnAnnuler, dlg.chkSaveAll, dlg.chkSimule, dlg.btnAide, dlg.btnOK};
    EXPECT_EQ(visited, expected);
}

} // namespace
