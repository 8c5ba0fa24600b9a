/*
 * Opens the start-of-save window modally, acts on it from inside its loop and checks what comes
 * back. In the fixture tests, ExecWith takes a lambda that clicks or presses keys and ends by
 * closing the window; the assertions then read the returned result, the options and the widgets,
 * which outlive the showing. One window is often shown several times in a test, so state left by
 * one showing is part of what the next is checked against. The last test builds its own windows
 * and measures their layout without a modal loop.
 */
#include "DialogsReset.h"
#include "ModalDriver.h"
#include "base/RunState.h"
#include "dialogs/Strtsave.h"
#include "platform/Help.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <utility>

namespace {

class StartSave : public ::testing::Test {
protected:
    void SetUp() override { dlg.SetProcedure("DAILY", "F:\\BACKUP\\"); }
    // Runs while dlg still exists, because gtest destroys the fixture object only after TearDown.
    void TearDown() override { ResetDialogsState(); }
    TfrmStartSave dlg;
};

TEST_F(StartSave, EveryShowingRereadsTheRunAndClearsBothBoxes) {
    int result = ExecWith(dlg, [&] {
        dlg.chkSaveAll->click();
        dlg.chkSimule->click();
        dlg.btnAnnuler->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // The tick survives Cancel, so the next showing starts from ticked boxes and has something to
    // clear.
    EXPECT_TRUE(dlg.chkSaveAll->isChecked());
    EXPECT_EQ(dlg.Options(), TRunOptions()); // Cancel gives no options

    dlg.SetProcedure("<b>WEEKLY</b>", "E:\\");
    // Both start as true so that the checks for false pass only if the lambda ran and found the
    // boxes clear.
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
    EXPECT_EQ(dlg.Options(), TRunOptions());
}

TEST_F(StartSave, OkKeepsTheTickedOptionsForTheCaller) {
    int result = ExecWith(dlg, [&] {
        dlg.chkSimule->click();
        dlg.btnOK->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(dlg.chkSaveAll->isChecked());
    EXPECT_TRUE(dlg.chkSimule->isChecked());
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(dlg.Options(), (TRunOptions{false, true}));
}

// The window names the run it is handed, whatever the run state holds, and gives the
// options as they were ticked when OK (or Enter) accepted them; a later Cancel gives none
// but leaves the last accepted options as they were.
TEST_F(StartSave, OkGivesTheOptionsAsTickedForTheRunItWasHanded) {
    RunState.CurProcName = "FROM THE STATE";
    RunState.CurDestDir = "Z:\\";
    const struct {
        bool SaveAll;
        bool Simulate;
        bool ByEnter;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.SaveAll) + std::to_string(c.Simulate) + std::to_string(c.ByEnter));
        dlg.SetProcedure("Weekly", "G:\\SAVE\\");
        QString shown;
        const int result = ExecWith(dlg, [&] {
            shown = dlg.lblProcedure->text() + " " + dlg.lblDestPath->text();
            // click() toggles, so a case gets its value only if the showing began with clear
            // boxes. The Cancel pass after {false, true, false} leaves SaveAll ticked; if that
            // tick survived, the click for {true, true, true} would turn it off.
            if (c.SaveAll)
                dlg.chkSaveAll->click();
            if (c.Simulate)
                dlg.chkSimule->click();
            if (c.ByEnter) {
                dlg.btnOK->setFocus();
                PressKey(dlg, Qt::Key_Return);
            } else {
                dlg.btnOK->click();
            }
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(shown, "Weekly G:\\SAVE\\");
        EXPECT_EQ(dlg.Options(), (TRunOptions{c.SaveAll, c.Simulate}));

        // Held by value, so the check after Cancel compares with the earlier options and not with
        // the dialog's current ones.
        const TRunOptions accepted = dlg.Options();
        ExecWith(dlg, [&] {
            // Makes the box disagree with the accepted value: after {true, false}, options reread
            // at Cancel would be {false, false} and fail the check below.
            dlg.chkSaveAll->setChecked(!c.SaveAll);
            dlg.btnAnnuler->click();
        });
        EXPECT_EQ(dlg.Options(), accepted);
    }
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
    // The same window is reused, so each way of leaving must also let it be shown again.
    for (const LeaveCase& c : cases) {
        int result = ExecWith(dlg, [&] { c.Leave(dlg); });
        EXPECT_EQ(result, QDialog::Rejected) << c.Name;
    }
}

TEST_F(StartSave, HelpButtonAndF1OpenTopic6000AndKeepTheDialog) {
    HelpStartRecording();
    // Only topics asked for after this point are compared, whatever the record already held.
    const qsizetype before = HelpTopicsAsked().size();
    bool openAfterButton = false, openAfterF1 = false;
    int result = ExecWith(dlg, [&] {
        dlg.chkSaveAll->click();
        dlg.btnAide->click();
        openAfterButton = dlg.isVisible();
        // F1 is tried with the focus on a check box, away from the Help button.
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
        // The focus starts on OK, so the fifth Tab comes back to it and proves that the order is a
        // closed cycle.
        for (int i = 0; i < 5; ++i) {
            PressKey(dlg, Qt::Key_Tab);
            visited << dlg.focusWidget();
        }
        dlg.reject();
    });
    const QList<QWidget*> expected{dlg.btnAnnuler, dlg.chkSaveAll, dlg.chkSimule, dlg.btnAide, dlg.btnOK};
    EXPECT_EQ(visited, expected);
}

// In the build's language and in larger desktop fonts, each value stands clear of its
// caption's text, on the caption's line and inside the window.
TEST(StartSaveLang, ValuesStandClearOfTheirCaptionsInLargerFonts) {
    const QFont before = QApplication::font();
    for (int pixels : {11, 14, 17}) {
        SCOPED_TRACE(pixels);
        QFont font = before;
        font.setPixelSize(pixels);
        // Set before the window is built, so that its construction already sees this size.
        QApplication::setFont(font);
        TfrmStartSave window;
        window.SetProcedure("DAILY", "F:\\BACKUP\\");
        window.show();
        const std::pair<QLabel*, QLabel*> rows[] = {{window.Label1, window.lblProcedure},
                                                    {window.Label2, window.lblDestPath}};
        for (const auto& [caption, value] : rows) {
            SCOPED_TRACE(caption->text().toStdString());
            // Where the caption's text ends, not its label: at x 10 with 80 pixels of text this is
            // 90, and the value must start at 96 or beyond.
            const int textEnd = caption->x() + caption->fontMetrics().horizontalAdvance(caption->text());
            EXPECT_GE(value->x() - textEnd, 6);
            // The label must be at least as wide as its text, or the caption would be cut off.
            EXPECT_GE(caption->width(), textEnd - caption->x());
            EXPECT_EQ(value->y(), caption->y());
            EXPECT_LT(value->geometry().right(), window.width());
        }
        window.hide();
    }
    // The font belongs to the whole application and would carry over into later tests; the EXPECT
    // checks above do not return early, so a failed one still reaches this line.
    QApplication::setFont(before);
}

} // namespace
