// pelkano-run --restore on real trees: the copies put back where their sources were or below
// another folder, what stands at the target kept unless --replace, links as links, nothing
// written through a link planted in the target, a simulation that writes nothing, and the
// exit codes.
#include "AsNobody.h"
#include "RunnerFixture.h"

#include "HoldingProcess.h"
#include "base/Texts.h"

#include <QFile>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the real program with --restore on a small saved tree and judges it by what is on the disk,
// by the exit code and by the text printed. Each test first calls SaveDocs, which builds C:\DOCS
// and saves it to F:\BACKUP, then damages the sources or the surroundings, restores, and compares.
// The order matters: the damage must come after the save, or the copies would hold it too. The
// helpers look at links without following them and build the expected messages in the language of
// the build, so the same checks serve both languages.
QByteArray LinkTargetOf(const QString& hostPath) {
    char buffer[4096];
    const ssize_t size = ::readlink(QFile::encodeName(hostPath).constData(), buffer, sizeof buffer);
    // readlink adds no terminating zero, so its result gives the length. A path that is missing or
    // is no link gives an empty array, which equals no target text expected here.
    return size < 0 ? QByteArray() : QByteArray(buffer, int(size));
}

bool IsLink(const QString& hostPath) {
    struct stat st {};
    // lstat describes the entry itself. stat would follow the link, report the type of its target,
    // and fail on a link whose target is gone.
    return ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

void MakeLink(const QByteArray& target, const QString& hostPath) {
    // symlink refuses a path that is taken, so a file or link there goes first; a link is removed
    // itself, not its target. A folder is not removed by this: a caller that puts a link in its
    // place must delete the folder beforehand.
    QFile::remove(hostPath);
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(hostPath).constData()), 0);
}

// The line's start up to the cause. A caller that knows the cause appends it, which ties the
// reason to this very path; used alone, it accepts whatever cause follows.
QByteArray NotRestored(const QString& dosPath) {
    return (LangText("Non restauré: ", "Not restored: ") + dosPath + ": ").toUtf8();
}
// The cause printed after NotRestored for an entry that was kept. The same words are expected for
// a link with another target as for a file with other bytes.
QByteArray Differs() {
    return LangText("un fichier différent de la copie s'y trouve",
                    "a file that differs from the copy is there")
        .toUtf8();
}
// The bars are not part of the output: they mark where HasSummary cuts the text. Summary(1, 2, 0)
// in English is "Restored files: 1 - |already there: 2|not restored: 0", and the " - " after the
// first number keeps 1 from matching 10.
QByteArray Summary(int restored, int identical, int failed) {
    return (LangText("Fichiers restaurés: ", "Restored files: ") + QString::number(restored) + " - ")
               .toUtf8() +
           "|" + (LangText("déjà en place: ", "already there: ") + QString::number(identical)).toUtf8() +
           "|" + (LangText("non restaurés: ", "not restored: ") + QString::number(failed)).toUtf8();
}
// Whether the output holds every part of a summary.
bool HasSummary(const QByteArray& out, int restored, int identical, int failed) {
    // The parts are looked for one by one, so whatever the program prints between them does not
    // matter.
    for (const QByteArray& part : Summary(restored, identical, failed).split('|'))
        if (!out.contains(part))
            return false;
    return true;
}

class PelkanoRunRestoreLang : public RunnerFixture {
protected:
    // C:\DOCS with a file, a sub-folder and a link, saved once to F:\BACKUP by the procedure.
    void SaveDocs() {
        // New drives come first because the tests call this again for each case, and the changes
        // made for one case must not reach the next.
        FreshDrives();
        Source("DOCS/A.TXT", "first");
        Source("DOCS/SUB/B.TXT", "second");
        // The target is relative, so it names the A.TXT beside the link, in the source as in a
        // copy. With the two files this makes three entries, the total that the counts of a full
        // restore add up to.
        MakeLink("A.TXT", CHost("DOCS/L"));
        WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DOCS", true, true}});
        const ToolRun saved = Run({"Daily"});
        // A failed assertion in this helper ends only the helper, not the test that called it; the
        // failure is recorded and the test goes on.
        ASSERT_EQ(saved.Code, 0) << saved.Out.constData() << saved.Err.constData();
        ASSERT_EQ(ReadHostFile(FHost("BACKUP/DOCS/SUB/B.TXT")), "second");
        // The save has cleared the attribute. Later checks rely on that: if it is set after a
        // restore, either the change made by the test or the restore itself has set it.
        ASSERT_FALSE(ArchiveSet("C:\\DOCS\\A.TXT"));
    }
};

} // namespace

