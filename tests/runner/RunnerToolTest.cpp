// The real pelkano-run on real trees: what it saves, counts and leaves, its exit codes,
// the wait on the program folder's lock, signals, and output fit for a log.
#include "RunnerFixture.h"

#include "FileOpsByPath.h"
#include "base/Format.h"
#include "base/Texts.h"

#include <QRegularExpression>

#include <csignal>
#include <memory>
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

// The list shows each procedure with the commands its run runs: command lines outside every
// procedure's group (before the first procedure, after a foreign line) are not listed.
TEST_F(PelkanoRunLang, ListsOnlyTheCommandsOfEachProcedure) {
    QFile::copy(QString(PELKANO_FIXTURES) + "/foreign.par", Program + "PELKANO.PAR");
    const ToolRun list = Run({"--list"});
    EXPECT_EQ(list.Code, 0);
    QList<QByteArray> lines = list.Out.split('\n');
    ASSERT_EQ(lines.takeLast(), "");
    QList<QByteArray> sources;
    for (const QByteArray& line : lines) {
        const qsizetype options = line.indexOf(" - ");
        sources << (options < 0 ? line : line.left(options));
    }
    EXPECT_EQ(sources, (QList<QByteArray>{"Compta \xc3\xa9t\xc3\xa9 -> F:\\SAUVE\\", "  C:\\COMPTA\\",
                                          "Daily -> F:\\BACKUP\\", "  C:\\DATA\\", " -> H:\\"}))
        << list.Out.constData();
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
    for (const char* part : {"--simulate", "--all", "--list", "--folder", "--wait", "cron",
                             "pelkano-run --wait 600 ", "systemctl --user"})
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
    // Its copy's place is taken by a read-only file.
    Source("DATA/PIPE" + QString::fromUtf8(hostile), "blocked");
    const QString blocker = FHost("BACKUP/DATA/PIPE" + QString::fromUtf8(hostile));
    WriteHostFile(blocker, "read-only");
    ASSERT_TRUE(QFile::setPermissions(blocker, QFile::ReadOwner));
    const ToolRun run = Run({"Daily"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(ControlCharactersIn(run.Out), "") << run.Out.constData();
    EXPECT_EQ(ControlCharactersIn(run.Err), "");
    // The failed file is named readably, with the reason the system gave.
    EXPECT_TRUE(run.Out.contains(
        ("C:\\DATA\\PIPEBAD\\x1B[2J\\x09NAME\\x07\\x0A: " + LangText("accès refusé", "permission denied"))
            .toUtf8()))
        << run.Out.constData();
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/SAVED" + QString::fromUtf8(hostile))), "saved all the same");
    // Plain lines: the procedure, its command, the retry, the failure, the summary.
    EXPECT_EQ(run.Out.count('\n'), 5) << run.Out.constData();
}

// A destination the run cannot work on ends it before any command, with one line on the
// error stream: the editors' refusals (and copies that would land on their own source)
// with the code of an invalid procedure, a destination that cannot be reached with code 4,
// naming the drive, its folder on the host and the reason. Nothing is copied, not even
// below the folder the run was started from.
TEST_F(PelkanoRunLang, ADestinationItCannotWorkOnEndsTheRunBeforeAnyCommand) {
    const QString unplugged = Program + "unplugged/backup";
    Drives.MapTo('G', unplugged);
    // A read-only file system where one can be mounted here.
    const QString readOnly = Program + "readonly";
    QDir().mkpath(readOnly);
    const bool mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro", "none", readOnly}) == 0;
    const std::shared_ptr<void> unmount(nullptr, [&](void*) {
        if (mounted)
            QProcess::execute("umount", {readOnly});
    });
    Drives.MapTo('K', readOnly);
    const struct Case {
        const char* Name;
        QString Dest;
        int Code;
        QStringList InError; // the parts of the one line that say what is wrong
    } cases[] = {
        {"a procedure line cut short", "", 2, {LangText("Répertoire invalide:", "Invalid directory:")}},
        {"a relative destination",
         "BACKUP",
         2,
         {LangText("Répertoire invalide:", "Invalid directory:"), "BACKUP"}},
        {"copies onto their own source",
         "C:\\",
         2,
         {LangText("Répertoire invalide:", "Invalid directory:") + " C:\\"}},
        {"a disk that is not there",
         "G:\\BACKUP",
         4,
         {"G:\\BACKUP\\", "G: = " + unplugged,
          LangText("lecteur non prêt ou partage réseau inaccessible",
                   "drive not ready or network share not reachable")}},
        {"a drive that is not mapped",
         "H:\\BACKUP",
         4,
         {"H:\\BACKUP\\", LangText("absent de dosdevices/", "not in dosdevices/")}},
        {"a read-only file system",
         "K:\\BACKUP",
         4,
         {"K:\\BACKUP\\", "K: = " + QFileInfo(readOnly).canonicalFilePath(),
          LangText("disque en lecture seule", "read-only file system")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Dest.startsWith("K:") && !mounted)
            continue; // no read-only file system here
        FreshDrives();
        Source("DATA/A.TXT", "a");
        WriteHostFile(
            Program + "PELKANO.PAR",
            (c.Dest.isEmpty() ? QByteArray("@Daily") : BuildProcedureLine("Daily", c.Dest).toLatin1()) +
                "\r\n" + BuildCommandLine("C:\\DATA", "1", "0").toLatin1() + "\r\n");
        QProcess process;
        process.setWorkingDirectory(F); // the destination drive's root
        Start(process, {"Daily"});
        const ToolRun run = WaitForTool(process);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, c.Code) << run.Out.constData() << run.Err.constData();
        EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.constData();
        for (const QString& part : c.InError)
            EXPECT_TRUE(run.Err.contains(part.toUtf8())) << part.toStdString() << "\n" << run.Err.constData();
        EXPECT_FALSE(run.Out.contains(LangText("Répertoire source: ", "Source directory: ").toUtf8()))
            << "no command runs";
        EXPECT_TRUE(HostTree(F).isEmpty());
        EXPECT_EQ(HostTree(C), QStringList({"DATA", "DATA/A.TXT"}));
        EXPECT_TRUE(ArchiveSet("C:\\DATA\\A.TXT"));
    }
    const ToolRun help = Run({"--help"});
    EXPECT_TRUE(help.Out.contains(LangText("4 la destination", "4 the destination").toUtf8()))
        << help.Out.constData();
}

// What pelkano-run prints from outside input (options, names, paths) is escaped, the
// characters that reorder a line too, and each reason names the real cause: a name no path
// can hold keeps its reason after the retry.
TEST_F(PelkanoRunLang, PrintsOutsideInputEscapedWithTheRealReasons) {
    const QString override = QString(QChar(0x202E));
    const struct {
        const char* Name;
        QStringList Args;
        QByteArray Shown; // how the option or name is shown
    } refusals[] = {
        {"an option with an escape sequence", {"--x\x1b[31m", "Daily"}, "--x\\x1B[31m"},
        {"an option that reverses the line", {"--x" + override + "txt", "Daily"}, "--x\\u202Etxt"},
        {"a wait with a line separator", {"--wait", "1" + QString(QChar(0x2028)), "Daily"}, "1\\u2028"},
        {"a procedure name that reverses the line", {"Da" + override + "ily"}, "Da\\u202Eily"},
    };
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, false}});
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.Name);
        const ToolRun run = Run(r.Args);
        EXPECT_EQ(run.Code, 2);
        EXPECT_TRUE(run.Err.contains(r.Shown)) << run.Err.constData();
        EXPECT_EQ(ControlCharactersIn(run.Err), "");
        EXPECT_FALSE(QString::fromUtf8(run.Err).contains(QRegularExpression("[\\x{202A}-\\x{202E}\\x{2066}-"
                                                                            "\\x{2069}\\x{2028}\\x{2029}]")))
            << run.Err.constData();
    }
}

