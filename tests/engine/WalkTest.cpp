// The command walk and the per-file step over real trees: order, selection, simulation,
// failures, the run's own copies and the batched clearing of archive attributes.
#include "engine/Walk.h"
#include "EngineSupport.h"
#include "FileOpsByPath.h"
#include "base/Texts.h"
#include "engine/FileOps.h"
#include "platform/DosAttr.h"
#include "platform/DosFaults.h"
#include "platform/DosPath.h"
#include "platform/MsgBox.h"
#include "platform/ProgramEnd.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using ::testing::ExitedWithCode;
using WalkTest = EngineTest;

// The attribute is looked at in two stages. A directory or volume label is refused whatever the
// two flags say, even with its archive bit set. A file is taken unless only modified files are
// wanted, saving all is off and its archive bit is clear: read-only, hidden and system together
// are passed over with flags true and false, and taken once faArchive is added.
TEST(FileSelection, EntriesHandedToTheCopy) {
    const struct {
        int Attr;
        bool ModifiedOnly, SaveAll, Selected;
    } rows[] = {
        {faDirectory, false, true, false},
        {faDirectory | faArchive, false, false, false},
        {faVolumeID, false, false, false},
        {0, false, false, true},
        {faArchive, false, true, true},
        {0, true, true, true},
        {faArchive, true, false, true},
        {0, true, false, false},
        {faReadOnly | faHidden | faSysFile | faArchive, true, false, true},
        {faReadOnly | faHidden | faSysFile, true, false, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(IsFileSelected(r.Attr, r.ModifiedOnly, r.SaveAll), r.Selected)
            << r.Attr << " " << r.ModifiedOnly << " " << r.SaveAll;
}

// Four files stand in the source, two with their archive attribute cleared. Only a modified-only
// command with the run's save-all option off leaves those two out; in the other three combinations
// the option or the command itself lets every file through.
TEST_F(WalkTest, SelectsByArchiveAttributeUnlessAllFilesAreSaved) {
    struct Case {
        bool ModifiedOnly, SaveAll;
        QStringList Saved;
    };
    // Kept in sorted order, the dot name first, because the listing of the destination is sorted
    // before it is compared with it.
    const QStringList all = {".HIDDEN", "NEW.TXT", "OLD.TXT", "RO.TXT"};
    const Case cases[] = {
        {false, false, all},
        {false, true, all},
        {true, true, all},
        {true, false, {".HIDDEN", "NEW.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("modified only ") + (c.ModifiedOnly ? "yes" : "no") + ", save all " +
                     (c.SaveAll ? "yes" : "no"));
        // Each case starts from the same state: the copies of the case before would still be
        // listed as saved, and its run has cleared the archive attributes of NEW.TXT and .HIDDEN,
        // which the last case needs set again.
        QDir(FHost("BACKUP")).removeRecursively();
        Source("DATA/NEW.TXT", "new");
        Source("DATA/.HIDDEN", "hidden");
        ClearArchiveBit(Source("DATA/OLD.TXT", "old"));
        ClearArchiveBit(Source("DATA/RO.TXT", "read-only"));
        SetHostMode(CHost("DATA/RO.TXT"), 0444);
        State.OptSaveAll = c.SaveAll;
        RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", false, c.ModifiedOnly)));
        QStringList saved = QDir(FHost("BACKUP/DATA")).entryList(QDir::Files | QDir::Hidden);
        saved.sort();
        EXPECT_EQ(saved, c.Saved) << c.ModifiedOnly << c.SaveAll;
        // The counter covers this case alone, since it restarts with each command; it must agree
        // with the files really found at the destination.
        EXPECT_EQ(State.FileCount, c.Saved.size());
        EXPECT_TRUE(In.IsEmpty());
        for (const QString& name : saved)
            EXPECT_FALSE(ArchiveSet("C:\\DATA\\" + name)) << name.toStdString();
        // Made writable again so that the next case can write its read-only file anew.
        SetHostMode(CHost("DATA/RO.TXT"), 0644);
    }
}

// All files of one folder level are handed over before any file of a deeper one. The test reads
// that order from the discard lists, where failed copies are noted as source and destination at
// the same index.
TEST_F(WalkTest, WalksTheTreeLevelByLevel) {
    for (const char* file : {"TOP/T1.TXT", "TOP/T2.TXT", "TOP/A/A1.TXT", "TOP/A/A2.TXT", "TOP/B/B1.TXT",
                             "TOP/A/AA/AA1.TXT", "TOP/B/BB/BB1.TXT", "TOP/B/BC/BC1.TXT"})
        Source(file, "x");
    // Every copy fails (the destination drive is not ready), so the discard lists record
    // the files in the order they were handed over.
    State.CurDestDir = "Q:\\SAVE\\";
    RunCommand(Ctx, CommandOfLine(Command("C:\\TOP", true, false)));

    ASSERT_EQ(In.Count(), 8);
    ASSERT_EQ(Out.Count(), 8);
    int previousLevel = 0;
    for (qsizetype i = 0; i < In.Count(); ++i) {
        // The level is the number of backslashes less the two of a file directly in the source
        // folder: C:\TOP\T1.TXT has two and gives 0, C:\TOP\A\AA\AA1.TXT has four and gives 2. It
        // may stay equal from one entry to the next but must not fall.
        const int level = int(In[i].count('\\')) - 2;
        EXPECT_GE(level, previousLevel) << In[i].toStdString();
        previousLevel = level;
        // Dropping the first three characters removes the drive part, so C:\TOP\A\A1.TXT is
        // expected at Q:\SAVE\TOP\A\A1.TXT.
        EXPECT_EQ(Out[i], "Q:\\SAVE\\" + In[i].mid(3));
    }
    // The order check alone would also pass if all entries were of one level; this shows that the
    // walk ended in the deepest folders.
    EXPECT_EQ(previousLevel, 2);
    EXPECT_TRUE(Dir.IsEmpty());
    EXPECT_EQ(State.FileCount, 0);
}

namespace {

// What a run tells its display, as the run page would show it.
class ShownRun : public TRunDisplay {
public:
    // Holds the latest command begun, each start replacing the one before, so one object can serve
    // several runs in a loop.
    TCommand Command;
    QList<std::pair<qint64, qint64>> Progress; // every count shown, in order
    int Flushes = 0;

    void CommandStarted(const TCommand& command) override { Command = command; }
    void ShowProgress(qint64 count, qint64 size) override { Progress.append({count, size}); }
    void FlushProgress() override { ++Flushes; }
};

} // namespace

TEST_F(WalkTest, ShowsTheCommandAndKeepsToTheSourceFolderWithoutSubDirectories) {
    Source("DATA/A.TXT", "a");
    Source("DATA/SUB/B.TXT", "b");
    QDir().mkpath(CHost("DATA/EMPTY"));
    ShownRun shown;
    Ctx.Display = &shown;
    struct Case {
        const char* Dir;
        bool SubDirs;
        QStringList Tree;
    };
    const Case cases[] = {
        {"C:\\DATA", false, {"BACKUP", "BACKUP/DATA", "BACKUP/DATA/A.TXT"}},
        {"C:\\DATA\\", false, {"BACKUP", "BACKUP/DATA", "BACKUP/DATA/A.TXT"}},
        // An empty folder is saved as an empty folder.
        {"C:\\DATA\\",
         true,
         {"BACKUP", "BACKUP/DATA", "BACKUP/DATA/A.TXT", "BACKUP/DATA/EMPTY", "BACKUP/DATA/SUB",
          "BACKUP/DATA/SUB/B.TXT"}},
    };
    // All three commands ask for modified files only, and the first run clears the attribute of
    // A.TXT. Without this option the second case would find nothing to save.
    State.OptSaveAll = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Dir) + (c.SubDirs ? " with" : " without") + " sub-directories");
        QDir(FHost("BACKUP")).removeRecursively();
        RunCommand(Ctx, CommandOfLine(Command(c.Dir, c.SubDirs, true)));
        EXPECT_EQ(HostTree(F), c.Tree) << c.Dir;
        EXPECT_EQ(shown.Command.SourceDir, "C:\\DATA\\");
        EXPECT_EQ(shown.Command.SubDirs, c.SubDirs);
        EXPECT_TRUE(shown.Command.ModifiedOnly) << "the command's own flag, whatever the run option";
    }
}

