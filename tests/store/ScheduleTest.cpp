// A procedure's timer: its unit names by systemd's escape, its drop-in and cron line, the
// steps that make and remove it through a user manager of the test's own, and the record
// of the last run.
#include "store/Schedule.h"
#include "FakeUserSession.h"
#include "Printers.h"
#include "TestSupport.h"
#include "store/RunRecord.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

const struct EscapeCase {
    const char* Name;
    QString Procedure;
    QString Instance;
} EscapeCases[] = {
    {"plain", "DAILY", "DAILY"},
    {"blank", "My backup", "My\\x20backup"},
    {"slash", "Docs/Mail", "Docs-Mail"},
    {"dash", "Mon-Fri", "Mon\\x2dFri"},
    {"backslash", "C:\\DATA", "C:\\x5cDATA"},
    {"leading dot", ".hidden.", "\\x2ehidden."},
    {"non-ASCII", QString::fromUtf8("Répertoire €"), "R\\xc3\\xa9pertoire\\x20\\xe2\\x82\\xac"},
    {"shell and markup", "a'b\"$<&>%", "a\\x27b\\x22\\x24\\x3c\\x26\\x3e\\x25"},
};

TEST(ScheduleUnits, ProcedureNamesEscapeAsSystemdEscapeDoes) {
    const QString tool = QStandardPaths::findExecutable("systemd-escape");
    for (const EscapeCase& c : EscapeCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(UnitInstanceName(c.Procedure), c.Instance);
        EXPECT_EQ(TimerUnitName(c.Procedure), "pelkano-run@" + c.Instance + ".timer");
        if (tool.isEmpty())
            continue;
        // Where systemd's own tool is there, it agrees.
        QProcess escape;
        escape.start(tool, {"--", c.Procedure});
        ASSERT_TRUE(escape.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(escape.readAllStandardOutput()).trimmed(), c.Instance);
    }
    EXPECT_TRUE(FitsUnitName(QString(40, QChar('x'))));
    EXPECT_FALSE(FitsUnitName(QString(40, QChar(0x20AC)))); // 40 euro signs: 480 characters escaped
}

TEST(ScheduleUnits, TheDropInAndTheCronLineHoldTheChosenTime) {
    const struct Case {
        const char* Name;
        TSchedule Schedule;
        QString Procedure;
        QString Calendar;
        QString Cron;
    } cases[] = {
        {"daily",
         {TScheduleKind::Daily, 1, QTime(2, 30)},
         "DAILY",
         "*-*-* 02:30:00",
         "30 2 * * * pelkano-run --wait 600 DAILY"},
        {"weekly on Sunday",
         {TScheduleKind::Weekly, 7, QTime(21, 5)},
         "My backup",
         "Sun *-*-* 21:05:00",
         "5 21 * * 7 pelkano-run --wait 600 'My backup'"},
        {"weekly on Monday, quote and percent",
         {TScheduleKind::Weekly, 1, QTime(0, 0)},
         "it's 100%",
         "Mon *-*-* 00:00:00",
         "0 0 * * 1 pelkano-run --wait 600 'it'\\''s 100\\%'"},
        {"a name like an option",
         {TScheduleKind::Daily, 1, QTime(23, 59)},
         "-x",
         "*-*-* 23:59:00",
         "59 23 * * * pelkano-run --wait 600 -- -x"},
        {"off", {TScheduleKind::Off, 1, QTime(2, 30)}, "DAILY", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(OnCalendarText(c.Schedule), c.Calendar);
        EXPECT_EQ(CronLine(c.Procedure, c.Schedule), c.Cron);
        if (c.Schedule.Kind == TScheduleKind::Off)
            continue;
        const QString dropIn = ScheduleDropInText(c.Schedule);
        EXPECT_TRUE(dropIn.contains("[Timer]\nOnCalendar=\nOnCalendar=" + c.Calendar + "\n"))
            << dropIn.toStdString();
        EXPECT_EQ(ScheduleFromDropIn(dropIn), c.Schedule);
    }
    // A drop-in the window did not write (edited by hand) reads as no schedule of its own.
    for (const char* text : {"[Timer]\nOnCalendar=hourly\n", "OnCalendar=Mon..Fri *-*-* 02:00:00\n",
                             "OnCalendar=*-*-* 02:00:30\n", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ScheduleFromDropIn(text).Kind, TScheduleKind::Off);
    }
}

TEST(ScheduleTimer, IsWrittenEnabledAndRemovedThroughTheUserManager) {
    FakeUserSession session;
    const QString name = "My backup";
    const QString timer = "pelkano-run@My\\x20backup.timer";
    QString error;
    ASSERT_TRUE(ApplySchedule(name, {TScheduleKind::Weekly, 2, QTime(21, 15)}, error)) << error.toStdString();
    // The packaged units, and the drop-in with the time.
    QFile packaged(":/units/pelkano-run@.timer");
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadHostFile(session.Units() + "pelkano-run@.timer"), packaged.readAll());
    EXPECT_TRUE(ReadHostFile(session.Units() + "pelkano-run@.service").contains("ExecStart=pelkano-run "));
    EXPECT_EQ(ScheduleDropInPath(name), session.Units() + timer + ".d/pelkano-schedule.conf");
    EXPECT_TRUE(ReadHostFile(ScheduleDropInPath(name)).contains("\nOnCalendar=Tue *-*-* 21:15:00\n"));
    EXPECT_EQ(session.Calls,
              (QList<QStringList>{{"daemon-reload"}, {"enable", "--", timer}, {"restart", "--", timer}}));
    TScheduleState state = ReadScheduleState(name);
    EXPECT_TRUE(state.UserManager);
    EXPECT_TRUE(state.On);
    EXPECT_EQ(state.Schedule, (TSchedule{TScheduleKind::Weekly, 2, QTime(21, 15)}));
    EXPECT_EQ(state.NextRun, session.NextRun);

    // The user's own copy of a packaged unit is kept.
    WriteHostFile(session.Units() + "pelkano-run@.service", "# mine\n");
    ASSERT_TRUE(ApplySchedule(name, {TScheduleKind::Daily, 1, QTime(6, 0)}, error)) << error.toStdString();
    EXPECT_EQ(ReadHostFile(session.Units() + "pelkano-run@.service"), "# mine\n");
    EXPECT_EQ(ReadScheduleState(name).Schedule, (TSchedule{TScheduleKind::Daily, 1, QTime(6, 0)}));

    // Off stops and disables the timer and removes its drop-in and folder.
    session.Calls.clear();
    ASSERT_TRUE(ApplySchedule(name, {}, error)) << error.toStdString();
    EXPECT_EQ(session.Calls, (QList<QStringList>{{"disable", "--now", "--", timer}, {"daemon-reload"}}));
    EXPECT_FALSE(QFile::exists(ScheduleDropInPath(name)));
    EXPECT_FALSE(QDir(session.Units() + timer + ".d").exists());
    state = ReadScheduleState(name);
    EXPECT_FALSE(state.On);
    EXPECT_EQ(state.Schedule.Kind, TScheduleKind::Off);
    EXPECT_TRUE(state.NextRun.isEmpty());
}

