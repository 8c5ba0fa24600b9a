// The procedure list's context menu of the main window (right button, the Menu key and
// Shift+F10): restore, verify and schedule the selected procedure in a window of their
// own, which returns to the list when it closes.
#include "shell/Main.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/Schedule.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>

void TfrmMain::BuildProcedureMenu() {
    mnuProcedure = new QMenu(this);
    mnuProcedure->setObjectName("mnuProcedure");
    mnuRestore = mnuProcedure->addAction(LangText("&Restaurer…", "&Restore…"));
    mnuRestore->setObjectName("mnuRestore");
    mnuVerify = mnuProcedure->addAction(LangText("&Vérifier", "&Verify"));
    mnuVerify->setObjectName("mnuVerify");
    mnuSchedule = mnuProcedure->addAction(LangText("&Planifier…", "S&chedule…"));
    mnuSchedule->setObjectName("mnuSchedule");
    // The restore and verify windows are not there yet.
    mnuRestore->setEnabled(false);
    mnuVerify->setEnabled(false);
    connect(mnuSchedule, &QAction::triggered, this, &TfrmMain::mnuScheduleClick);

    // The right button and the Menu key ask for the menu; Shift+F10 too, as on every desktop.
    lstProcedure->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstProcedure, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopUpProcedureMenu(at); });
    auto* shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), lstProcedure);
    shiftF10->setContext(Qt::WidgetShortcut);
    connect(shiftF10, &QShortcut::activated, this, [this] {
        const QListWidgetItem* item = lstProcedure->currentItem();
        PopUpProcedureMenu(item != nullptr ? lstProcedure->visualItemRect(item).center() : QPoint(8, 8));
    });
}

void TfrmMain::PopUpProcedureMenu(const QPoint& at) {
    // The entries work on the selected procedure: none without one.
    mnuSchedule->setEnabled(SelectedIndex() >= 0);
    mnuProcedure->popup(lstProcedure->viewport()->mapToGlobal(at));
}

void TfrmMain::mnuScheduleClick() {
    if (SelectedIndex() < 0)
        return;
    frmSchedule->SetProcedure(RunState.CurProcName, ExeDir);
    frmSchedule->exec();
}