// The display hears 0, 0 as the command begins, the running counts after every file, saved
// or only counted, and the command's end.
TEST_F(WalkTest, TellsItsDisplayTheCountsAfterEveryFileAndTheEndOfTheCommand) {
    Source("DATA/A.TXT", Pattern(10));
    Source("DATA/SUB/B.TXT", Pattern(20));
    Source("DATA/SUB/C.TXT", Pattern(30));
    // The saved pass comes first and clears the archive attributes; saving all keeps every later
    // count independent of them.
    State.OptSaveAll = true;
    for (const bool simulate : {false, true}) {
        SCOPED_TRACE(simulate ? "simulated" : "saved");
        ShownRun shown;
        Ctx.Display = &shown;
        State.OptSimulate = simulate;
        RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, false)));
        // Four reports are due: the 0, 0 at the start and one for each of the three files. The
        // last must hold 10 + 20 + 30 = 60 bytes. The byte counts in between are left unchecked,
        // only the file counts must rise one by one.
        ASSERT_EQ(shown.Progress.size(), 4);
        EXPECT_EQ(shown.Progress[0], (std::pair<qint64, qint64>(0, 0)));
        for (int file = 1; file <= 3; ++file)
            EXPECT_EQ(shown.Progress[file].first, file);
        EXPECT_EQ(shown.Progress[3].second, 60);
        EXPECT_EQ(shown.Flushes, 1);
        // The context outlives the display made in this pass of the loop, so the pointer is taken
        // back before that object is destroyed.
        Ctx.Display = nullptr;
    }
}

