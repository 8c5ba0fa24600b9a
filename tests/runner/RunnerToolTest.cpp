// The real pelkano-run on real trees: what it saves, counts and leaves, its exit codes,
// the wait on the program folder's lock, signals, and output fit for a log.
#include "RunnerFixture.h"

#include "base/Format.h"
#include "base/Texts.h"

#include <csignal>
#include <string>
#include <sys/stat.h>

using PelkanoRunLang = RunnerFixture;

namespace {

// Every byte a log can hold: no control character but the line feed.
QString ControlCharactersIn(const QByteArray& bytes) {
    QString found;
    for (const QChar c : QString::fromUtf8(bytes)) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\n') || u == 0x7F || (u >= 0x80 && u < 0xA0))
            found += QString::number(u, 16) + ' ';
    }
    return found;
}

QByteArray Saved(qint64 files, qint64 bytes) {
    return (LangText("Fichiers sauvegardés: ", "Saved files: ") + FormatThousands(files) + " - " +
            FormatSize(bytes))
        .toUtf8();
}

} // namespace

TEST_F(PelkanoRunLang, RunsTheProcedureWithTheRunOptionsAndRetriesWhatFailed) {
    struct Case {
        const char* Name;
        QStringList Options;
        bool HoldOne; // a file held open for writing by another process for the whole run
        int Code;
        QStringList Copies; // below F:\BACKUP\DATA
        bool NewArchiveCleared;
        qint64 Files, Bytes;
    } cases[] = {
        {"modified files", {}, false, 0, {"NEW.TXT", "SUB", "SUB/DEEP.TXT"}, true, 2, 7},
        {"save all files", {"--all"}, false, 0, {"NEW.TXT", "OLD.TXT", "SUB", "SUB/DEEP.TXT"}, true, 3, 10},
        {"simulation", {"--simulate"}, false, 0, {}, false, 2, 7},
        {"simulation of all files", {"--simulate", "--all"}, false, 0, {}, false, 3, 10},
        {"a file held open", {}, true, 1, {"NEW.TXT", "SUB", "SUB/DEEP.TXT"}, true, 2, 7},
    };
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshDrives();
        const QString fresh = Source("DATA/NEW.TXT", "new");
        const QString old = Source("DATA/OLD.TXT", "old");
        ClearArchiveBit(old);
        ASSERT_FALSE(ArchiveSet(old));
        Source("DATA/SUB/DEEP.TXT", "deep");
        std::unique_ptr<WriterHolding> holder;
        if (c.HoldOne) {
            Source("DATA/HELD.TXT", "held");
            holder = std::make_unique<WriterHolding>(CHost("DATA/HELD.TXT"));
            ASSERT_TRUE(holder->Ready);
        }

        const ToolRun run = Run(c.Options + QStringList{"Daily"});
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, c.Code) << run.Out.constData() << run.Err.constData();
        EXPECT_EQ(HostTree(FHost("BACKUP/DATA")), c.Copies);
        EXPECT_EQ(ArchiveSet(fresh), !c.NewArchiveCleared);
        EXPECT_FALSE(ArchiveSet(old)); // nothing is copied from it, nothing changes it
        EXPECT_TRUE(run.Out.contains(Saved(c.Files, c.Bytes))) << run.Out.constData();
        EXPECT_EQ(run.Out.contains(LangText("Simulation: ", "Simulation: ").toUtf8()),
                  c.Options.contains("--simulate"));
        if (c.HoldOne) {
            // Retried once, then listed with its reason; its archive attribute stays set.
            EXPECT_TRUE(
                run.Out.contains((LangText("Non sauvegardé: ", "Not saved: ") + "C:\\DATA\\HELD.TXT: " +
                                  LangText("ouvert en écriture par un autre programme",
                                           "held open for writing by another program"))
                                     .toUtf8()))
                << run.Out.constData();
            EXPECT_EQ(run.Out.count(QByteArray("C:\\DATA\\HELD.TXT")), 1);
            EXPECT_TRUE(ArchiveSet("C:\\DATA\\HELD.TXT"));
        }
        EXPECT_TRUE(run.Err.isEmpty()) << run.Err.constData();
    }
}