TEST(ScheduleTimer, AFailedStepOrNoUserManagerIsTold) {
    {
        FakeUserSession session;
        session.FailVerb = "enable";
        QString error;
        EXPECT_FALSE(ApplySchedule("DAILY", {TScheduleKind::Daily, 1, QTime(2, 30)}, error));
        EXPECT_TRUE(error.contains("enable -- pelkano-run@DAILY.timer: Failed to enable unit: Access denied"))
            << error.toStdString();
        EXPECT_FALSE(ReadScheduleState("DAILY").On);
    }
    {
        FakeUserSession session(false);
        const TScheduleState state = ReadScheduleState("DAILY");
        EXPECT_FALSE(state.UserManager);
        EXPECT_FALSE(state.On);
        // Nothing more is asked of a manager that does not answer.
        EXPECT_EQ(session.Calls, (QList<QStringList>{{"is-system-running"}}));
    }
}

TEST(ScheduleRunRecord, TheLastRunIsReadBackForItsOwnProcedureAndFolder) {
    FakeUserSession session;
    const QString name = "Docs/Mail <&>";
    TRunRecord record;
    record.Ended = QDateTime(QDate(2027, 1, 4), QTime(2, 30, 12), Qt::UTC);
    record.Code = 1;
    record.Text = "3 files not saved\nsecond line";
    record.Folder = "/home/you/.local/share/pelkano/";
    ASSERT_TRUE(WriteRunRecord(name, record));
    EXPECT_EQ(RunRecordPath(name), session.State() + "pelkano/Docs-Mail\\x20\\x3c\\x26\\x3e.last");
    const TRunRecord read = ReadRunRecord(name, record.Folder);
    EXPECT_TRUE(read.Found);
    EXPECT_EQ(read.Ended, record.Ended);
    EXPECT_EQ(read.Code, 1);
    EXPECT_EQ(read.Text, "3 files not saved second line");
    // Another program folder's run of a procedure of the same name is not this one's.
    EXPECT_FALSE(ReadRunRecord(name, "/elsewhere/").Found);
    EXPECT_FALSE(ReadRunRecord("Other", record.Folder).Found);
    // A record written anew replaces the last one whole.
    record.Code = 0;
    record.Text = "all files saved";
    ASSERT_TRUE(WriteRunRecord(name, record));
    EXPECT_EQ(ReadRunRecord(name, record.Folder).Text, "all files saved");
    EXPECT_EQ(QDir(session.State() + "pelkano").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
