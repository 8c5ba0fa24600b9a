// A procedure's timer: its unit names by systemd's escape, its drop-in and cron line, the
// steps that make and remove it through a user manager of the test's own, and the record
// of the last run.
#include "store/Schedule.h"
#include "FakeProgramFolder.h"
#include "FakeUserSession.h"
#include "Printers.h"
#include "TestSupport.h"
#include "store/RunRecord.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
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
    const FakeProgramFolder program;
    const QString run = program.Run() + " --folder " + program.Folder;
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
         "30 2 * * * " + run + " --wait 600 DAILY"},
        {"weekly on Sunday",
         {TScheduleKind::Weekly, 7, QTime(21, 5)},
         "My backup",
         "Sun *-*-* 21:05:00",
         "5 21 * * 7 " + run + " --wait 600 'My backup'"},
        {"weekly on Monday, quote and percent",
         {TScheduleKind::Weekly, 1, QTime(0, 0)},
         "it's 100%",
         "Mon *-*-* 00:00:00",
         "0 0 * * 1 " + run + " --wait 600 'it'\\''s 100\\%'"},
        {"a name like an option",
         {TScheduleKind::Daily, 1, QTime(23, 59)},
         "-x",
         "*-*-* 23:59:00",
         "59 23 * * * " + run + " --wait 600 -- -x"},
        {"off", {TScheduleKind::Off, 1, QTime(2, 30)}, "DAILY", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(OnCalendarText(c.Schedule), c.Calendar);
        EXPECT_EQ(CronLine(c.Procedure, program.Folder, c.Schedule), c.Cron);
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

// The PATH of a test's choice, put back at the end.
class ScopedPath {
public:
    explicit ScopedPath(const QString& folder) : Saved(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(folder));
    }
    ~ScopedPath() { qputenv("PATH", Saved); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    QByteArray Saved;
};

// Program folders and procedure names of every sort: each is one argument of the run,
// whether systemd reads it from the service's drop-in or the shell from the cron line.
// The run beside a program that systemd cannot start (a quote, a backslash or a line break
// in its path) gives way to the one on the PATH.
const struct OddCase {
    const char* Name;
    QString Folder;     // under the test's folder
    QString FolderWord; // the folder's own part of its ExecStart= word
    QString RunWord;    // its part of the executable's word; empty for the run on the PATH
    QString Procedure;
    QString ProcedureWord; // its ExecStart= word
} OddCases[] = {
    {"plain", "program", "program", "program", "DAILY", "\"DAILY\""},
    {"blanks and quotes", "my \"best\" copy", "my \\\"best\\\" copy", "", "it's mine", "\"it's mine\""},
    {"specifiers and variables", "100% $HOME", "100%% $$HOME", "100%% $HOME", "%I ${USER} $$",
     "\"%%I $${USER} $$$$\""},
    {"backslashes", "back\\slash", "back\\\\slash", "", "DATA\\2027\\", "\"DATA\\\\2027\\\\\""},
    {"a command separator", "a ; b", "a ; b", "a ; b", ";", "\";\""},
    {"like options", "--wait 0", "--wait 0", "--wait 0", "--folder /", "\"--folder /\""},
    {"line breaks", "line\nbreak", "line\\nbreak", "", "two\nlines\r", "\"two\\nlines\\x0d\""},
    {"non-ASCII", QString::fromUtf8("Répertoire €"), QString::fromUtf8("Répertoire €"),
     QString::fromUtf8("Répertoire €"), QString::fromUtf8("Sauvegarde été"),
     QString::fromUtf8("\"Sauvegarde été\"")},
};

TEST(ScheduleUnits, TheServiceDropInRunsTheProcedureOfTheWindowsOwnFolder) {
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    const FakeProgramFolder onPath("bin");
    const ScopedPath path(onPath.Folder.chopped(1));
    for (const OddCase& c : OddCases) {
        SCOPED_TRACE(c.Name);
        const FakeProgramFolder program(c.Folder);
        const QString root = program.Folder.left(program.Folder.size() - c.Folder.size() - 1);
        const QString text = ServiceDropInText(c.Procedure, program.Folder);
        const QString run = c.RunWord.isEmpty() ? onPath.Run() : root + c.RunWord + "/pelkano-run";
        EXPECT_EQ(text, "# Written by Pelkano's Schedule window: the program folder whose procedure runs.\n"
                        "[Service]\nExecStart=\nExecStart=\"" +
                            run + "\" --folder \"" + root + c.FolderWord + "/\" --wait 7200 --notify -- " +
                            c.ProcedureWord + "\n");
        EXPECT_EQ(FolderFromServiceDropIn(text), program.Folder);
        if (analyze.isEmpty())
            continue;
        // systemd's own check takes the instance with both drop-ins (found beside it).
        QTemporaryDir units;
        const QString instance = units.path() + "/pelkano-run@" + UnitInstanceName(c.Procedure);
        for (const char* kind : {".service", ".timer"}) {
            QFile packaged(QString(":/units/pelkano-run@") + kind);
            ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
            WriteHostFile(instance + kind, packaged.readAll());
            QDir().mkpath(instance + kind + ".d");
        }
        WriteHostFile(instance + ".service.d/pelkano-schedule.conf", text.toUtf8());
        WriteHostFile(instance + ".timer.d/pelkano-schedule.conf",
                      ScheduleDropInText({TScheduleKind::Daily, 1, QTime(2, 30)}).toUtf8());
        QProcess verify;
        verify.setWorkingDirectory(units.path());
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(analyze, {"verify", "--man=no", instance + ".service", instance + ".timer"});
        ASSERT_TRUE(verify.waitForFinished(30000));
        QStringList said;
        for (const QString& line : QString::fromUtf8(verify.readAll()).split('\n'))
            if (!line.isEmpty() && !line.contains("Failed to connect") && !line.contains("bus"))
                said.append(line);
        EXPECT_EQ(verify.exitCode(), 0);
        EXPECT_EQ(said.join('\n').toStdString(), "");
    }
    // A drop-in the window did not write names no folder.
    for (const char* text : {"[Service]\nExecStart=/usr/bin/pelkano-run --wait 7200 -- DAILY\n",
                             "ExecStart=\"/p/pelkano-run\" --folder /p/ -- DAILY\n",
                             "ExecStart=\"/p/pelkano-run\" --folder \"/p/\\q/\" -- DAILY\n", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FolderFromServiceDropIn(text), "");
    }
}

TEST(ScheduleUnits, TheCronLineRunsTheProcedureOfTheWindowsOwnFolder) {
    const FakeProgramFolder onPath("bin");
    const ScopedPath path(onPath.Folder.chopped(1));
    for (const OddCase& c : OddCases) {
        SCOPED_TRACE(c.Name);
        const FakeProgramFolder program(c.Folder);
        const QString line = CronLine(c.Procedure, program.Folder, {TScheduleKind::Daily, 1, QTime(2, 30)});
        if (c.Folder.contains('\n') || c.Procedure.contains('\n')) {
            // No crontab line holds a line break: there is none to give.
            EXPECT_EQ(line, "");
            continue;
        }
        ASSERT_TRUE(line.startsWith("30 2 * * * ")) << line.toStdString();
        // As cron runs it: its "\%" made "%", the rest to the shell.
        QProcess shell;
        shell.start("/bin/sh", {"-c", line.mid(11).replace("\\%", "%")});
        ASSERT_TRUE(shell.waitForFinished(10000));
        QStringList expected{"--folder", program.Folder, "--wait", "600"};
        if (c.Procedure.startsWith('-'))
            expected.append("--");
        expected.append(c.Procedure);
        const QString ran = c.RunWord.isEmpty() ? onPath.Folder : program.Folder;
        EXPECT_EQ(QString::fromUtf8(ReadHostFile(ran + "args")).split('\n', Qt::SkipEmptyParts), expected);
    }
}

TEST(ScheduleUnits, TheRunIsTheOneBesideTheProgramElseTheOneOnThePath) {
    const FakeProgramFolder beside("with"), bare("without", false), onPath("bin");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(onPath.Folder.chopped(1)));
    EXPECT_EQ(ScheduledRunProgram(beside.Folder), beside.Run());
    EXPECT_EQ(ScheduledRunProgram(bare.Folder), onPath.Run());
    qputenv("PATH", QFile::encodeName(bare.Folder.chopped(1)));
    EXPECT_EQ(ScheduledRunProgram(bare.Folder), "pelkano-run"); // for systemd's and cron's own search
    qputenv("PATH", path);
    // A file of that name that cannot be run is not the run.
    WriteHostFile(bare.Folder + "pelkano-run", "#!/bin/sh\n");
    EXPECT_NE(ScheduledRunProgram(bare.Folder), bare.Folder + "pelkano-run");
}

