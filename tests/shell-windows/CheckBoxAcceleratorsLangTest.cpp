// A check box's accelerator changes it at once: Enter pressed right after it closes the
// dialog with the new state, in both languages.
#include "ModalDriver.h"
#include "TestSupport.h"

#include "base/RunState.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Strtsave.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The key of the letter that a text's "&" marks.
Qt::Key AcceleratorKey(const QString& text) {
    const qsizetype mark = text.indexOf('&');
    EXPECT_GE(mark, 0) << text.toStdString();
    return Qt::Key(text.at(mark + 1).toUpper().unicode());
}

TEST(CheckBoxAcceleratorsLang, AcceleratorChangesTheBoxBeforeAQuickEnter) {
    RunState = TRunState();
    TfrmGestionCommande commandEditor;
    TfrmStartSave runOptions;
    runOptions.SetProcedure("DAILY", "F:\\BACKUP\\");
    struct Case {
        const char* Name;
        QDialog* Dialog;
        QCheckBox* Box;
        std::function<void()> Prepare; // inside the dialog, before the keys
    } cases[] = {
        {"command editor, sub-directories", &commandEditor, commandEditor.chkIncludeSubDir,
         [&] { commandEditor.txtDir->setText("C:\\DATA"); }},
        {"command editor, modified only", &commandEditor, commandEditor.chkArcOnly,
         [&] { commandEditor.txtDir->setText("C:\\DATA"); }},
        {"run options, save all", &runOptions, runOptions.chkSaveAll, [] {}},
        {"run options, simulate", &runOptions, runOptions.chkSimule, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int press = 1; press <= 2; ++press) {
            bool before = false;
            bool afterKey = false;
            const int result = ExecWith(*c.Dialog, [&] {
                c.Prepare();
                // A second round starts from the other state (the command editor ticks
                // both boxes at each showing, the run options clear both).
                if (press == 2)
                    c.Box->setChecked(!c.Box->isChecked());
                before = c.Box->isChecked();
                QWidget* focus = c.Dialog->focusWidget() ? c.Dialog->focusWidget() : c.Dialog;
                QTest::keyClick(focus, AcceleratorKey(c.Box->text()), Qt::AltModifier);
                afterKey = c.Box->isChecked();
                PressKey(*c.Dialog, Qt::Key_Return);
            });
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_EQ(afterKey, !before) << "round " << press;
            EXPECT_EQ(c.Box->isChecked(), !before) << "round " << press;
        }
    }
}

} // namespace