TEST_F(PelkanoRunRestoreLang, PutsBackWhatIsMissingKeepsWhatDiffersUnlessReplaced) {
    // In each row Restored, Identical and Failed add up to 3, and Code is 1 exactly where Failed
    // is not 0. The edited text "fIrst" has the five bytes of "first" in another case, so a
    // comparison of sizes alone would take it for identical.
    struct Case {
        const char* Name;
        std::function<void(const QString& docs)> Change; // in C:\DOCS, the restore's target
        QStringList Options;
        int Code;
        QByteArray File; // C:\DOCS\A.TXT afterwards
        QByteArray Link; // the target text of C:\DOCS\L afterwards
        bool NewFile;    // A.TXT is another file than before the restore
        QByteArray Line; // a line the output holds
        int Restored, Identical, Failed;
    } cases[] = {
        {"everything there already", [](const QString&) {}, {}, 0, "first", "A.TXT", false, "", 0, 3, 0},
        {"a file and a link missing",
         [](const QString& d) {
             // Two of the three entries are lost and SUB\B.TXT stays, hence the counts 2, 1, 0.
             QFile::remove(d + "/A.TXT");
             QFile::remove(d + "/L");
         },
         {},
         0,
         "first",
         "A.TXT",
         true,
         "",
         2,
         1,
         0},
        {"a folder missing",
         [](const QString& d) { QDir(d + "/SUB").removeRecursively(); },
         {},
         0,
         "first",
         "A.TXT",
         false,
         "",
         1,
         2,
         0},
        {"a file that differs",
         [](const QString& d) { WriteHostFile(d + "/A.TXT", "edited"); },
         {},
         1,
         "edited",
         "A.TXT",
         false,
         NotRestored("C:\\DOCS\\A.TXT") + Differs(),
         0,
         2,
         1},
        {"a file of the same size that differs",
         [](const QString& d) { WriteHostFile(d + "/A.TXT", "fIrst"); },
         {},
         1,
         "fIrst",
         "A.TXT",
         false,
         NotRestored("C:\\DOCS\\A.TXT") + Differs(),
         0,
         2,
         1},
        {"a file that differs, replaced",
         [](const QString& d) { WriteHostFile(d + "/A.TXT", "edited"); },
         {"--replace"},
         0,
         "first",
         "A.TXT",
         true,
         "",
         1,
         2,
         0},
        {"a link to another target",
         [](const QString& d) { MakeLink("SUB", d + "/L"); },
         {},
         1,
         "first",
         "SUB",
         false,
         NotRestored("C:\\DOCS\\L") + Differs(),
         0,
         2,
         1},
        {"a link to another target, replaced",
         [](const QString& d) { MakeLink("SUB", d + "/L"); },
         {"--replace"},
         0,
         "first",
         "A.TXT",
         false,
         "",
         1,
         2,
         0},
        {"a file where the link was, replaced",
         [](const QString& d) {
             // The link has to go before the file is written: opening this path while the link
             // stands would lead to A.TXT, and the case would change the wrong entry.
             QFile::remove(d + "/L");
             WriteHostFile(d + "/L", "file");
         },
         {"--replace"},
         0,
         "first",
         "A.TXT",
         false,
         "",
         1,
         2,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SaveDocs();
        c.Change(CHost("DOCS"));
        // Read after the change and before the restore, so that a different inode afterwards can
        // only come from the restore.
        const quint64 before = HostInode(CHost("DOCS/A.TXT"));
        const ToolRun run = Run(QStringList{"--restore", "Daily"} + c.Options);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, c.Code) << run.Out.constData() << run.Err.constData();
        // Entries that were kept are reported on the output stream. The error stream stays empty
        // even where the exit code is 1.
        EXPECT_TRUE(run.Err.isEmpty()) << run.Err.constData();
        EXPECT_EQ(ReadHostFile(CHost("DOCS/A.TXT")), c.File);
        EXPECT_EQ(ReadHostFile(CHost("DOCS/SUB/B.TXT")), "second");
        EXPECT_TRUE(IsLink(CHost("DOCS/L")));
        EXPECT_EQ(LinkTargetOf(CHost("DOCS/L")), c.Link);
        // A replaced file must be a new file put at the path, not the old one rewritten in place;
        // a file that was kept or already identical must still be the same inode.
        EXPECT_EQ(HostInode(CHost("DOCS/A.TXT")) != before, c.NewFile);
        // A file put back is new at its place: the next run saves it; one left keeps its state.
        EXPECT_EQ(ArchiveSet("C:\\DOCS\\A.TXT"), c.NewFile || c.File != "first");
        EXPECT_TRUE(HasSummary(run.Out, c.Restored, c.Identical, c.Failed)) << run.Out.constData();
        if (!c.Line.isEmpty()) {
            EXPECT_TRUE(run.Out.contains(c.Line)) << run.Out.constData();
        }
        // No temporary file is left behind.
        for (const QString& entry : HostTree(C))
            EXPECT_FALSE(entry.contains(".pelkano-")) << entry.toStdString();
    }
}