TEST_F(PelkanoRunLang, EndsWithItsExitCodeAndOneLineWhenItCannotRun) {
    struct Case {
        const char* Name;
        QStringList Args;
        bool WithParFile;
        int Code;
        QByteArray InError; // a part of the message that names what is wrong
    } cases[] = {
        {"no procedure named", {}, true, 2, "--help"},
        {"two procedures", {"Daily", "Other"}, true, 2, "--help"},
        {"unknown option", {"--fast", "Daily"}, true, 2, "--fast"},
        {"wait that is no number", {"--wait", "soon", "Daily"}, true, 2, "soon"},
        {"negative wait", {"--wait=-1", "Daily"}, true, 2, "-1"},
        {"no parameter file", {"Daily"}, false, 2, "PELKANO.PAR"},
        {"no such procedure", {"Weekly"}, true, 2, "Weekly"},
        {"letter case counts", {"DAILY"}, true, 2, "DAILY"},
        {"source directory missing", {"Broken"}, true, 2, "C:\\NOPE\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshDrives();
        QFile::remove(Program + "PELKANO.PAR");
        if (c.WithParFile) {
            QStringList lines{
                BuildProcedureLine("Daily", "F:\\BACKUP"), BuildCommandLine("C:\\DATA", "1", "1"),
                BuildProcedureLine("Broken", "F:\\BACKUP"), BuildCommandLine("C:\\NOPE", "1", "1")};
            WriteHostFile(Program + "PELKANO.PAR", (lines.join("\r\n") + "\r\n").toLatin1());
            Source("DATA/A.TXT", "a");
        }
        const ToolRun run = Run(c.Args);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, c.Code) << run.Err.constData();
        EXPECT_TRUE(run.Err.contains(c.InError)) << run.Err.constData();
        EXPECT_EQ(ControlCharactersIn(run.Err), "");
        EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP/DATA/A.TXT")));
    }
    // A program folder that does not exist.
    QProcess process;
    process.start(PELKANO_RUN_EXE, {"--folder", Program + "missing", "Daily"});
    const ToolRun run = WaitForTool(process);
    EXPECT_EQ(run.Code, 2);
    EXPECT_TRUE(run.Err.contains("missing")) << run.Err.constData();
}

TEST_F(PelkanoRunLang, ListsTheProceduresAndPrintsItsHelp) {
    WriteProcedure("Daily", "F:\\BACKUP\\", {{"C:\\DATA", true, false}, {"C:\\MAIL", false, true}});
    const ToolRun list = Run({"--list"});
    EXPECT_EQ(list.Code, 0);
    const QList<QByteArray> lines = list.Out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << list.Out.constData();
    EXPECT_EQ(lines[0], "Daily -> F:\\BACKUP\\");
    EXPECT_TRUE(lines[1].startsWith("  C:\\DATA\\ - ")) << lines[1].constData();
    EXPECT_TRUE(lines[1].contains(YesNoText(true).toUtf8() + " - ")) << lines[1].constData();
    EXPECT_TRUE(lines[2].startsWith("  C:\\MAIL\\ - ")) << lines[2].constData();
    EXPECT_TRUE(lines[2].endsWith(YesNoText(true).toUtf8())) << lines[2].constData();

    const ToolRun help = Run({"--help"});
    EXPECT_EQ(help.Code, 0);
    for (const char* part :
         {"--simulate", "--all", "--list", "--folder", "--wait", "cron", "systemctl --user"})
        EXPECT_TRUE(help.Out.contains(part)) << part;
}

TEST_F(PelkanoRunLang, WaitsForTheProgramFolderUpToItsWait) {
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
    Source("DATA/A.TXT", "a");
    {
        // Another instance runs: no wait, its own code at once.
        FolderLockHolder other(Program);
        ASSERT_TRUE(other.Ready);
        const ToolRun busy = Run({"Daily"});
        EXPECT_EQ(busy.Code, 3);
        EXPECT_FALSE(busy.Err.isEmpty());
        const ToolRun stillBusy = Run({"--wait", "1", "Daily"});
        EXPECT_EQ(stillBusy.Code, 3);
        EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP/DATA/A.TXT")));
    }
    {
        // Released while the run waits: the run goes on.
        FolderLockHolder other(Program);
        ASSERT_TRUE(other.Ready);
        QProcess process;
        Start(process, {"--wait", "60", "Daily"});
        QByteArray seen;
        ASSERT_TRUE(WaitForOutput(process, "60 s)", seen)) << seen.constData();
        other.Release();
        const ToolRun run = WaitForTool(process);
        EXPECT_EQ(run.Code, 0) << run.Out.constData() << run.Err.constData();
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "a");
    }
}