// A simulated run must give the counts of a real one while leaving the disk as it was: no folder
// at the destination, the same source tree and times, and every archive attribute as set up. The
// third file has its attribute cleared, so it is counted only because all files are to be saved.
TEST_F(WalkTest, SimulationCountsAndTouchesNothing) {
    Source("DATA/A.TXT", Pattern(1000));
    Source("DATA/SUB/B.TXT", Pattern(8193));
    ClearArchiveBit(Source("DATA/OLD.TXT", Pattern(7)));
    const QStringList sourceTree = HostTree(C);
    const auto mtime = [&](const char* f) { return QFileInfo(CHost(f)).lastModified(); };
    const QDateTime aTime = mtime("DATA/A.TXT");
    State.OptSimulate = true;
    State.OptSaveAll = true;

    RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, true)));

    EXPECT_EQ(State.FileCount, 3);
    EXPECT_EQ(State.TotalBytes, 1000 + 8193 + 7);
    EXPECT_TRUE(HostTree(F).isEmpty());
    EXPECT_EQ(HostTree(C), sourceTree);
    EXPECT_EQ(mtime("DATA/A.TXT"), aTime);
    EXPECT_TRUE(ArchiveSet("C:\\DATA\\A.TXT"));
    EXPECT_TRUE(ArchiveSet("C:\\DATA\\SUB\\B.TXT"));
    // Cleared before the run and still clear after it: the simulation must not set attributes any
    // more than it clears them.
    EXPECT_FALSE(ArchiveSet("C:\\DATA\\OLD.TXT"));
}

TEST_F(WalkTest, SecondModifiedOnlyRunCopiesWhatChangedSince) {
    Source("DATA/SAME.TXT", "unchanged");
    Source("DATA/EDIT.TXT", "first version");
    Source("DATA/SUB/DEEP.TXT", "deep");
    const QString command = Command("C:\\DATA", true, true);
    RunCommand(Ctx, CommandOfLine(command));
    ASSERT_EQ(State.FileCount, 3);
    // Contents cannot tell a copy left alone from one made again with the same bytes. The inode
    // numbers of the two unchanged files' copies are kept for that comparison.
    const quint64 sameCopy = HostInode(FHost("BACKUP/DATA/SAME.TXT"));
    const quint64 deepCopy = HostInode(FHost("BACKUP/DATA/SUB/DEEP.TXT"));

    // Aged, so that the copies are not too recent to clear the archive attribute.
    WriteHostFile(CHost("DATA/EDIT.TXT"), "second version");
    AgeHostFile(CHost("DATA/EDIT.TXT"));
    WriteHostFile(CHost("DATA/SUB/ADDED.TXT"), "added");
    AgeHostFile(CHost("DATA/SUB/ADDED.TXT"));
    RunCommand(Ctx, CommandOfLine(command));

    EXPECT_EQ(State.FileCount, 2);
    // The second command counts only its own files: "second version" has 14 bytes and "added" has
    // 5. The three files of the first run are no longer in the counters.
    EXPECT_EQ(State.TotalBytes, 14 + 5);
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/EDIT.TXT")), "second version");
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/SUB/ADDED.TXT")), "added");
    EXPECT_EQ(HostInode(FHost("BACKUP/DATA/SAME.TXT")), sameCopy) << "not copied again";
    EXPECT_EQ(HostInode(FHost("BACKUP/DATA/SUB/DEEP.TXT")), deepCopy);

    // A third run with nothing changed finds no file, which shows that the second run cleared the
    // attributes of both the edited and the added file.
    RunCommand(Ctx, CommandOfLine(command));
    EXPECT_EQ(State.FileCount, 0);
}

