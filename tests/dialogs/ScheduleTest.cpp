// The Schedule window on a user manager of the test's own: a timer made, changed and
// removed from the window by keyboard and mouse, its state and last run shown, the cron
// line where no user systemd runs, a failed step told in a box.
#include "dialogs/Schedule.h"
#include "DarkPalette.h"
#include "DialogsReset.h"
#include "FakeProgramFolder.h"
#include "FakeUserSession.h"
#include "ModalDriver.h"
#include "TestSupport.h"
#include "base/Texts.h"
#include "store/RunRecord.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// Drives the Schedule window against a FakeUserSession, then checks the unit files, the manager
// calls and the texts that result. A test creates its session first, hands the window a procedure
// and a program folder with SetProcedure, and acts on it inside ExecWith while it is modal. What
// the window wrote or removed is read back from the session's units folder and its Enabled, Active
// and Calls lists. The last test shows the window without a modal loop to take pictures.
const QString Folder = "/home/you/.local/share/pelkano/";

class ScheduleWindowLang : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so dlg still exists during the reset.
    void TearDown() override { ResetDialogsState(); }
    TfrmSchedule dlg;
    const FakeProgramFolder Program{"copy of Pelkano"};
};

// The same window is run four times in a row: to make the timer, to show it unchanged, to drop a
// change with Escape, and to remove the timer. Each run relies on the state the one before it left
// in the session.
TEST_F(ScheduleWindowLang, ATimerMadeFromTheWindowRunsTheProcedureAtTheChosenTime) {
    FakeUserSession session;
    const QString name = "My backup";
    // systemd escapes a space in an instance name as \x20, so "My backup" becomes My\x20backup in
    // the unit's file name.
    const QString timer = "pelkano-run@My\\x20backup.timer";
    dlg.SetProcedure(name, Program.Folder);
    QString stateAtShow, lastAtShow;
    // Both flags start at the value that fails the checks below, so the test cannot pass unless
    // the lambda really ran and set them.
    bool offAtShow = false, cronShown = true;
    int result = ExecWith(dlg, [&] {
        stateAtShow = dlg.lblState->text();
        lastAtShow = dlg.lblLastRun->text();
        offAtShow = dlg.rbOff->isChecked() && dlg.focusWidget() == dlg.rbOff && !dlg.cboDay->isEnabled() &&
                    !dlg.txtTime->isEnabled();
        cronShown = dlg.txtCron->isVisible();
        // Keyboard only: Weekly, its day, the time, then Enter.
        PressAlt(dlg, LanguageCode == 0 ? Qt::Key_S : Qt::Key_W);
        PressKey(dlg, Qt::Key_Tab);
        EXPECT_EQ(dlg.focusWidget(), dlg.cboDay);
        dlg.cboDay->setCurrentIndex(1); // Tuesday
        PressAlt(dlg, LanguageCode == 0 ? Qt::Key_H : Qt::Key_T);
        EXPECT_EQ(dlg.focusWidget(), dlg.txtTime);
        // The digits fill the hours and then the minutes, so 2115 becomes 21:15 with no separator
        // typed.
        QTest::keyClicks(dlg.focusWidget(), "2115");
        PressKey(dlg, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(offAtShow);
    EXPECT_FALSE(cronShown);
    EXPECT_EQ(stateAtShow, LangText("Désactivée.", "Off."));
    EXPECT_EQ(lastAtShow, LangText("Dernière sauvegarde: aucune connue", "Last run: none recorded"));
    // The newlines on both sides make this match a whole line. The value means any date that falls
    // on a Tuesday, at 21:15.
    EXPECT_TRUE(ReadHostFile(session.Units() + timer + ".d/pelkano-schedule.conf")
                    .contains("\nOnCalendar=Tue *-*-* 21:15:00\n"));
    EXPECT_TRUE(QFile::exists(session.Units() + "pelkano-run@.timer"));
    // The run is the window's own program folder's, by the pelkano-run beside it.
    const QString service = session.Units() + "pelkano-run@My\\x20backup.service.d/pelkano-schedule.conf";
    // Unlike the unit's name, the command line carries the plain procedure name; the quotes keep
    // its space inside one argument, and it comes after the -- that ends the options.
    EXPECT_TRUE(ReadHostFile(service).contains("\nExecStart=\"" + Program.Run().toUtf8() + "\" --folder \"" +
                                               Program.Folder.toUtf8() +
                                               "\" --wait 7200 --notify -- \"My backup\"\n"));
    EXPECT_TRUE(session.Enabled.contains(timer));
    EXPECT_TRUE(session.Active.contains(timer));

    // Shown again: the timer as the manager tells it, and the last run pelkano-run recorded.
    TRunRecord record;
    // Recorded in UTC but shown in local time, so the expected text below goes through toLocalTime
    // to hold in whatever time zone the test runs.
    record.Ended = QDateTime(QDate(2027, 1, 4), QTime(2, 30), Qt::UTC);
    record.Code = 1;
    record.Text = "3 files not saved";
    record.Folder = Program.Folder;
    ASSERT_TRUE(WriteRunRecord(name, record));
    // Drops the calls made while creating the timer, so the loop below judges only those of the
    // second run.
    session.Calls.clear();
    result = ExecWith(dlg, [&] {
        EXPECT_TRUE(dlg.rbWeekly->isChecked());
        EXPECT_EQ(dlg.cboDay->currentIndex(), 1);
        EXPECT_EQ(dlg.txtTime->time(), QTime(21, 15));
        EXPECT_EQ(dlg.lblState->text(),
                  LangText("Activée, prochaine sauvegarde: ", "On, next run: ") + session.NextRun);
        EXPECT_EQ(dlg.lblLastRun->text(), LangText("Dernière sauvegarde: ", "Last run: ") +
                                              record.Ended.toLocalTime().toString("yyyy-MM-dd hh:mm") +
                                              " - 3 files not saved");
        // OK with nothing changed asks nothing of the manager.
        dlg.btnOK->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // These two verbs only query the manager; one that enables, starts or reloads anything fails
    // here.
    for (const QStringList& call : session.Calls)
        EXPECT_TRUE(call[0] == "is-system-running" || call[0] == "show") << call.join(' ').toStdString();

    // Off removes the timer; Cancel first changes nothing.
    result = ExecWith(dlg, [&] {
        dlg.rbOff->click();
        PressKey(dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(session.Active.contains(timer));
    result = ExecWith(dlg, [&] {
        dlg.rbOff->click();
        dlg.btnOK->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(session.Enabled.contains(timer));
    EXPECT_FALSE(session.Active.contains(timer));
    // Both drop-ins must go, the timer's and the service's.
    EXPECT_FALSE(QFile::exists(session.Units() + timer + ".d/pelkano-schedule.conf"));
    EXPECT_FALSE(QFile::exists(service));
}

TEST_F(ScheduleWindowLang, ATimerOfAnotherProgramFolderIsToldAndOKMakesItThisOnes) {
    FakeUserSession session;
    const FakeProgramFolder other("elsewhere");
    QString error;
    // Sets up a timer that belongs to the other folder before the window is told of its own.
    ASSERT_TRUE(ApplySchedule("DAILY", other.Folder, {TScheduleKind::Daily, 1, QTime(2, 30)}, error));
    dlg.SetProcedure("DAILY", Program.Folder);
    QString state;
    const int result = ExecWith(dlg, [&] {
        state = dlg.lblState->text();
        EXPECT_TRUE(dlg.rbDaily->isChecked());
        // The time is unchanged, yet OK must still write: the folder differs, and that alone
        // counts as a change. With the same folder, as in the test above, OK leaves the manager
        // alone.
        dlg.btnOK->click(); // the same time
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(state,
              LangText("Activée pour un autre dossier du programme: ", "On for another program folder: ") +
                  other.Folder);
    EXPECT_EQ(ReadScheduleState("DAILY").Folder, Program.Folder);
    EXPECT_TRUE(session.Active.contains("pelkano-run@DAILY.timer"));
}

TEST_F(ScheduleWindowLang, WithoutAUserSystemdItShowsTheCronLineAndWritesNothing) {
    FakeUserSession session(false);
    dlg.SetProcedure("it's DAILY", Program.Folder);
    QString state, cron;
    bool cronShown = false;
    const int result = ExecWith(dlg, [&] {
        dlg.rbDaily->click();
        dlg.txtTime->setTime(QTime(2, 30));
        state = dlg.lblState->text();
        cron = dlg.txtCron->text();
        cronShown = dlg.txtCron->isVisible() && dlg.txtCron->isReadOnly();
        dlg.btnOK->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(state,
              LangText("Aucun systemd utilisateur ne fonctionne ici: ajoutez cette ligne avec crontab -e.",
                       "No user systemd runs here: add this line with crontab -e."));
    EXPECT_TRUE(cronShown);
    // Cron puts the minute before the hour, so 02:30 every day is 30 2 * * *. Inside single quotes
    // an apostrophe has to close the quote, be escaped and open it again, which turns it's DAILY
    // into 'it'\''s DAILY'.
    EXPECT_EQ(cron, "30 2 * * * '" + Program.Run() + "' --folder '" + Program.Folder +
                        "' --wait 600 'it'\\''s DAILY'");
    // The one call is the question whether a manager runs; after a no, neither a unit nor the
    // units folder may appear.
    EXPECT_EQ(session.Calls, (QList<QStringList>{{"is-system-running"}}));
    EXPECT_FALSE(QFile::exists(session.Units()));
}

TEST_F(ScheduleWindowLang, AFailedStepKeepsTheWindowOpenWithTheReason) {
    FakeUserSession session;
    // Makes the fake manager fail at this verb, so the earlier steps go through and the error
    // comes from the middle of applying the schedule.
    session.FailVerb = "restart";
    dlg.SetProcedure("DAILY", Folder);
    MsgClearLog();
    bool stillOpen = false;
    const int result = ExecWith(dlg, [&] {
        dlg.rbDaily->click();
        MsgQueueAnswer(MsgAnswer::Ok);
        dlg.btnOK->click();
        stillOpen = dlg.isVisible();
        // The failed OK leaves the modal loop running, so Cancel is needed to end it, and the
        // result is Rejected.
        dlg.btnAnnuler->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error);
    EXPECT_TRUE(MsgLog()[0].Text.contains("restart -- pelkano-run@DAILY.timer: Failed to restart unit"))
        << MsgLog()[0].Text.toStdString();
    EXPECT_EQ(MsgLog()[0].HelpTopic, 6060);
}

// A plain TEST without the fixture: each pass builds its own session and window, and calls
// ResetDialogsState itself.
TEST(RenderScheduleLang, OnOffAndWithoutSystemd) {
    const struct Case {
        const char* Name;
        bool Manager;
        bool On;
    } cases[] = {{"schedule", true, true}, {"schedule-cron", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeUserSession session(c.Manager);
        QString error;
        if (c.On) {
            ASSERT_TRUE(ApplySchedule("DAILY", Folder, {TScheduleKind::Weekly, 2, QTime(21, 15)}, error));
            TRunRecord record{true, QDateTime(QDate(2027, 1, 4), QTime(2, 30), Qt::UTC), 1,
                              LangText("3 fichiers non sauvegardés", "3 files not saved"), Folder};
            ASSERT_TRUE(WriteRunRecord("DAILY", record));
        }
        TfrmSchedule dlg;
        dlg.SetProcedure("DAILY", Folder);
        // Queued rather than clicked at once, so it runs when the event loop turns, after show.
        // With dlg as its context, the call is dropped if the window is gone by then.
        if (!c.On)
            QTimer::singleShot(0, &dlg, [&dlg] { dlg.rbDaily->click(); });
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        // Gives the queued click and the repaint it causes time to finish before the picture is
        // taken.
        QTest::qWait(20);
        const QString suffix = LanguageCode == 0 ? "-fr" : "";
        EXPECT_EQ(RenderWindow(&dlg, c.Name + suffix), QSize(420, 326));
        {
            // The inner block ends the dark palette before the size and text checks that follow.
            const ScopedAppPalette dark(DarkPalette());
            RenderWindow(&dlg, c.Name + suffix + "-dark");
        }
        EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
        EXPECT_EQ(TextsThatDoNotFit(&dlg).join("; ").toStdString(), "");
        for (QWidget* child : dlg.findChildren<QWidget*>()) {
            if (child->isVisibleTo(&dlg)) {
                // A child's geometry is relative to its parent, so it is compared with the
                // parent's rectangle and not the window's; this also covers controls nested in a
                // group box.
                EXPECT_TRUE(child->parentWidget()->rect().contains(child->geometry()))
                    << child->objectName().toStdString();
            }
        }
        dlg.hide();
        ResetDialogsState();
    }
}

} // namespace