// A link planted in the target stays, and nothing is written through it: not where a folder
// belongs, not where a file belongs, replacing or not.
TEST_F(PelkanoRunRestoreLang, WritesNothingThroughALinkPlantedInTheTarget) {
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path();
    for (const QStringList& options : {QStringList{}, QStringList{"--replace"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        SaveDocs();
        // The folder is emptied by removing and making it again, so that something written there
        // in the first round cannot be mistaken for the work of the second.
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);
        WriteHostFile(outside + "/A.TXT", "victim");
        // SUB is a real folder with a file in it, which MakeLink cannot remove, so it is deleted
        // here first.
        QDir(CHost("DOCS/SUB")).removeRecursively();
        MakeLink(QFile::encodeName(outside), CHost("DOCS/SUB"));
        MakeLink(QFile::encodeName(outside + "/A.TXT"), CHost("DOCS/A.TXT"));
        const ToolRun run = Run(QStringList{"--restore", "Daily"} + options);
        ASSERT_TRUE(run.Ended);
        // Code 1 in both rounds: --replace does not turn the link at SUB back into a folder, so
        // B.TXT has no place to go either way.
        EXPECT_EQ(run.Code, 1) << run.Out.constData() << run.Err.constData();
        // A B.TXT written through the link would show up here. Hidden entries are listed too,
        // since the names of the program's temporary files begin with a dot.
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"A.TXT"});
        EXPECT_EQ(ReadHostFile(outside + "/A.TXT"), "victim");
        EXPECT_TRUE(IsLink(CHost("DOCS/SUB")));
        EXPECT_TRUE(run.Out.contains(NotRestored("C:\\DOCS\\SUB\\B.TXT"))) << run.Out.constData();
        EXPECT_TRUE(run.Out.contains(
            LangText("un lien symbolique est en travers du chemin", "a symbolic link stands in the way")
                .toUtf8()))
            << run.Out.constData();
        // The link at a file's place is a different entry: kept, or itself replaced by the file.
        EXPECT_EQ(IsLink(CHost("DOCS/A.TXT")), options.isEmpty());
        if (!options.isEmpty()) {
            EXPECT_EQ(ReadHostFile(CHost("DOCS/A.TXT")), "first");
        }
    }
}