TEST_F(WalkTest, AWalkThatSavesNothingStillTakesAStepAtEveryEntry) {
    // Nothing modified since the last run: no file is counted, and the run still takes its
    // steps (where a signal ends it) while the folders are read and passed over.
    constexpr int perFolder = 200;
    for (const char* folder : {"DATA", "DATA/SUB"})
        for (int i = 0; i < perFolder; ++i)
            ClearArchiveBit(Source(QString("%1/F%2.TXT").arg(folder).arg(i), "saved before"));
    int delivered = 0;
    {
        AtEveryRunStep count([&] { ++delivered; });
        RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, true)));
    }
    EXPECT_EQ(State.FileCount, 0);
    // The folders alone: they have no archive attribute to tell that they are saved.
    EXPECT_EQ(HostTree(F), QStringList({"BACKUP", "BACKUP/DATA", "BACKUP/DATA/SUB"}));
    // Two folders of 200 files each must give at least 400 steps. A run that took steps only for
    // files it copies would fall far short, since here it copies none.
    EXPECT_GE(delivered, 2 * perFolder);
}

TEST_F(WalkTest, DiskFullPartWayLeavesOlderCopiesAndGoesOn) {
    for (const char* name : {"A.BIN", "B.BIN", "C.BIN"}) {
        Source(QString("DATA/") + name, Pattern(20000, name[0]));
        WriteHostFile(FHost(QString("BACKUP/DATA/") + name), "older copy");
    }
    {
        // Room for the first file and part of the second, the files copied one after the
        // other in the walk's order.
        const DosFaultScope oneAtATime(SetRunCopyThreads, 0);
        const DosFaultScope full(DosFaultDiskFullAfter, 25000);
        RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", false, false)));
    }

    // A.BIN takes 20000 of the 25000 bytes. B.BIN then meets the limit with at most 5000 left, and
    // C.BIN, just as large, cannot fit either, so one file is counted and two are discarded.
    EXPECT_EQ(State.FileCount, 1);
    EXPECT_EQ(State.TotalBytes, 20000);
    ASSERT_EQ(In.Count(), 2) << "the walk went on after the first failure";
    for (const char* name : {"A.BIN", "B.BIN", "C.BIN"}) {
        const QString dos = QString("C:\\DATA\\") + name;
        const QByteArray copy = ReadHostFile(FHost(QString("BACKUP/DATA/") + name));
        // The discard list decides what is expected of each file. A failed one keeps its older
        // copy and its archive attribute, so that a later modified-only run takes it again; a
        // saved one has the new bytes and a cleared attribute.
        if (In.Strings().contains(dos)) {
            EXPECT_EQ(copy, "older copy") << name;
            EXPECT_TRUE(ArchiveSet(dos)) << name;
        } else {
            EXPECT_EQ(copy, Pattern(20000, name[0])) << name;
            EXPECT_FALSE(ArchiveSet(dos)) << name;
        }
    }
    // Exactly the three names may remain, so the copy that was cut short has left no partial file
    // beside them.
    EXPECT_EQ(HostTree(FHost("BACKUP/DATA")), QStringList({"A.BIN", "B.BIN", "C.BIN"}));
}