// The procedures are read once the wait is over: a procedure that the instance waited for
// changed or deleted runs as it now stands, never as it stood when the run began to wait.
TEST_F(PelkanoRunLang, RunsTheProcedureAsItStandsWhenTheWaitEnds) {
    struct Case {
        const char* Name;
        QStringList LinesAfter; // PELKANO.PAR as the other instance leaves it
        int Code;
        const char* CopyAt; // below F:, empty when nothing is saved
    } cases[] = {
        {"destination changed",
         {BuildProcedureLine("Daily", "F:\\OTHER"), BuildCommandLine("C:\\DATA", "1", "1")},
         0,
         "OTHER/DATA/A.TXT"},
        {"procedure deleted", {BuildProcedureLine("Weekly", "F:\\BACKUP")}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshDrives();
        Source("DATA/A.TXT", "a");
        WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
        FolderLockHolder other(Program);
        ASSERT_TRUE(other.Ready);
        QProcess process;
        Start(process, {"--wait", "60", "Daily"});
        QByteArray seen;
        ASSERT_TRUE(WaitForOutput(process, "60 s)", seen)) << seen.constData();
        WriteHostFile(Program + "PELKANO.PAR", (c.LinesAfter.join("\r\n") + "\r\n").toLatin1());
        other.Release();
        const ToolRun run = WaitForTool(process);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, c.Code) << run.Out.constData() << run.Err.constData();
        EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP")));
        if (*c.CopyAt != 0)
            EXPECT_EQ(ReadHostFile(FHost(c.CopyAt)), "a");
        else
            EXPECT_TRUE(run.Err.contains("Daily")) << run.Err.constData();
    }
}

TEST_F(PelkanoRunLang, SignalsEndTheWaitWithTheirOwnCode) {
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
    Source("DATA/A.TXT", "a");
    const struct {
        const char* Name;
        int Signal;
        int Code;
    } endings[] = {{"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}};
    FolderLockHolder other(Program);
    ASSERT_TRUE(other.Ready);
    for (const auto& s : endings) {
        SCOPED_TRACE(s.Name);
        QProcess process;
        Start(process, {"--wait", "60", "Daily"});
        QByteArray seen;
        ASSERT_TRUE(WaitForOutput(process, "60 s)", seen)) << seen.constData();
        ASSERT_EQ(::kill(pid_t(process.processId()), s.Signal), 0);
        const ToolRun run = WaitForTool(process, 20000);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, s.Code);
    }
    EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP")));
}

TEST_F(PelkanoRunLang, OutputOfARunWithoutTerminalHoldsNoControlCharacter) {
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, false}});
    Source("DATA/PLAIN.TXT", "plain");
    // Names a terminal would obey: an escape sequence, a tab, a bell, a line feed.
    const QByteArray hostile = "BAD\x1b[2J\tNAME\x07\n";
    Source("DATA/SAVED" + QString::fromUtf8(hostile), "saved all the same");
    QDir().mkpath(CHost("DATA"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(CHost("DATA/PIPE" + QString::fromUtf8(hostile))).constData(), 0644),
              0);
    const ToolRun run = Run({"Daily"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(ControlCharactersIn(run.Out), "") << run.Out.constData();
    EXPECT_EQ(ControlCharactersIn(run.Err), "");
    // The failed file is named readably, with the reason the system gave.
    EXPECT_TRUE(run.Out.contains(("C:\\DATA\\PIPEBAD\\x1B[2J\\x09NAME\\x07\\x0A: " +
                                  LangText("pas un fichier ordinaire (tube, socket ou périphérique)",
                                           "not a regular file (a pipe, socket or device)"))
                                     .toUtf8()))
        << run.Out.constData();
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/SAVED" + QString::fromUtf8(hostile))), "saved all the same");
    // Plain lines: the procedure, its command, the retry, the failure, the summary.
    EXPECT_EQ(run.Out.count('\n'), 5) << run.Out.constData();
}
