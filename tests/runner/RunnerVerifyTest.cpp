// The real pelkano-run --verify on real trees: each kind of difference, the quick and the
// extra comparisons, the walk's own rules, the exit codes, and that nothing is written.
#include "RunnerFixture.h"

#include "AsNobody.h"
#include "FileOpsByPath.h"
#include "base/Texts.h"

#include <QDirIterator>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using PelkanoVerifyLang = RunnerFixture;

namespace {

// Every entry below a host folder with what a write would change: its kind, size, bytes or
// link target, and its modification and change times (an archive stamp written, a mode
// changed, an entry added or removed all change one of them).
QStringList Snapshot(const QString& folder) {
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths{folder};
    while (it.hasNext())
        paths << it.next();
    for (const QString& path : paths) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            lines << path + " gone";
            continue;
        }
        QString line = path + QStringLiteral(" %1 %2 %3.%4 %5.%6")
                                  .arg(st.st_mode, 0, 8)
                                  .arg(qint64(st.st_size))
                                  .arg(qint64(st.st_mtim.tv_sec))
                                  .arg(qint64(st.st_mtim.tv_nsec))
                                  .arg(qint64(st.st_ctim.tv_sec))
                                  .arg(qint64(st.st_ctim.tv_nsec));
        if (S_ISLNK(st.st_mode))
            line += " -> " + QFileInfo(path).symLinkTarget();
        else if (S_ISREG(st.st_mode))
            line += " " + QString::fromLatin1(ReadHostFile(path).toHex());
        lines << line;
    }
    lines.sort();
    return lines;
}

QByteArray Line(const QString& french, const QString& english, const QString& path) {
    return (LangText(french, english) + path + "\n").toUtf8();
}

QByteArray Missing(const QString& path) {
    return Line("Absent: ", "Missing: ", path);
}
QByteArray Different(const QString& path) {
    return Line("Différent: ", "Different: ", path);
}
QByteArray OtherLink(const QString& path) {
    return Line("Lien vers une autre cible: ", "Link with another target: ", path);
}
QByteArray Extra(const QString& path) {
    return Line("En trop: ", "Extra: ", path);
}
QByteArray Differences(int count) {
    return (LangText("différences: ", "differences: ") + QString::number(count) + " - ").toUtf8();
}

// The host folders of the drives C: and F:.
struct Roots {
    QString C, F;
};

} // namespace

class VerifyFixture : public RunnerFixture {
protected:
    // C:\DATA with a file, a sub-folder's file and a link, saved by a full run.
    void SaveTree() {
        FreshDrives();
        Source("DATA/A.TXT", Pattern(300000));
        Source("DATA/SUB/B.TXT", "bee");
        ASSERT_EQ(::symlink("A.TXT", QFile::encodeName(CHost("DATA/LINK")).constData()), 0);
        WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
        const ToolRun saved = Run({"--all", "Daily"});
        ASSERT_EQ(saved.Code, 0) << saved.Out.constData() << saved.Err.constData();
        ASSERT_EQ(ReadHostFile(FHost("BACKUP/DATA/SUB/B.TXT")), "bee");
    }
};

using PelkanoVerifyTreeLang = VerifyFixture;