TEST_F(WalkTest, FileRewrittenDuringItsCopyIsNotSaved) {
    const QString live = Source("DATA/LIVE.DAT", Pattern(6 * 8192));
    // Made beforehand, because the object below is given this folder before the walk has begun and
    // could create it.
    ForceDirs("F:\\BACKUP\\DATA\\");
    RewriteDuringCopy rewrite(FHost("BACKUP/DATA"), [&] {
        QFile f(CHost("DATA/LIVE.DAT"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("appended");
    });
    State.OptSaveAll = true;
    RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", false, true)));

    // Were the append not made during the copy, the checks after it would test an ordinary copy,
    // so the test stops here in that case.
    ASSERT_TRUE(rewrite.Done);
    EXPECT_EQ(In.Strings(), QStringList{live});
    EXPECT_EQ(Out.Strings(), QStringList{"F:\\BACKUP\\DATA\\LIVE.DAT"});
    // The attribute stays set although a copy was begun: the file counts as unsaved, and a later
    // modified-only run will select it again.
    EXPECT_TRUE(ArchiveSet(live));
    EXPECT_TRUE(HostTree(FHost("BACKUP/DATA")).isEmpty());
    EXPECT_EQ(State.FileCount, 0);
    EXPECT_EQ(State.TotalBytes, 0);
}

// In each case the destination lies inside the source tree, so the walk must pass over the folder
// its own copies go to while still saving the rest.
TEST_F(WalkTest, NeverBacksUpItsOwnCopies) {
    struct Case {
        const char* Source;
        const char* Dest;
        QStringList Present; // host paths under C: after two runs
        QStringList Absent;
    };
    // The absent path is the one that would appear if the walk entered its copies. Saving C:\DATA
    // to C:\DATA puts the copies in C:\DATA\DATA; walking that folder too would make
    // C:\DATA\DATA\DATA. SUB, an ordinary folder beside it, must still be saved.
    const Case cases[] = {
        {"C:\\", "C:\\BACKUP", {"BACKUP/DATA/A.TXT", "BACKUP/ROOT.TXT"}, {"BACKUP/BACKUP"}},
        {"C:\\DATA", "C:\\DATA", {"DATA/DATA/A.TXT", "DATA/DATA/SUB/B.TXT"}, {"DATA/DATA/DATA"}},
        // The destination also holds the copies of another command.
        {"C:\\DATA", "C:\\DATA\\SAVE", {"DATA/SAVE/DATA/A.TXT"}, {"DATA/SAVE/DATA/SAVE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Source) + " to " + c.Dest);
        QDir(C).removeRecursively();
        QDir().mkpath(C);
        Source("ROOT.TXT", "root");
        Source("DATA/A.TXT", "a");
        Source("DATA/SUB/B.TXT", "b");
        Source("DATA/SAVE/MAIL/M.TXT", "another command's copy");
        State.CurDestDir = DirForPaths(c.Dest);
        State.OptSaveAll = true;
        // The same command is run twice because by the second run the copies of the first already
        // stand in the source tree when the walk begins.
        RunCommand(Ctx, CommandOfLine(Command(c.Source, true, false)));
        RunCommand(Ctx, CommandOfLine(Command(c.Source, true, false)));
        for (const QString& p : c.Present)
            EXPECT_TRUE(QFileInfo::exists(CHost(p)))
                << c.Source << " to " << c.Dest << ": " << p.toStdString();
        for (const QString& p : c.Absent)
            EXPECT_FALSE(QFileInfo::exists(CHost(p)))
                << c.Source << " to " << c.Dest << ": " << p.toStdString();
        // Passing over the run's own copies is no failure, so nothing of it may be noted in the
        // discard lists.
        EXPECT_TRUE(In.IsEmpty());
    }
}

TEST_F(WalkTest, SourceThatIsItsOwnCopyFolderIsNotCopiedOntoItself) {
    const QString a = Source("DATA/A.TXT", "a");
    State.CurDestDir = "C:\\";
    RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, false)));
    EXPECT_EQ(State.FileCount, 0);
    EXPECT_EQ(ReadHostFile(CHost("DATA/A.TXT")), "a");
    EXPECT_EQ(HostTree(CHost("DATA")), QStringList{"A.TXT"});
    EXPECT_TRUE(ArchiveSet(a));
}

// A file where the folder of a copy belongs (the copy of a file once named C:\DATA) is never
// overwritten: it is moved aside into the destination's folder of replaced entries and the
// copy is saved; where it cannot be moved, it stays and the copy fails.
TEST_F(WalkTest, FileStandingWhereTheFolderBelongsIsNotOverwritten) {
    for (const bool movable : {true, false}) {
        SCOPED_TRACE(movable ? "moved aside" : "cannot be moved");
        ClearDrives();
        // What the first pass left in the context is dropped by hand. BackupFile is called
        // directly here, and the counters restart only with a command, so the file counted in the
        // first pass would otherwise spoil the check for 0 in the second.
        Ctx.Discarded.clear();
        Ctx.Replaced.reset();
        State.FileCount = 0;
        const DosFaultScope kept(DosFaultNoMoveAside, !movable);
        const QString a = Source("DATA/A.TXT", "a");
        WriteHostFile(FHost("BACKUP/DATA"), "copy of a file once named C:\\DATA");
        BackupFile(Ctx, a, State.CurDestDir);
        const QStringList aside = HostTree(FHost("BACKUP/PELKANO.OLD"));
        if (movable) {
            EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
            EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "a");
            // Two entries are expected under the folder of replaced entries: a folder, and inside
            // it the file moved aside under its own name DATA. The listing gives the folder first,
            // so the file is the second entry.
            ASSERT_EQ(aside.size(), 2) << aside.join(",").toStdString();
            EXPECT_EQ(ReadHostFile(FHost("BACKUP/PELKANO.OLD/" + aside[1])),
                      "copy of a file once named C:\\DATA");
            EXPECT_TRUE(aside[1].endsWith("/DATA")) << aside[1].toStdString();
        } else {
            EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA")), "copy of a file once named C:\\DATA");
            EXPECT_EQ(In.Strings(), QStringList{a});
            EXPECT_EQ(Out.Strings(), QStringList{"F:\\BACKUP\\DATA\\A.TXT"});
            EXPECT_TRUE(ArchiveSet(a));
            EXPECT_EQ(State.FileCount, 0);
        }
    }
}