TEST(ScheduleTimer, IsWrittenEnabledAndRemovedThroughTheUserManager) {
    FakeUserSession session;
    const FakeProgramFolder program("copy of Pelkano");
    const QString name = "My backup";
    const QString timer = "pelkano-run@My\\x20backup.timer";
    QString error;
    ASSERT_TRUE(ApplySchedule(name, program.Folder, {TScheduleKind::Weekly, 2, QTime(21, 15)}, error))
        << error.toStdString();
    // The packaged units, and the drop-in with the time.
    QFile packaged(":/units/pelkano-run@.timer");
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadHostFile(session.Units() + "pelkano-run@.timer"), packaged.readAll());
    EXPECT_TRUE(ReadHostFile(session.Units() + "pelkano-run@.service").contains("ExecStart=pelkano-run "));
    EXPECT_EQ(ScheduleDropInPath(name), session.Units() + timer + ".d/pelkano-schedule.conf");
    EXPECT_TRUE(ReadHostFile(ScheduleDropInPath(name)).contains("\nOnCalendar=Tue *-*-* 21:15:00\n"));
    // The service runs this program folder's procedure, with the run beside the program.
    const QString service = "pelkano-run@My\\x20backup.service";
    EXPECT_EQ(ServiceDropInPath(name), session.Units() + service + ".d/pelkano-schedule.conf");
    EXPECT_EQ(ReadHostFile(ServiceDropInPath(name)), ServiceDropInText(name, program.Folder).toUtf8());
    EXPECT_TRUE(ReadHostFile(ServiceDropInPath(name))
                    .contains("ExecStart=\"" + program.Run().toUtf8() + "\" --folder \"" +
                              program.Folder.toUtf8() + "\" --wait 7200 --notify -- \"My backup\"\n"));
    EXPECT_EQ(session.Calls,
              (QList<QStringList>{{"daemon-reload"}, {"enable", "--", timer}, {"restart", "--", timer}}));
    TScheduleState state = ReadScheduleState(name);
    EXPECT_TRUE(state.UserManager);
    EXPECT_TRUE(state.On);
    EXPECT_EQ(state.Schedule, (TSchedule{TScheduleKind::Weekly, 2, QTime(21, 15)}));
    EXPECT_EQ(state.NextRun, session.NextRun);
    EXPECT_EQ(state.Folder, program.Folder);

    // The user's own copy of a packaged unit is kept.
    WriteHostFile(session.Units() + "pelkano-run@.service", "# mine\n");
    ASSERT_TRUE(ApplySchedule(name, program.Folder, {TScheduleKind::Daily, 1, QTime(6, 0)}, error))
        << error.toStdString();
    EXPECT_EQ(ReadHostFile(session.Units() + "pelkano-run@.service"), "# mine\n");
    EXPECT_EQ(ReadScheduleState(name).Schedule, (TSchedule{TScheduleKind::Daily, 1, QTime(6, 0)}));

    // Made again from another copy of the program, the timer runs that copy's procedure.
    const FakeProgramFolder other("other copy");
    ASSERT_TRUE(ApplySchedule(name, other.Folder, {TScheduleKind::Daily, 1, QTime(6, 0)}, error));
    EXPECT_EQ(ReadScheduleState(name).Folder, other.Folder);
    EXPECT_TRUE(ReadHostFile(ServiceDropInPath(name)).contains(" --folder \"" + other.Folder.toUtf8() + '"'));

    // Off stops and disables the timer and removes both drop-ins and their folders.
    session.Calls.clear();
    ASSERT_TRUE(ApplySchedule(name, program.Folder, {}, error)) << error.toStdString();
    EXPECT_EQ(session.Calls, (QList<QStringList>{{"disable", "--now", "--", timer}, {"daemon-reload"}}));
    EXPECT_FALSE(QFile::exists(ScheduleDropInPath(name)));
    EXPECT_FALSE(QDir(session.Units() + timer + ".d").exists());
    EXPECT_FALSE(QFile::exists(ServiceDropInPath(name)));
    EXPECT_FALSE(QDir(session.Units() + service + ".d").exists());
    // The packaged units stay, for another procedure's timer.
    EXPECT_TRUE(QFile::exists(session.Units() + "pelkano-run@.service"));
    state = ReadScheduleState(name);
    EXPECT_FALSE(state.On);
    EXPECT_EQ(state.Schedule.Kind, TScheduleKind::Off);
    EXPECT_TRUE(state.NextRun.isEmpty());
    EXPECT_TRUE(state.Folder.isEmpty());
    // A folder that is no program folder's host form is refused before anything is written.
    EXPECT_FALSE(ApplySchedule(name, "relative/", {TScheduleKind::Daily, 1, QTime(6, 0)}, error));
    EXPECT_FALSE(QFile::exists(ScheduleDropInPath(name)));
}

TEST(ScheduleTimer, AFailedStepOrNoUserManagerIsTold) {
    {
        FakeUserSession session;
        session.FailVerb = "enable";
        QString error;
        EXPECT_FALSE(ApplySchedule("DAILY", "/opt/pelkano/", {TScheduleKind::Daily, 1, QTime(2, 30)}, error));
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