// Each kind of difference, made after a full run, is found and named, with the code of
// differences; the same check with the other options finds what they look at.
TEST_F(PelkanoVerifyTreeLang, FindsEachKindOfDifference) {
    const struct Case {
        const char* Name;
        std::function<void(const Roots&)> Change;
        QStringList Options;
        QByteArray Found; // the one line naming the difference, empty when none is found
    } cases[] = {
        {"nothing changed", [](const Roots&) {}, {}, {}},
        {"nothing changed, quick", [](const Roots&) {}, {"--quick"}, {}},
        {"nothing changed, extras", [](const Roots&) {}, {"--extra"}, {}},
        {"a copy deleted",
         [](const Roots& r) { QFile::remove(r.F + "/BACKUP/DATA/SUB/B.TXT"); },
         {},
         Missing("C:\\DATA\\SUB\\B.TXT")},
        {"a copies folder deleted",
         [](const Roots& r) { QDir(r.F + "/BACKUP/DATA/SUB").removeRecursively(); },
         {"--quick"},
         Missing("C:\\DATA\\SUB\\B.TXT")},
        {"a link's copy deleted",
         [](const Roots& r) { QFile::remove(r.F + "/BACKUP/DATA/LINK"); },
         {},
         Missing("C:\\DATA\\LINK")},
        {"one byte of the copy changed, same size",
         [](const Roots& r) {
             QByteArray bytes = ReadHostFile(r.F + "/BACKUP/DATA/A.TXT");
             bytes[250000] = 'z';
             WriteHostFile(r.F + "/BACKUP/DATA/A.TXT", bytes);
         },
         {},
         Different("C:\\DATA\\A.TXT")},
        {"the same change unseen by the quick comparison",
         [](const Roots& r) {
             QByteArray bytes = ReadHostFile(r.F + "/BACKUP/DATA/A.TXT");
             bytes[250000] = 'z';
             WriteHostFile(r.F + "/BACKUP/DATA/A.TXT", bytes);
         },
         {"--quick"},
         {}},
        {"a copy of another size, quick",
         [](const Roots& r) { WriteHostFile(r.F + "/BACKUP/DATA/SUB/B.TXT", "bees"); },
         {"--quick"},
         Different("C:\\DATA\\SUB\\B.TXT")},
        {"a source rewritten since the run, same size, quick",
         [](const Roots& r) { WriteHostFile(r.C + "/DATA/SUB/B.TXT", "BEE"); },
         {"--quick"},
         Different("C:\\DATA\\SUB\\B.TXT")},
        {"a source rewritten since the run, same size",
         [](const Roots& r) { WriteHostFile(r.C + "/DATA/SUB/B.TXT", "BEE"); },
         {},
         Different("C:\\DATA\\SUB\\B.TXT")},
        {"a folder where the copy should be",
         [](const Roots& r) {
             QFile::remove(r.F + "/BACKUP/DATA/SUB/B.TXT");
             QDir().mkpath(r.F + "/BACKUP/DATA/SUB/B.TXT");
         },
         {},
         Different("C:\\DATA\\SUB\\B.TXT")},
        {"a link where the file's copy should be",
         [](const Roots& r) {
             QFile::remove(r.F + "/BACKUP/DATA/SUB/B.TXT");
             QFile::link("../A.TXT", r.F + "/BACKUP/DATA/SUB/B.TXT");
         },
         {},
         Different("C:\\DATA\\SUB\\B.TXT")},
        {"a link with another target",
         [](const Roots& r) {
             QFile::remove(r.C + "/DATA/LINK");
             QFile::link("SUB/B.TXT", r.C + "/DATA/LINK");
         },
         {"--quick"},
         OtherLink("C:\\DATA\\LINK")},
        {"a file where the link's copy should be",
         [](const Roots& r) {
             QFile::remove(r.F + "/BACKUP/DATA/LINK");
             WriteHostFile(r.F + "/BACKUP/DATA/LINK", "A.TXT");
         },
         {},
         Different("C:\\DATA\\LINK")},
        {"a deleted file, without --extra",
         [](const Roots& r) { QFile::remove(r.C + "/DATA/SUB/B.TXT"); },
         {},
         {}},
        {"a deleted file",
         [](const Roots& r) { QFile::remove(r.C + "/DATA/SUB/B.TXT"); },
         {"--extra"},
         Extra("F:\\BACKUP\\DATA\\SUB\\B.TXT")},
        {"a deleted folder",
         [](const Roots& r) { QDir(r.C + "/DATA/SUB").removeRecursively(); },
         {"--extra", "--quick"},
         Extra("F:\\BACKUP\\DATA\\SUB\\")},
        {"a deleted link",
         [](const Roots& r) { QFile::remove(r.C + "/DATA/LINK"); },
         {"--extra"},
         Extra("F:\\BACKUP\\DATA\\LINK")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SaveTree();
        c.Change(Roots{C, F});
        const ToolRun run = Run(QStringList{"--verify"} + c.Options + QStringList{"Daily"});
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, c.Found.isEmpty() ? 0 : 1) << run.Out.constData() << run.Err.constData();
        EXPECT_TRUE(run.Err.isEmpty()) << run.Err.constData();
        EXPECT_TRUE(run.Out.contains(Differences(c.Found.isEmpty() ? 0 : 1))) << run.Out.constData();
        if (!c.Found.isEmpty()) {
            EXPECT_TRUE(run.Out.contains(c.Found)) << run.Out.constData();
        }
    }
}