// Sockets and FIFOs hold no data to save: the walk leaves them out, and a run over a tree
// that holds them ends with nothing to review.
TEST_F(WalkTest, SocketsAndFifosInTheTreeAreLeftOut) {
    Source("DATA/A.TXT", "a");
    Source("DATA/SUB/B.TXT", "b");
    ASSERT_EQ(::mkfifo(QFile::encodeName(CHost("DATA/PIPE")).constData(), 0644), 0);
    ASSERT_TRUE(MakeHostSocket(CHost("DATA/SUB/SOCK")));
    alarm(20); // a walk that opens the FIFO blocks: the test program ends instead
    RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, false)));
    alarm(0);
    EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
    EXPECT_EQ(State.FileCount, 2);
    EXPECT_EQ(HostTree(FHost("BACKUP/DATA")), QStringList({"A.TXT", "SUB", "SUB/B.TXT"}));
}

TEST_F(WalkTest, NetworkSourceIsSavedWithoutItsLeadingBackslashes) {
    const QString share = Drives.Map('S');
    QDir().mkpath(Drives.ExeDir() + "dosdevices/unc/SERVER");
    // The link lets a host folder play the network share: what is written to DIR/A.TXT in the
    // folder of drive S is then found as \\SERVER\SHARE\DIR\A.TXT. It is in place before the
    // drives are initialised below.
    ASSERT_TRUE(QFile::link(share, Drives.ExeDir() + "dosdevices/unc/SERVER/SHARE"));
    DosInitDrives(Drives.ExeDir());
    WriteHostFile(share + "/DIR/A.TXT", "from the server");

    RunCommand(Ctx, CommandOfLine(Command("\\\\SERVER\\SHARE\\DIR", true, false)));

    EXPECT_EQ(State.FileCount, 1);
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/SERVER/SHARE/DIR/A.TXT")), "from the server");
    EXPECT_EQ(DestinationPath("\\\\SERVER\\SHARE\\DIR\\A.TXT", "F:\\BACKUP\\"),
              "F:\\BACKUP\\SERVER\\SHARE\\DIR\\A.TXT");
    EXPECT_EQ(DestinationPath("C:\\CONFIG.SYS", "A:\\"), "A:\\CONFIG.SYS");
}

TEST_F(WalkTest, FailuresGatherOverTheRunWhileCountersRestartWithEachCommand) {
    // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
    const DosFaultScope kept(DosFaultNoMoveAside, true);
    // A folder takes the place of PIPE's copy.
    Source("FIRST/PIPE", "blocked");
    QDir().mkpath(FHost("BACKUP/FIRST/PIPE"));
    Source("FIRST/A.TXT", Pattern(100));
    Source("SECOND/B.TXT", Pattern(50));
    // PIPE cannot be saved, as a folder holds its place and may not be moved aside, while A.TXT is
    // saved with 100 bytes: one failure and one file counted.
    RunCommand(Ctx, CommandOfLine(Command("C:\\FIRST", false, false)));
    ASSERT_EQ(In.Count(), 1);
    ASSERT_EQ(State.FileCount, 1);

    RunCommand(Ctx, CommandOfLine(Command("C:\\SECOND", false, false)));
    // The second command has no failure of its own, yet the entry of the first is still there,
    // since the discard lists belong to the whole run.
    EXPECT_EQ(In.Strings(), QStringList({"C:\\FIRST\\PIPE"}));
    EXPECT_EQ(Out.Strings(), QStringList({"F:\\BACKUP\\FIRST\\PIPE"}));
    EXPECT_EQ(State.FileCount, 1);
    EXPECT_EQ(State.TotalBytes, 50);
    // The run's totals add up both commands, 1 + 1 files and 100 + 50 bytes, whereas the counters
    // above hold the second command's 50 bytes alone.
    EXPECT_EQ(State.RunFileCount, 2);
    EXPECT_EQ(State.RunTotalBytes, 150);
}

