// The procedure list's context menu: its entries, by the right button, the Menu key and
// Shift+F10, a timer made for the selected procedure through its Schedule window, and its
// Restore window.
#include "AllWindows.h"
#include "ModalDriver.h"

#include "platform/DosPath.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

class ProcedureMenuLang : public AllWindows {
protected:
    QStringList Entries() const {
        QStringList entries;
        for (const QAction* action : Main->mnuProcedure->actions())
            entries << action->text() + (action->isEnabled() ? "" : " (off)");
        return entries;
    }
};

TEST_F(ProcedureMenuLang, OpensByMouseAndKeyboardWithItsThreeEntries) {
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    QListWidget* list = Main->lstProcedure;
    list->setFocus();
    const QPoint onEntry = list->visualItemRect(list->item(0)).center();
    const struct Case {
        const char* Name;
        std::function<void()> Open;
    } cases[] = {
        // Through the window, as the desktop delivers them: the toolkit turns them into the
        // request for a context menu.
        {"right button",
         [&] {
             QTest::mouseClick(Main->windowHandle(), Qt::RightButton, {},
                               list->viewport()->mapTo(Main.get(), onEntry));
         }},
        // The desktop's platform layer turns the Menu key into a keyboard request for a
        // context menu (the headless one does not): that request, to the focused list.
        {"Menu key",
         [&] {
             QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4),
                                     list->mapToGlobal(QPoint(4, 4)));
             QApplication::sendEvent(list, &event);
         }},
        {"Shift+F10", [&] { QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Main->mnuProcedure->isVisible(); }, 2000));
        EXPECT_EQ(Entries(),
                  (QStringList{LangText("&Restaurer…", "&Restore…"), LangText("&Vérifier", "&Verify"),
                               LangText("&Planifier…", "S&chedule…")}));
        Main->mnuProcedure->hide();
    }
}

TEST_F(ProcedureMenuLang, ScheduleMakesTheSelectedProceduresTimer) {
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    Main->lstProcedure->setCurrentRow(0);
    QString shownFor;
    WhenShown(*Schedule, [&] {
        shownFor = Schedule->lblProcedure->text();
        Schedule->rbDaily->click();
        PressKey(*Schedule, Qt::Key_Return);
    });
    QTest::keyClick(Main->lstProcedure, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->mnuProcedure->isVisible(); }, 2000));
    // The menu's own accelerator: Alt is not needed inside a menu.
    QTest::keyClick(Main->mnuProcedure, LanguageCode == 0 ? Qt::Key_P : Qt::Key_C);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Session.Active.contains("pelkano-run@Daily.timer"); }, 5000));
    EXPECT_EQ(shownFor, "Daily");
    EXPECT_TRUE(Session.Enabled.contains("pelkano-run@Daily.timer"));
    EXPECT_TRUE(ReadHostFile(Session.Units() + "pelkano-run@Daily.timer.d/pelkano-schedule.conf")
                    .contains("\nOnCalendar=*-*-* 02:30:00\n"));
    // Back on the procedure list, with nothing else changed.
    EXPECT_FALSE(Schedule->isVisible());
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Main->Notebook->currentIndex(), 0);
}

// Restore opens the window titled Restore for the selected procedure, its copies shown;
// closed, it leaves the main window on its procedure list, the program running.
TEST_F(ProcedureMenuLang, RestoreOpensTheRestoreWindowWhichReturnsToTheList) {
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    Main->lstProcedure->setCurrentRow(0);
    QString title, procedure, firstCopy;
    WhenShown(*Restore, [&] {
        title = Restore->windowTitle();
        procedure = Restore->lblProcedure->text();
        firstCopy = Restore->tvCopies->topLevelItem(0)->text(0);
        PressKey(*Restore, Qt::Key_Escape);
    });
    QTest::keyClick(Main->lstProcedure, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->mnuProcedure->isVisible(); }, 2000));
    QTest::keyClick(Main->mnuProcedure, Qt::Key_R);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty() && !Restore->isVisible(); }, 5000));
    EXPECT_EQ(title, LangText("Restaurer", "Restore"));
    EXPECT_EQ(procedure, "Daily");
    EXPECT_EQ(firstCopy, "C:\\DATA\\");
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Main->Notebook->currentIndex(), 0);
    EXPECT_EQ(Main->focusWidget(), Main->lstProcedure);
}