TEST_F(PelkanoRunRestoreLang, RestoresBelowAnotherFolderKeepingTheLayoutAndTheFoldersBits) {
    SaveDocs();
    // The copy folder of SUB is private to its owner, as its source folder was when saved.
    SetHostMode(FHost("BACKUP/DOCS/SUB"), 0750);
    // Taken after the save, to show at the end that a restore with --to adds nothing to the
    // sources and removes nothing from them.
    const QStringList sourcesBefore = HostTree(C);
    QTemporaryDir target;
    const QString to = target.path();
    const ToolRun run = Run({"--restore", "Daily", "--to", to});
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Code, 0) << run.Out.constData() << run.Err.constData();
    // The source path is rebuilt below the target without its drive letter: C:\DOCS\A.TXT becomes
    // DOCS/A.TXT.
    EXPECT_EQ(HostTree(to), (QStringList{"DOCS", "DOCS/A.TXT", "DOCS/L", "DOCS/SUB", "DOCS/SUB/B.TXT"}));
    EXPECT_EQ(ReadHostFile(to + "/DOCS/A.TXT"), "first");
    EXPECT_EQ(ReadHostFile(to + "/DOCS/SUB/B.TXT"), "second");
    EXPECT_EQ(LinkTargetOf(to + "/DOCS/L"), "A.TXT");
    // The bits come from the copy folder: 0750 was set on the copy alone, after the save, so the
    // source folder cannot have supplied it.
    EXPECT_EQ(HostMode(to + "/DOCS/SUB"), 0750);
    EXPECT_EQ(HostMode(to + "/DOCS"), HostMode(FHost("BACKUP/DOCS")));
    EXPECT_EQ(HostTree(C), sourcesBefore);
    EXPECT_TRUE(HasSummary(run.Out, 3, 0, 0)) << run.Out.constData();

    // Again: everything is there already.
    const ToolRun again = Run({"--restore", "Daily", "--to", to});
    EXPECT_EQ(again.Code, 0) << again.Out.constData();
    EXPECT_TRUE(HasSummary(again.Out, 0, 3, 0)) << again.Out.constData();

    // A folder that does not exist is refused before anything is done.
    const ToolRun missing = Run({"--restore", "Daily", "--to", to + "/none"});
    EXPECT_EQ(missing.Code, 2);
    EXPECT_TRUE(missing.Err.contains("--to")) << missing.Err.constData();
}

// Commands name their folders in upper case (C:\DOCUMENTS) while the host folders and their
// copies are Documents and Pictures: below another folder the copies go back under the
// names the copies have, as the line of each command says.
TEST_F(PelkanoRunRestoreLang, BelowAnotherFolderTheCopiesKeepTheNamesTheyHave) {
    FreshDrives();
    Source("Documents/Work/A.TXT", "a");
    Source("Pictures/P.JPG", "p");
    WriteProcedure("Daily", "F:\\BACKUP",
                   {{"C:\\DOCUMENTS\\WORK", true, true}, {"C:\\PICTURES", true, true}});
    const ToolRun saved = Run({"Daily"});
    ASSERT_EQ(saved.Code, 0) << saved.Out.constData() << saved.Err.constData();
    ASSERT_EQ(HostTree(FHost("BACKUP")), (QStringList{"Documents", "Documents/Work", "Documents/Work/A.TXT",
                                                      "PELKANO.OWN", "Pictures", "Pictures/P.JPG"}));

    QTemporaryDir target;
    const ToolRun run = Run({"--restore", "Daily", "--to", target.path()});
    EXPECT_EQ(run.Code, 0) << run.Out.constData() << run.Err.constData();
    EXPECT_EQ(HostTree(target.path()), (QStringList{"Documents", "Documents/Work", "Documents/Work/A.TXT",
                                                    "Pictures", "Pictures/P.JPG"}));
    EXPECT_EQ(ReadHostFile(target.path() + "/Documents/Work/A.TXT"), "a");
    // The command's line names the folder restored into as it is made.
    EXPECT_TRUE(run.Out.contains("\\Documents\\Work\\\n")) << run.Out.constData();
    EXPECT_FALSE(run.Out.contains("\\DOCUMENTS\\WORK\\\n")) << run.Out.constData();
}