// Clearing the attribute says that the file is saved, so it must wait until the copy has been
// flushed. The cases vary what makes a flush due, time or bytes, and whether the source changes in
// between.
TEST_F(WalkTest, ArchiveAttributeClearedOnlyOnceTheCopyIsFlushed) {
    struct Case {
        const char* Name;
        qint64 IntervalMs, IntervalBytes;
        bool RewriteBeforeFlush;
        bool SetAfterCopy, SetAfterFlush;
    };
    // Far more milliseconds or bytes than the test can reach, so an interval set to it makes no
    // flush due and only the explicit flush below remains. With a byte interval of 1, in contrast,
    // the 300 bytes copied make one due at once.
    const qint64 never = qint64(1) << 60;
    const Case cases[] = {
        {"flush not yet due", never, never, false, true, false},
        {"flush due at once", 0, never, false, false, false},
        {"flush due by bytes", never, 1, false, false, false},
        {"written again before the flush", never, never, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString a = Source("DATA/A.TXT", Pattern(300));
        // Each due flush waited for at once, as the copy's own step sees it.
        Ctx.Pending.Background = false;
        Ctx.Pending.IntervalMs = c.IntervalMs;
        Ctx.Pending.IntervalBytes = c.IntervalBytes;
        BackupFile(Ctx, a, State.CurDestDir);
        ASSERT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), Pattern(300)) << c.Name;
        EXPECT_EQ(ArchiveSet(a), c.SetAfterCopy) << c.Name;
        // The copy no longer matches the source after this write. Clearing the attribute at the
        // flush would hide the change from the next modified-only run, so it must stay set.
        if (c.RewriteBeforeFlush)
            WriteHostFile(CHost("DATA/A.TXT"), "changed since its copy");
        FlushPendingClears(Ctx.Pending);
        EXPECT_EQ(ArchiveSet(a), c.SetAfterFlush) << c.Name;
        // The list is emptied in each case, also where the attribute was left set because the file
        // had changed: such an entry is dropped, not kept for another try.
        EXPECT_TRUE(Ctx.Pending.Items.isEmpty());
    }
}

TEST_F(WalkTest, ProgramEndedBeforeTheFlushKeepsArchiveAttributes) {
    SharedFolder shared;
    MapDrivesUnder(shared.Path);
    // The block runs in a child process, so nothing it does to the context or the counters reaches
    // this one. Only the files in the shared folder can be checked afterwards, and the text on the
    // child's error output proves that the copy was complete before the program ended.
    EXPECT_EXIT(
        {
            const QString a = Source("DATA/A.TXT", "copied, not flushed");
            Ctx.Pending.IntervalMs = Ctx.Pending.IntervalBytes = qint64(1) << 60;
            BackupFile(Ctx, a, State.CurDestDir);
            fprintf(stderr, "copied %lld\n", State.FileCount);
            ProgramEnd();
        },
        ExitedWithCode(0), "copied 1");
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "copied, not flushed");
    // The copy is there with all its bytes, but it was not flushed, so the source must still be
    // marked for the next run.
    EXPECT_TRUE(ArchiveSet("C:\\DATA\\A.TXT"));
}

TEST_F(WalkTest, ArchiveAttributeKeptUntilItsBackgroundFlushHasReturned) {
    const QString a = Source("DATA/A.TXT", Pattern(300));
    const QString b = Source("DATA/B.TXT", Pattern(200));
    Ctx.Pending.IntervalMs = 0; // every copy makes a flush due
    {
        const DosFaultScope held(DosFaultHoldFlushes, true);
        BackupFile(Ctx, a, State.CurDestDir); // starts the flush that covers A
        BackupFile(Ctx, b, State.CurDestDir); // A's flush still runs: B waits for the next
        EXPECT_EQ(State.FileCount, 2);
        EXPECT_TRUE(ArchiveSet(a));
        EXPECT_TRUE(ArchiveSet(b));
        // Takes what has finished without waiting for the rest; as A's flush is held, nothing may
        // change.
        ProgressPendingClears(Ctx.Pending);
        EXPECT_TRUE(ArchiveSet(a)) << "its flush has not returned";
        ASSERT_TRUE(Ctx.Pending.InFlight);
        // A copy made while a flush runs is not covered by it, so B stays in the waiting list and
        // does not join the one in flight.
        EXPECT_EQ(Ctx.Pending.InFlight->Items.size(), 1);
        EXPECT_EQ(Ctx.Pending.Items.size(), 1);
    }
    // Done only after the hold has ended with the block above, since a flush still held would keep
    // this wait from returning.
    for (const auto& flush : Ctx.Pending.InFlight->Flushes)
        flush->Wait();
    ProgressPendingClears(Ctx.Pending); // lands A's flush and starts B's
    EXPECT_FALSE(ArchiveSet(a));
    EXPECT_TRUE(ArchiveSet(b)) << "its flush was started after it, and not yet landed";
    // Unlike the step before, this waits for the flush still running, so B's attribute is cleared
    // and nothing is left behind.
    FlushPendingClears(Ctx.Pending);
    EXPECT_FALSE(ArchiveSet(b));
    EXPECT_FALSE(Ctx.Pending.InFlight);
    EXPECT_TRUE(Ctx.Pending.Items.isEmpty());
}