TEST_F(PelkanoRunLang, NamesWithColonsAndBackslashesAreSavedAndNamedReadably) {
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, false}});
    Source("DATA/man/XML::LibXML.3pm.gz", "manual page");
    Source("DATA/a\\b", "backslash");
    Source("DATA/at 10:30/p:1\\2", "blocked");
    // A read-only file stands where its copy belongs.
    WriteHostFile(FHost("BACKUP/DATA/at 10:30/p:1\\2"), "read-only");
    ASSERT_TRUE(QFile::setPermissions(FHost("BACKUP/DATA/at 10:30/p:1\\2"), QFile::ReadOwner));
    const ToolRun run = Run({"Daily"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/man/XML::LibXML.3pm.gz")), "manual page");
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/a\\b")), "backslash");
    EXPECT_TRUE(run.Out.contains(
        ("C:\\DATA\\at 10:30\\p:1%5C2: " + LangText("accès refusé", "permission denied")).toUtf8()))
        << run.Out.constData();
}

// The archive attributes are shared by every procedure: a run that saves only modified files
// to a destination folder that did not exist says that it saves only what changed since an
// earlier backup, and how to save every file. A destination that holds a backup already,
// --all and commands that save every file say nothing.
TEST_F(PelkanoRunLang, AFirstModifiedOnlyRunToANewDestinationSaysWhatItSaves) {
    const QByteArray note =
        LangText("première sauvegarde vers cette destination: ", "first backup to this destination: ")
            .toUtf8();
    const struct Case {
        const char* Name;
        QStringList Options;
        bool DestExists;
        QList<Cmd> Commands;
        bool Noted;
        QStringList Copies; // below F:\BACKUP
    } cases[] = {
        {"a new destination", {}, false, {{"C:\\DATA", true, true}}, true, {"DATA", "DATA/NEW.TXT"}},
        {"an existing destination", {}, true, {{"C:\\DATA", true, true}}, false, {"DATA", "DATA/NEW.TXT"}},
        {"save all files",
         {"--all"},
         false,
         {{"C:\\DATA", true, true}},
         false,
         {"DATA", "DATA/NEW.TXT", "DATA/OLD.TXT"}},
        {"commands that save every file",
         {},
         false,
         {{"C:\\DATA", true, false}},
         false,
         {"DATA", "DATA/NEW.TXT", "DATA/OLD.TXT"}},
        {"one command of two saves only modified files",
         {},
         false,
         {{"C:\\DATA", true, true}, {"C:\\MAIL", true, false}},
         true,
         {"DATA", "DATA/NEW.TXT", "MAIL", "MAIL/M.TXT"}},
        {"a simulation", {"--simulate"}, false, {{"C:\\DATA", true, true}}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshDrives();
        Source("DATA/NEW.TXT", "new");
        ClearArchiveBit(Source("DATA/OLD.TXT", "saved by another procedure"));
        Source("MAIL/M.TXT", "mail");
        if (c.DestExists) {
            ASSERT_TRUE(QDir().mkpath(FHost("BACKUP")));
        }
        WriteProcedure("Daily", "F:\\BACKUP", c.Commands);

        const ToolRun run = Run(c.Options + QStringList{"Daily"});
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, 0) << run.Out.constData() << run.Err.constData();
        // Every run that copies leaves the destination's owner mark, an existing destination
        // without one included.
        QStringList copies = HostTree(FHost("BACKUP"));
        EXPECT_EQ(copies.removeAll("PELKANO.OWN"), c.Options.contains("--simulate") ? 0 : 1);
        EXPECT_EQ(copies, c.Copies);
        EXPECT_EQ(run.Out.count(note), c.Noted ? 1 : 0) << run.Out.constData();
        if (c.Noted) {
            // A line of its own, before the first command, that names the way out.
            const QList<QByteArray> lines = run.Out.split('\n');
            const auto at = std::find_if(lines.begin(), lines.end(),
                                         [&](const QByteArray& line) { return line.startsWith(note); });
            ASSERT_NE(at, lines.end());
            EXPECT_TRUE(at->endsWith(
                LangText("--all sauvegarde tous les fichiers", "--all saves every file").toUtf8()))
                << at->constData();
            EXPECT_EQ(at - lines.begin(), 1) << run.Out.constData();
        }
        EXPECT_TRUE(run.Err.isEmpty()) << run.Err.constData();
    }
}