// The check writes nothing, in the sources nor in the destination: no archive stamp (the
// sources' attributes, set or clear, stay as they were), no folder made for a missing copy,
// no temporary file, whatever it finds.
TEST_F(PelkanoVerifyTreeLang, WritesNothingAnywhere) {
    SaveTree();
    Source("DATA/NEW.TXT", "new"); // never saved: its archive attribute is set
    QDir(FHost("BACKUP/DATA/SUB")).removeRecursively();
    WriteHostFile(FHost("BACKUP/DATA/OLD.TXT"), "old");
    ASSERT_TRUE(ArchiveSet("C:\\DATA\\NEW.TXT"));
    ASSERT_FALSE(ArchiveSet("C:\\DATA\\A.TXT"));
    const QStringList sources = Snapshot(C);
    const QStringList copies = Snapshot(F);
    for (const QStringList& options : {QStringList{}, QStringList{"--quick"}, QStringList{"--extra"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const ToolRun run = Run(QStringList{"--verify"} + options + QStringList{"Daily"});
        EXPECT_EQ(run.Code, 1) << run.Out.constData() << run.Err.constData();
        EXPECT_TRUE(run.Out.contains(Missing("C:\\DATA\\NEW.TXT"))) << run.Out.constData();
        EXPECT_TRUE(run.Out.contains(Missing("C:\\DATA\\SUB\\B.TXT"))) << run.Out.constData();
        EXPECT_EQ(Snapshot(C), sources);
        EXPECT_EQ(Snapshot(F), copies);
        EXPECT_TRUE(ArchiveSet("C:\\DATA\\NEW.TXT"));
        EXPECT_FALSE(ArchiveSet("C:\\DATA\\A.TXT"));
    }
}

// The same selection as the run's: a command without sub-directories leaves them out, the
// run's own copies folder is never walked into, a link to a folder is a link, and files
// the run leaves out (a FIFO) are left out here too. Two commands whose copies share a
// folder do not make each other's copies extras.
TEST_F(PelkanoVerifyLang, SelectsWhatTheRunSelects) {
    FreshDrives();
    Source("DATA/A.TXT", "a");
    Source("DATA/SUB/B.TXT", "b");
    const QString D = Drives.Map('D');
    WriteHostFile(D + "/DATA/D.TXT", "d");
    ASSERT_EQ(::symlink("SUB", QFile::encodeName(CHost("DATA/TOSUB")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(CHost("DATA/PIPE")).constData(), 0600), 0);
    // The destination below the source: its copies folder lies in the walked tree.
    WriteHostFile(
        Program + "PELKANO.PAR",
        (QStringList{BuildProcedureLine("Flat", "F:\\BACKUP"), BuildCommandLine("C:\\DATA", "0", "1"),
                     BuildProcedureLine("Inside", "C:\\DATA\\SUB\\BACK"),
                     BuildCommandLine("C:\\DATA", "1", "1"), BuildProcedureLine("Two", "F:\\SHARED"),
                     BuildCommandLine("C:\\DATA", "0", "1"), BuildCommandLine("D:\\DATA", "1", "1")}
             .join("\r\n") +
         "\r\n")
            .toLatin1());
    for (const char* procedure : {"Flat", "Inside", "Two"}) {
        SCOPED_TRACE(procedure);
        const ToolRun saved = Run({"--all", procedure});
        ASSERT_EQ(saved.Code, 0) << saved.Out.constData() << saved.Err.constData();
        const ToolRun run = Run({"--verify", "--extra", procedure});
        EXPECT_EQ(run.Code, 0) << run.Out.constData() << run.Err.constData();
    }
    // What each check compared: the flat one neither SUB\B.TXT nor the link's folder.
    const ToolRun flat = Run({"--verify", "Flat"});
    EXPECT_TRUE(flat.Out.contains((LangText("Fichiers vérifiés: ", "Verified files: ") + "2 - ").toUtf8()))
        << flat.Out.constData();
    QFile::remove(FHost("BACKUP/DATA/TOSUB"));
    const ToolRun noLink = Run({"--verify", "Flat"});
    EXPECT_EQ(noLink.Code, 1);
    EXPECT_TRUE(noLink.Out.contains(Missing("C:\\DATA\\TOSUB"))) << noLink.Out.constData();
    // C:\DATA and D:\DATA share their copies folder: only a copy whose source is gone from
    // both is extra.
    QFile::remove(D + "/DATA/D.TXT");
    const ToolRun extra = Run({"--verify", "--extra", "Two"});
    EXPECT_EQ(extra.Code, 1);
    EXPECT_TRUE(extra.Out.contains(Extra("F:\\SHARED\\DATA\\D.TXT"))) << extra.Out.constData();
    EXPECT_TRUE(extra.Out.contains(Differences(1))) << extra.Out.constData();
}

// The codes: 0 and 1 above; 2 for a procedure or a source the check cannot work on, 3
// while the program holds the folder, 4 for a destination that cannot be reached, which
// the check never makes. A command line that mixes the check with a run's options is
// refused.
TEST_F(PelkanoVerifyLang, EndsWithTheRunsCodesWhenItCannotCheck) {
    Drives.MapTo('G', Program + "unplugged");
    const struct Case {
        const char* Name;
        QString Dest;
        QString SourceDir;
        QStringList Args;
        int Code;
        QByteArray InError;
    } cases[] = {
        {"no such procedure", "F:\\BACKUP", "C:\\DATA", {"--verify", "Weekly"}, 2, "Weekly"},
        {"source directory missing", "F:\\BACKUP", "C:\\NOPE", {"--verify", "Daily"}, 2, "C:\\NOPE\\"},
        {"quick without verify", "F:\\BACKUP", "C:\\DATA", {"--quick", "Daily"}, 2, "--verify"},
        {"extra without verify", "F:\\BACKUP", "C:\\DATA", {"--extra", "Daily"}, 2, "--verify"},
        {"verify and simulate",
         "F:\\BACKUP",
         "C:\\DATA",
         {"--verify", "--simulate", "Daily"},
         2,
         "--simulate"},
        {"verify and all", "F:\\BACKUP", "C:\\DATA", {"--verify", "--all", "Daily"}, 2, "--all"},
        {"destination folder missing", "F:\\NONE", "C:\\DATA", {"--verify", "Daily"}, 4, "F:\\NONE\\"},
        {"disk not there", "G:\\BACKUP", "C:\\DATA", {"--verify", "Daily"}, 4, "G:\\BACKUP\\"},
        {"drive not mapped", "H:\\BACKUP", "C:\\DATA", {"--verify", "Daily"}, 4, "H:\\BACKUP\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshDrives();
        Source("DATA/A.TXT", "a");
        QDir().mkpath(FHost("BACKUP"));
        WriteProcedure("Daily", c.Dest, {{c.SourceDir, true, true}});
        const QStringList before = Snapshot(F);
        const ToolRun run = Run(c.Args);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, c.Code) << run.Out.constData() << run.Err.constData();
        EXPECT_TRUE(run.Err.contains(c.InError)) << run.Err.constData();
        EXPECT_EQ(Snapshot(F), before);
    }
    FreshDrives();
    Source("DATA/A.TXT", "a");
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
    ASSERT_EQ(Run({"Daily"}).Code, 0);
    FolderLockHolder other(Program);
    ASSERT_TRUE(other.Ready);
    const ToolRun busy = Run({"--verify", "Daily"});
    EXPECT_EQ(busy.Code, 3);
    EXPECT_FALSE(busy.Err.isEmpty());
    other.Release();
    EXPECT_EQ(Run({"--verify", "Daily"}).Code, 0);
}

// A source that cannot be read is not compared, and says why; a check as an ordinary user
// meets the permission bits a check as root passes over.
TEST_F(PelkanoVerifyLang, NamesWhatItCouldNotCompare) {
    FreshDrives();
    Source("DATA/A.TXT", "a");
    Source("DATA/HELD.TXT", "held");
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
    ASSERT_EQ(Run({"--all", "Daily"}).Code, 0);
    WriterHolding holder(CHost("DATA/HELD.TXT"));
    ASSERT_TRUE(holder.Ready);
    const ToolRun run = Run({"--verify", "Daily"});
    EXPECT_EQ(run.Code, 1) << run.Out.constData();
    EXPECT_TRUE(run.Out.contains(
        (LangText("Non comparé: ", "Not compared: ") + "C:\\DATA\\HELD.TXT: " +
         LangText("ouvert en écriture par un autre programme", "held open for writing by another program"))
            .toUtf8()))
        << run.Out.constData();
    // The quick comparison reads no content: the file held open is compared by its size.
    EXPECT_EQ(Run({"--verify", "--quick", "Daily"}).Code, 0);
}

// A copy is the program's own file: one that another program holds open for writing is
// compared all the same, and a difference in it is found.
TEST_F(PelkanoVerifyLang, ComparesACopyHeldOpenForWriting) {
    FreshDrives();
    Source("DATA/A.TXT", "a");
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
    ASSERT_EQ(Run({"--all", "Daily"}).Code, 0);
    const QString copy = F + "/BACKUP/DATA/A.TXT";
    WriterHolding holder(copy);
    ASSERT_TRUE(holder.Ready);
    const ToolRun same = Run({"--verify", "Daily"});
    EXPECT_EQ(same.Code, 0) << same.Out.constData();
    WriteHostFile(copy, "b");
    const ToolRun changed = Run({"--verify", "Daily"});
    EXPECT_EQ(changed.Code, 1) << changed.Out.constData();
    EXPECT_TRUE(changed.Out.contains(Different("C:\\DATA\\A.TXT"))) << changed.Out.constData();
}

TEST_F(PelkanoVerifyLang, TheHelpNamesTheCheckAndTheNotification) {
    const ToolRun help = Run({"--help"});
    EXPECT_EQ(help.Code, 0);
    for (const char* part : {"--verify [--quick] [--extra] ", "--quick", "--extra", "--notify"})
        EXPECT_TRUE(help.Out.contains(part)) << part;
    EXPECT_TRUE(help.Out.contains(LangText("Absent, Différent", "Missing, Different").toUtf8()))
        << help.Out.constData();
    EXPECT_TRUE(help.Out.contains(LangText("En trop", "Extra").toUtf8())) << help.Out.constData();
}

// As an ordinary user, whom permission bits stop: a source and a copy it may not read are
// not compared, each with the reason, and the others are, a copy of another owner that a
// program holds open for writing among them (no lease is asked for a copy).
TEST_F(PelkanoVerifyLang, AsNobodyWhatItMayNotReadIsNotCompared) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty())
        GTEST_SKIP() << "cannot run as nobody: " << why.toStdString();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs files the user running may not read: the suite does not run as root";
    FreshDrives();
    Source("DATA/A.TXT", "a");
    Source("DATA/SECRET.TXT", "s");
    Source("DATA/CLOSED.TXT", "c");
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
    ASSERT_EQ(Run({"--all", "Daily"}).Code, 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Program + "..").constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(CHost("DATA/SECRET.TXT")).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(FHost("BACKUP/DATA/CLOSED.TXT")).constData(), 0), 0);
    const passwd* user = ::getpwnam("nobody");
    ASSERT_NE(user, nullptr);
    WriterHolding holder(FHost("BACKUP/DATA/A.TXT"));
    ASSERT_TRUE(holder.Ready);
    QProcess process;
    StartProgramAsNobody(process, PELKANO_RUN_EXE, {"--folder", Program, "--verify", "Daily"});
    ASSERT_TRUE(process.waitForStarted(10000));
    const ToolRun run = WaitForTool(process);
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Code, 1) << run.Out.constData() << run.Err.constData();
    const QByteArray notCompared = LangText("Non comparé: ", "Not compared: ").toUtf8();
    const QByteArray denied = LangText("accès refusé", "permission denied").toUtf8();
    EXPECT_TRUE(run.Out.contains(notCompared + "C:\\DATA\\SECRET.TXT: " + denied)) << run.Out.constData();
    EXPECT_TRUE(run.Out.contains(notCompared + "C:\\DATA\\CLOSED.TXT: " + denied)) << run.Out.constData();
    EXPECT_FALSE(run.Out.contains("A.TXT")) << run.Out.constData();
    EXPECT_TRUE(run.Out.contains(Differences(2))) << run.Out.constData();
}