TEST_F(PelkanoRunRestoreLang, RestoresOnlyBelowTheSourcePathsGiven) {
    // Both files are removed before each restore, so A and B tell which paths were selected. A
    // path above the command's folder selects everything below it, and case and a closing
    // backslash make no difference. A path that matches nothing, or lacks its drive, is an error
    // with code 2 and not an empty restore.
    struct Case {
        const char* Name;
        QStringList Paths;
        int Code;
        bool A, B; // restored
    } cases[] = {
        {"a sub-folder", {"C:\\DOCS\\SUB"}, 0, false, true},
        {"a sub-folder typed in lower case", {"c:\\docs\\sub\\"}, 0, false, true},
        {"a file", {"C:\\DOCS\\A.TXT"}, 0, true, false},
        {"the folder above the command's", {"C:\\"}, 0, true, true},
        {"a path no command saves", {"C:\\OTHER"}, 2, false, false},
        {"a path without its drive", {"DOCS\\SUB"}, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SaveDocs();
        QFile::remove(CHost("DOCS/A.TXT"));
        QFile::remove(CHost("DOCS/SUB/B.TXT"));
        const ToolRun run = Run(QStringList{"--restore", "Daily"} + c.Paths);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, c.Code) << run.Out.constData() << run.Err.constData();
        // Where the code is 2 both files must still be missing: the paths are refused before
        // anything is put back.
        EXPECT_EQ(QFileInfo::exists(CHost("DOCS/A.TXT")), c.A);
        EXPECT_EQ(QFileInfo::exists(CHost("DOCS/SUB/B.TXT")), c.B);
        if (c.Code == 2) {
            EXPECT_FALSE(run.Err.isEmpty());
        }
    }
}