// Copies that cannot be read are said in a box before any window opens.
TEST_F(ProcedureMenuLang, CopiesThatCannotBeReadAreSaidBeforeTheWindow) {
    ASSERT_TRUE(QDir(Drives.Host('F', "BACKUP")).removeRecursively());
    Main->lstProcedure->setCurrentRow(0);
    MsgClearLog();
    MsgQueueAnswer(MsgAnswer::Ok);
    bool opened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        opened = opened || Restore->isVisible();
        if (Restore->isVisible())
            Restore->reject();
    });
    poll.start(5);
    Main->mnuRestore->trigger();
    EXPECT_FALSE(opened);
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog().last().Kind, MsgKind::Error);
    EXPECT_TRUE(MsgLog().last().Text.startsWith(LangText("Les copies ne peuvent pas être lues: F:\\BACKUP\\",
                                                         "The copies cannot be read: F:\\BACKUP\\")))
        << MsgLog().last().Text.toStdString();
}

TEST_F(ProcedureMenuLang, VerifyChecksTheSelectedProceduresBackup) {
    // Daily's copies (AllWindows): that of C:\DATA\ACCOUNTS.XLS differs from its source.
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    Main->lstProcedure->setCurrentRow(0);
    QString shownFor;
    QStringList listed;
    WhenShown(*Verifier, [&] {
        shownFor = Verifier->lblProcedure->text();
        PressKey(*Verifier, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Verifier->IsChecking(), ModalGiveUpMs);
        for (int i = 0; i < Verifier->lstDifferences->count(); ++i)
            listed << Verifier->lstDifferences->item(i)->text();
        PressKey(*Verifier, Qt::Key_Escape);
    });
    QTest::keyClick(Main->lstProcedure, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->mnuProcedure->isVisible(); }, 2000));
    QTest::keyClick(Main->mnuProcedure, Qt::Key_V);
    QTRY_VERIFY_WITH_TIMEOUT(!shownFor.isEmpty() && !Verifier->isVisible(), ModalGiveUpMs);
    EXPECT_EQ(shownFor, "Daily");
    EXPECT_TRUE(listed.contains(LangText("Différent: ", "Different: ") + "C:\\DATA\\ACCOUNTS.XLS"))
        << listed.join("; ").toStdString();
    // Back on the procedure list, nothing written in the destination.
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Main->Notebook->currentIndex(), 0);
    EXPECT_EQ(ReadHostFile(Drives.Host('F', "BACKUP/DATA/ACCOUNTS.XLS")), QByteArray(15360, 'a'));
}

// A backup disk mapped while the program runs (its link made after the start) is found by
// the menu's Restore and Verify as by a run, without a restart.
TEST_F(ProcedureMenuLang, ADriveMappedAfterTheStartIsFoundByRestoreAndVerify) {
    const QString link = Drives.ExeDir() + "dosdevices/f:";
    const QString disk = QFile::symLinkTarget(link);
    ASSERT_FALSE(disk.isEmpty());
    ASSERT_TRUE(QFile::remove(link));
    DosReadDrivesAgain(); // the program as started while F: was not mapped
    ASSERT_TRUE(QFile::link(disk, link));
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    Main->lstProcedure->setCurrentRow(0);
    MsgClearLog();

    bool restoreShown = false;
    WhenShown(*Restore, [&] {
        restoreShown = true;
        PressKey(*Restore, Qt::Key_Escape);
    });
    Main->mnuRestore->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(restoreShown && !Restore->isVisible(), ModalGiveUpMs);

    QStringList listed;
    WhenShown(*Verifier, [&] {
        PressKey(*Verifier, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Verifier->IsChecking(), ModalGiveUpMs);
        for (int i = 0; i < Verifier->lstDifferences->count(); ++i)
            listed << Verifier->lstDifferences->item(i)->text();
        PressKey(*Verifier, Qt::Key_Escape);
    });
    Main->mnuVerify->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!Verifier->isVisible(), ModalGiveUpMs);
    EXPECT_TRUE(MsgLog().isEmpty()) << MsgLog().first().Text.toStdString();
    EXPECT_TRUE(listed.contains(LangText("Différent: ", "Different: ") + "C:\\DATA\\ACCOUNTS.XLS"))
        << listed.join("; ").toStdString();
}

} // namespace