// A disk slow to flush holds back the walk once too many clears wait: the next copy's step
// waits for the flush in flight and clears what it covers, instead of keeping them all.
TEST_F(WalkTest, TooManyWaitingClearsWaitForTheFlushInFlight) {
    const QString a = Source("DATA/A.TXT", Pattern(300));
    const QString b = Source("DATA/B.TXT", Pattern(200));
    Ctx.Pending.IntervalMs = 0;  // every copy makes a flush due
    Ctx.Pending.MostWaiting = 2; // A's in flight and B's waiting are too many
    std::atomic<bool> released = false;
    // Set by a plain call and not by a scope, because another thread has to lift the hold while
    // this one is blocked in B's step.
    DosFaultHoldFlushes(true);
    BackupFile(Ctx, a, State.CurDestDir); // starts the flush that covers A, held
    ASSERT_TRUE(Ctx.Pending.InFlight);
    std::thread release([&released] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Set before the hold is lifted. A step that returns because the flush has ended is
        // therefore sure to find it true.
        released = true;
        DosFaultHoldFlushes(false);
    });
    BackupFile(Ctx, b, State.CurDestDir);
    // Read before the join: after it the flag would be true in any case and would tell nothing
    // about when B's step returned.
    const bool waited = released.load();
    release.join();
    EXPECT_TRUE(waited) << "B's step returned before A's flush could end";
    EXPECT_FALSE(ArchiveSet(a)) << "A's flush was waited for and landed";
    EXPECT_TRUE(ArchiveSet(b)) << "B's flush started after it, not yet landed";
    FlushPendingClears(Ctx.Pending);
    EXPECT_FALSE(ArchiveSet(b));
    EXPECT_EQ(State.FileCount, 2);
}

TEST_F(WalkTest, ProgramEndedWhileAFlushRunsKeepsArchiveAttributes) {
    SharedFolder shared;
    MapDrivesUnder(shared.Path);
    // The hold is set in the child process alone and need not be lifted here. The child must end
    // with exit code 0 while its flush is still held, and its output shows that one was in flight
    // at that moment.
    EXPECT_EXIT(
        {
            const QString a = Source("DATA/A.TXT", "copied, flush running");
            Ctx.Pending.IntervalMs = 0;
            DosFaultHoldFlushes(true);
            BackupFile(Ctx, a, State.CurDestDir);
            fprintf(stderr, "copied %lld, flush running %d\n", State.FileCount, bool(Ctx.Pending.InFlight));
            ProgramEnd();
        },
        ExitedWithCode(0), "copied 1, flush running 1");
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "copied, flush running");
    EXPECT_TRUE(ArchiveSet("C:\\DATA\\A.TXT"));
}

// A source folder that does not exist is no entry for the discard lists: the command returns false
// and leaves its message in the context. The message names the folder with a final backslash
// although the command gave none.
TEST_F(WalkTest, MissingSourceDirectoryStopsTheRunWithItsMessage) {
    EXPECT_FALSE(RunCommand(Ctx, CommandOfLine(Command("C:\\NOPE", true, false))));
    ASSERT_TRUE(Ctx.Fatal);
    EXPECT_EQ(*Ctx.Fatal, "Parameter error: Invalid directory:\r\nC:\\NOPE\\");
}

// Neither source file exists, so each call is a failure to record. With room for one entry the
// first is noted without stopping the run; the second finds the lists full and sets the fatal
// message, and both lists stay at one entry.
TEST_F(WalkTest, FullDiscardListsStopTheRunWithItsMessage) {
    In.SetCapacity(1);
    Out.SetCapacity(1);
    BackupFile(Ctx, "C:\\GONE1.TXT", State.CurDestDir);
    EXPECT_EQ(In.Count(), 1);
    EXPECT_FALSE(Ctx.Fatal);
    BackupFile(Ctx, "C:\\GONE2.TXT", State.CurDestDir);
    ASSERT_TRUE(Ctx.Fatal);
    EXPECT_EQ(*Ctx.Fatal, "Too many files have been discarded.\n\n"
                          "Check if the destination directory is valid and accessible.");
    EXPECT_EQ(In.Count(), 1);
    EXPECT_EQ(Out.Count(), 1);
    // Nothing more is recorded once the run has stopped.
    BackupFile(Ctx, "C:\\GONE3.TXT", State.CurDestDir);
    EXPECT_EQ(In.Count(), 1);
}