TEST_F(PelkanoRunRestoreLang, SimulationListsWhatWouldBeRestoredAndWritesNothing) {
    SaveDocs();
    QFile::remove(CHost("DOCS/A.TXT"));
    QDir(CHost("DOCS/SUB")).removeRecursively();
    // The link now differs from its copy while both files are missing. This gives the simulation
    // an entry whose fate depends on --replace beside two that are restored in any case.
    MakeLink("SUB", CHost("DOCS/L"));
    const QStringList before = HostTree(C);
    for (const QStringList& options : {QStringList{}, QStringList{"--replace"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const ToolRun run = Run(QStringList{"--restore", "Daily", "--simulate"} + options);
        ASSERT_TRUE(run.Ended);
        const bool replace = !options.isEmpty();
        // The simulation ends with the code the restore would give: the differing link counts as
        // not restored without --replace, and as restorable with it.
        EXPECT_EQ(run.Code, replace ? 0 : 1) << run.Out.constData() << run.Err.constData();
        const QByteArray would = LangText("À restaurer: ", "Would restore: ").toUtf8();
        // The line end in the searched text makes sure that the path stops there and is not the
        // beginning of a longer one.
        EXPECT_TRUE(run.Out.contains(would + "C:\\DOCS\\A.TXT\n")) << run.Out.constData();
        EXPECT_TRUE(run.Out.contains(would + "C:\\DOCS\\SUB\\B.TXT\n")) << run.Out.constData();
        EXPECT_EQ(run.Out.contains(would + "C:\\DOCS\\L\n"), replace) << run.Out.constData();
        EXPECT_TRUE(run.Out.contains("Simulation: ")) << run.Out.constData();
        EXPECT_EQ(HostTree(C), before);
        // The tree holds names only and would look the same if the link had been rewritten, so its
        // target is checked separately.
        EXPECT_EQ(LinkTargetOf(CHost("DOCS/L")), "SUB");
    }
}

TEST_F(PelkanoRunRestoreLang, ExitCodesOfTheOtherInstanceAndOfCopiesOutOfReach) {
    SaveDocs();
    // With this file missing, a restore that went ahead in spite of the refusal would be seen by
    // its return.
    QFile::remove(CHost("DOCS/A.TXT"));
    {
        // Restoring writes into the sources: it waits for the program folder as a run does.
        FolderLockHolder other(Program);
        // Unless the lock is really held, the code below would prove nothing. The holder ends with
        // this block, so the next run fails for the lost disk and not for the lock.
        ASSERT_TRUE(other.Ready);
        const ToolRun busy = Run({"--restore", "Daily"});
        EXPECT_EQ(busy.Code, 3);
        EXPECT_FALSE(QFileInfo::exists(CHost("DOCS/A.TXT")));
    }
    // The destination's disk is gone.
    QDir(F).removeRecursively();
    const ToolRun gone = Run({"--restore", "Daily"});
    EXPECT_EQ(gone.Code, 4) << gone.Out.constData() << gone.Err.constData();
    EXPECT_TRUE(gone.Err.contains("F:\\BACKUP\\")) << gone.Err.constData();
    EXPECT_FALSE(QFileInfo::exists(CHost("DOCS/A.TXT")));

    // Asked for while the destination is gone: the help does not depend on it.
    const ToolRun help = Run({"--help"});
    for (const char* part : {"--restore", "--to", "--replace", "C:\\DOC"})
        EXPECT_TRUE(help.Out.contains(part)) << part;

    // Options that go only with --restore, and those that do not go with it.
    for (const QStringList& args : {QStringList{"--replace", "Daily"}, QStringList{"--to", "/tmp", "Daily"},
                                    QStringList{"--restore", "Daily", "--all"}, QStringList{"--restore"}}) {
        // The destination is still missing here, which would give code 4. Code 2 shows that the
        // arguments are refused before the copies are looked for. The last row fails because it
        // names no procedure.
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun refused = Run(args);
        EXPECT_EQ(refused.Code, 2);
        EXPECT_FALSE(refused.Err.isEmpty());
    }
}

// As an ordinary user, whom permission bits bind: a target folder it may not write keeps
// its file missing (and says why), the others are restored.
TEST_F(PelkanoRunRestoreLang, AsNobodyAFolderItMayNotWriteIsNotRestoredInto) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty())
        GTEST_SKIP() << "cannot run as nobody: " << why.toStdString();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to hand the trees to nobody: the suite does not run as root";
    SaveDocs();
    QFile::remove(CHost("DOCS/A.TXT"));
    QFile::remove(CHost("DOCS/SUB/B.TXT"));
    SetHostMode(Program + "..", 0755);
    const passwd* user = ::getpwnam("nobody");
    for (const QString& root : {C, F}) {
        ASSERT_TRUE(GiveToNobody(root));
        for (const QString& entry : HostTree(root))
            ASSERT_EQ(::lchown(QFile::encodeName(root + "/" + entry).constData(), user->pw_uid, user->pw_gid),
                      0);
    }
    SetHostMode(CHost("DOCS/SUB"), 0555);
    QProcess process;
    StartProgramAsNobody(process, PELKANO_RUN_EXE, {"--folder", Program, "--restore", "Daily"});
    ASSERT_TRUE(process.waitForStarted(10000));
    const ToolRun run = WaitForTool(process);
    SetHostMode(CHost("DOCS/SUB"), 0755);
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Code, 1) << run.Out.constData() << run.Err.constData();
    EXPECT_EQ(ReadHostFile(CHost("DOCS/A.TXT")), "first");
    EXPECT_FALSE(QFileInfo::exists(CHost("DOCS/SUB/B.TXT")));
    EXPECT_TRUE(run.Out.contains(NotRestored("C:\\DOCS\\SUB\\B.TXT") +
                                 LangText("accès refusé", "permission denied").toUtf8()))
        << run.Out.constData();
}
