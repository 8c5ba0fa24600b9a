// Whole commands over the trees an ordinary Linux home folder holds: names that differ only
// in case, links, modes, names that are not UTF-8, folders that vanish, and files that
// change while they are copied.
#include "EngineSupport.h"
#include "FileOpsByPath.h"
#include "engine/Walk.h"
#include "platform/DosFaults.h"
#include "platform/DosNames.h"

#include <QFile>
#include <QProcess>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

QByteArray Raw(const QString& hostPath) {
    return QFile::encodeName(hostPath);
}

void WriteRaw(const QByteArray& hostPath, const QByteArray& bytes) {
    const int fd = ::open(hostPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << hostPath.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
    ::close(fd);
}

QByteArray ReadRaw(const QByteArray& hostPath) {
    QByteArray bytes;
    const int fd = ::open(hostPath.constData(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// The raw names of a host folder's entries, sorted.
QList<QByteArray> RawNames(const QByteArray& hostFolder) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(hostFolder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

qint64 CoarseNowNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

using HostTreeTest = EngineTest;

TEST_F(HostTreeTest, NamesThatDifferOnlyInCaseEachKeepTheirOwnCopy) {
    Source("HOME/README.TXT", "upper");
    Source("HOME/Readme.txt", "mixed");
    Source("HOME/Data/A.TXT", "in Data");
    Source("HOME/DATA/A.TXT", "in DATA");
    Source("HOME/DATA/b.txt", "b in DATA");
    const QString command = Command("C:\\HOME", true, true);

    for (int run = 1; run <= 2; ++run) {
        State.OptSaveAll = run == 2; // the second run copies every file again
        RunAll({command});
        EXPECT_TRUE(In.IsEmpty()) << "run " << run << ": " << In.Strings().join(",").toStdString();
        EXPECT_EQ(State.FileCount, 5) << "run " << run;
        EXPECT_EQ(HostTree(FHost("BACKUP/HOME")), QStringList({"DATA", "DATA/A.TXT", "DATA/b.txt", "Data",
                                                               "Data/A.TXT", "README.TXT", "Readme.txt"}))
            << "run " << run;
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/HOME/README.TXT")), "upper");
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/HOME/Readme.txt")), "mixed");
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/HOME/Data/A.TXT")), "in Data");
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/HOME/DATA/A.TXT")), "in DATA");
    }
    for (const char* path : {"C:\\HOME\\README.TXT", "C:\\HOME\\Readme.txt"})
        EXPECT_FALSE(ArchiveSet(path)) << path;

    // Nothing changed since: a modified-only run copies nothing and creates no double.
    State.OptSaveAll = false;
    RunAll({command});
    EXPECT_EQ(State.FileCount, 0);
    EXPECT_EQ(HostTree(FHost("BACKUP/HOME")).size(), 7);
}

TEST_F(HostTreeTest, TheTypedSourceAndDestinationStillResolveWithoutRegardToCase) {
    Source("Home/Mail/M.TXT", "mail");
    Source("Home/Mail/Sub/S.TXT", "sub");
    QDir().mkpath(FHost("Backup/home"));
    RunAll({Command("C:\\HOME\\MAIL", true, false)});
    EXPECT_TRUE(In.IsEmpty());
    // Folders that stand for typed names are found whatever their case, or made with the
    // host names of the source folders; those below take the host's names too.
    EXPECT_EQ(HostTree(F), QStringList({"Backup", "Backup/home", "Backup/home/Mail", "Backup/home/Mail/M.TXT",
                                        "Backup/home/Mail/Sub", "Backup/home/Mail/Sub/S.TXT"}));
}

TEST_F(HostTreeTest, ARewriteThatRestoresTheModificationTimeFailsTheCopy) {
    const QByteArray first = Pattern(4 << 20, 'a'), second = Pattern(4 << 20, 'q');
    Source("DATA/BIG.BIN", first);
    const QByteArray path = Raw(CHost("DATA/BIG.BIN"));
    struct stat before {};
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    RewriteDuringCopy rewrite(FHost("BACKUP/DATA"), [&] {
        // Same size, and the old modification time put back, as `touch -r` would.
        WriteRaw(path, second);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, path.constData(), times, 0);
    });
    RunAll({Command("C:\\DATA", false, false)});

    ASSERT_TRUE(rewrite.Done);
    EXPECT_EQ(In.Strings(), QStringList({"C:\\DATA\\BIG.BIN"}));
    EXPECT_EQ(State.FileCount, 0);
    EXPECT_FALSE(QFile::exists(FHost("BACKUP/DATA/BIG.BIN")));
    EXPECT_TRUE(ArchiveSet("C:\\DATA\\BIG.BIN"));

    // The stamp holds the change time too: the restored time does not make it look saved.
    RunAll({Command("C:\\DATA", false, true)});
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/BIG.BIN")), second);
}

TEST_F(HostTreeTest, ARewriteThatRestoresTheModificationTimeAfterASaveIsSavedAgain) {
    Source("DATA/F.TXT", "version 1");
    RunAll({Command("C:\\DATA", false, true)});
    ASSERT_FALSE(ArchiveSet("C:\\DATA\\F.TXT"));
    const QByteArray path = Raw(CHost("DATA/F.TXT"));
    struct stat saved {};
    ASSERT_EQ(::stat(path.constData(), &saved), 0);
    ::usleep(50000); // past the margin the stamp allows for its own write
    WriteRaw(path, "version 2");
    const timespec times[2] = {saved.st_atim, saved.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);

    EXPECT_TRUE(ArchiveSet("C:\\DATA\\F.TXT"));
    RunAll({Command("C:\\DATA", false, true)});
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/F.TXT")), "version 2");
}

TEST_F(HostTreeTest, CopiesTooRecentForTheClockToTellAWriteApartKeepTheirArchive) {
    struct Case {
        const char* Name;
        bool CoarseClock;
        bool Aged;
        bool ClearedAfterRun;
    };
    const Case cases[] = {
        {"whole-second clock, written just now", true, false, false},
        {"whole-second clock, written an hour ago", true, true, true},
        {"fine clock, written an hour ago", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const DosFaultScope clock(DosFaultCoarseClock, c.CoarseClock);
        // Early in a two-second step, so that the run ends within the step it began in.
        while (CoarseNowNs() % 2000000000 > 500000000)
            ::usleep(20000);
        WriteHostFile(CHost("DATA/F.TXT"), "version 1");
        if (c.Aged)
            AgeHostFile(CHost("DATA/F.TXT"));
        RunAll({Command("C:\\DATA", false, true)});
        EXPECT_EQ(State.FileCount, 1);
        EXPECT_EQ(ArchiveSet("C:\\DATA\\F.TXT"), !c.ClearedAfterRun);

        // A rewrite of the same size, within the same second, is saved by the next run.
        WriteHostFile(CHost("DATA/F.TXT"), "version 2");
        RunAll({Command("C:\\DATA", false, true)});
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/F.TXT")), "version 2");
        QDir(C).removeRecursively();
        QDir(F).removeRecursively();
        QDir().mkpath(C);
        QDir().mkpath(F);
    }
}

// A link in the destination tree where a folder of the copies or a copy must stand (its
// source was a link when it was saved) is replaced as an entry: nothing is written through
// it, and what it leads to stays as it was.
TEST_F(HostTreeTest, LinksInTheDestinationTreeAreReplacedNeverFollowed) {
    struct Case {
        const char* Name;
        const char* LinkAt; // below F:, replaced by a link to the outside folder
        const char* Target; // below the outside folder
        const char* Saved;  // the source whose copy takes the link's place
    };
    const Case cases[] = {
        {"a folder of the copies", "BACKUP/SRC/SUB", "", "SRC/SUB/A.TXT"},
        {"the destination file itself", "BACKUP/SRC/B.TXT", "B.TXT", "SRC/B.TXT"},
        {"a deeper folder made on the way", "BACKUP/SRC/SUB/DEEP", "", "SRC/SUB/DEEP/C.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir outside;
        WriteHostFile(outside.path() + "/B.TXT", "outside");
        Source("SRC/SUB/A.TXT", "a");
        Source("SRC/B.TXT", "b");
        Source("SRC/SUB/DEEP/C.TXT", "c");
        QDir().mkpath(QFileInfo(FHost(c.LinkAt)).path());
        ASSERT_TRUE(QFile::link(outside.path() + "/" + c.Target, FHost(c.LinkAt)));

        RunAll({Command("C:\\SRC", true, false)});
        EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
        EXPECT_EQ(HostTree(outside.path()), QStringList({"B.TXT"}));
        EXPECT_EQ(ReadHostFile(outside.path() + "/B.TXT"), "outside");
        EXPECT_FALSE(QFileInfo(FHost(c.LinkAt)).isSymLink());
        EXPECT_EQ(ReadHostFile(FHost(QString("BACKUP/") + c.Saved)), ReadHostFile(CHost(c.Saved)));
        EXPECT_FALSE(ArchiveSet("C:\\" + QString(c.Saved).replace('/', '\\')));
        QDir(C).removeRecursively();
        QDir(F).removeRecursively();
        QDir().mkpath(C);
        QDir().mkpath(F);
    }
}

TEST_F(HostTreeTest, ASourceFolderSwappedForALinkDuringTheWalkIsNotEntered) {
    QTemporaryDir outside;
    WriteHostFile(outside.path() + "/SECRET.TXT", "not part of the tree");
    Source("SRC/FIRST.BIN", Pattern(2 << 20));
    Source("SRC/SUB/OWN.TXT", "own");
    // Listed as a folder, then replaced by a link while the file before it is copied.
    RewriteDuringCopy swap(FHost("BACKUP/SRC"), [&] {
        QDir(CHost("SRC/SUB")).removeRecursively();
        QFile::link(outside.path(), CHost("SRC/SUB"));
    });
    RunAll({Command("C:\\SRC", true, false)});

    ASSERT_TRUE(swap.Done);
    EXPECT_EQ(HostTree(FHost("BACKUP/SRC")), QStringList({"FIRST.BIN"}));
    EXPECT_EQ(In.Strings(), QStringList({"C:\\SRC\\SUB\\"}));
    EXPECT_EQ(Out.Strings(), QStringList({"F:\\BACKUP\\SRC\\SUB\\"}));
}

TEST_F(HostTreeTest, DotsInACommandSourceNeverTakeCopiesOutOfTheDestination) {
    struct Case {
        const char* Source;
        const char* Lands; // below F:
    };
    const Case cases[] = {
        {"C:\\..\\..\\OUT", "BACKUP/P/OUT/O.TXT"},
        {"C:\\MAIL\\..\\OUT", "BACKUP/P/OUT/O.TXT"},
        {"C:\\.\\OUT\\.", "BACKUP/P/OUT/O.TXT"},
    };
    Source("OUT/O.TXT", "o");
    State.CurDestDir = "F:\\BACKUP\\P\\";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source);
        QDir(F).removeRecursively();
        QDir().mkpath(F);
        RunAll({Command(c.Source, true, false)});
        EXPECT_TRUE(In.IsEmpty());
        EXPECT_EQ(HostTree(F), QStringList({"BACKUP", "BACKUP/P", "BACKUP/P/OUT", c.Lands}));
    }
}

TEST_F(HostTreeTest, AFolderThatCannotBeListedGoesToTheReviewAndItsRetryWalksIt) {
    // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
    const DosFaultScope kept(DosFaultNoMoveAside, true);
    Source("SRC/FIRST.BIN", Pattern(2 << 20));
    Source("SRC/GONE/G.TXT", "g");
    Source("SRC/LAST/L.TXT", "l");
    Source("MAIL/M.TXT", "m");
    // Listed, then gone before its turn comes.
    RewriteDuringCopy vanish(FHost("BACKUP/SRC"), [&] { QDir(CHost("SRC/GONE")).removeRecursively(); });
    RunAll({Command("C:\\SRC", true, true), Command("C:\\MAIL", false, false)});

    ASSERT_TRUE(vanish.Done);
    ASSERT_EQ(In.Strings(), QStringList({"C:\\SRC\\GONE\\"}));
    EXPECT_EQ(Out.Strings(), QStringList({"F:\\BACKUP\\SRC\\GONE\\"}));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/SRC/LAST/L.TXT")), "l"); // the walk went on
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/MAIL/M.TXT")), "m");     // and so did the run
    EXPECT_EQ(State.RunFileCount, 3);

    // Back again: the retry walks it with its command's options, one file failing there.
    Source("SRC/GONE/G.TXT", "g again");
    Source("SRC/GONE/DEEP/D.TXT", "d");
    ClearArchiveBit(Source("SRC/GONE/OLD.TXT", "saved before"));
    Source("SRC/GONE/PIPE", "its copy's place is taken");
    QDir().mkpath(FHost("BACKUP/SRC/GONE/PIPE"));
    const TCommand origin = Ctx.Discarded[0].Origin;
    In.Clear();
    Out.Clear();
    EXPECT_TRUE(RetryEntry(Ctx, "C:\\SRC\\GONE\\", "F:\\BACKUP\\SRC\\GONE\\", origin));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/SRC/GONE/G.TXT")), "g again");
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/SRC/GONE/DEEP/D.TXT")), "d");
    EXPECT_FALSE(QFile::exists(FHost("BACKUP/SRC/GONE/OLD.TXT"))); // modified files only
    EXPECT_EQ(In.Strings(), QStringList({"C:\\SRC\\GONE\\PIPE"}));
    EXPECT_TRUE(ArchiveSet("C:\\SRC\\GONE\\G.TXT")); // retried copies keep it
}

TEST_F(HostTreeTest, NamesThatAreNotUtf8AreSavedUnderTheirExactNames) {
    // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
    const DosFaultScope kept(DosFaultNoMoveAside, true);
    const QByteArray latin1 = "caf\xe9.txt", folder = "d\xff\xfe", mixed = "\xc3\xa9t\xe9";
    QDir().mkpath(CHost("RAW"));
    const QByteArray c = Raw(CHost("RAW"));
    ASSERT_EQ(::mkdir((c + "/" + folder).constData(), 0755), 0);
    WriteRaw(c + "/" + latin1, "latin-1 name");
    WriteRaw(c + "/" + folder + "/" + mixed, "half valid");
    WriteRaw(c + "/" + folder + "/p\xe9", "its copy's place is taken");
    const QByteArray f = Raw(FHost("BACKUP/RAW"));
    ASSERT_TRUE(QDir().mkpath(FHost("BACKUP/RAW")));
    ASSERT_EQ(::mkdir((f + "/" + folder).constData(), 0755), 0);
    ASSERT_EQ(::mkdir((f + "/" + folder + "/p\xe9").constData(), 0755), 0);
    RunAll({Command("C:\\RAW", true, false)});

    EXPECT_EQ(RawNames(f), QList<QByteArray>({latin1, folder}));
    EXPECT_EQ(ReadRaw(f + "/" + latin1), "latin-1 name");
    EXPECT_EQ(RawNames(f + "/" + folder), QList<QByteArray>({"p\xe9", mixed}));
    EXPECT_EQ(ReadRaw(f + "/" + folder + "/" + mixed), "half valid");
    EXPECT_EQ(State.FileCount, 2);
    // The blocked copy fails; the review shows its name readably.
    ASSERT_EQ(In.Count(), 1);
    EXPECT_EQ(DosReadablePath(In[0]), "C:\\RAW\\d\\xFF\\xFE\\p\\xE9");
}

TEST_F(HostTreeTest, FoldersMadeForCopiesTakeTheirSourceFoldersModes) {
    struct Case {
        int Source;
        int Made;
    };
    const Case cases[] = {{0700, 0700}, {0750, 0750}, {0755, 0755}, {0555, 0755}, {0511, 0711}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.Source, 8).toStdString());
        const QString name = "M" + QString::number(c.Source, 8);
        Source("MODES/" + name + "/F.TXT", "f");
        SetHostMode(CHost("MODES/" + name), c.Source);
    }
    SetHostMode(CHost("MODES"), 0700);
    RunAll({Command("C:\\MODES", true, false)});
    EXPECT_TRUE(In.IsEmpty());
    EXPECT_EQ(HostMode(FHost("BACKUP/MODES")), 0700);
    for (const Case& c : cases)
        EXPECT_EQ(HostMode(FHost("BACKUP/MODES/M" + QString::number(c.Source, 8))), c.Made)
            << std::oct << c.Source;
}

TEST_F(HostTreeTest, CopyTemporariesOfProcessesNoLongerAliveAreRemoved) {
    QProcess ended;
    ended.start("true");
    ASSERT_TRUE(ended.waitForFinished());
    const qint64 deadPid = ended.processId() > 0 ? ended.processId() : 0;
    QProcess alive;
    alive.start("sleep", {"30"});
    ASSERT_TRUE(alive.waitForStarted());
    const QString dead = QString(".pelkano-%1-1.tmp").arg(deadPid ? deadPid : 999999);
    const QString live = QString(".pelkano-%1-1.tmp").arg(alive.processId());
    WriteHostFile(FHost("BACKUP/DATA/" + dead), "left by a killed run");
    WriteHostFile(FHost("BACKUP/DATA/" + live), "another run's copy in progress");
    WriteHostFile(FHost("BACKUP/DATA/.pelkano-notes.tmp"), "not a copy temporary");
    // The temporary name a killed run's copy of a symbolic link was made under.
    const QString deadLink = QString(".pelkano-%1-2.tmp").arg(deadPid ? deadPid : 999999);
    ASSERT_EQ(symlink("A.TXT", FHost("BACKUP/DATA/" + deadLink).toUtf8().constData()), 0);
    // The name a killed run's probe of the disk's names left its temporary under.
    const QString deadProbe = QString(".pelkano-%1-3.tmp.").arg(deadPid ? deadPid : 999999);
    WriteHostFile(FHost("BACKUP/DATA/" + deadProbe), "");
    WriteHostFile(CHost("DATA/" + deadProbe), "");
    Source("DATA/A.TXT", "a");

    RunAll({Command("C:\\DATA", false, false)});
    alive.kill();
    alive.waitForFinished();
    QStringList kept{".pelkano-notes.tmp", live, "A.TXT"};
    kept.sort();
    EXPECT_EQ(HostTree(FHost("BACKUP/DATA")), kept);
    // Nor is the source's left temporary saved as data.
    EXPECT_EQ(State.RunFileCount, 1);
}

// A folder "Data" with report.txt and REPORT.TXT, one of them held open for writing, and
// the source typed in each case: only the file that was copied loses its archive attribute.
TEST_F(HostTreeTest, OnlyTheVeryFileThatWasCopiedLosesItsArchiveAttribute) {
    const char* const typed[] = {"C:\\Data", "C:\\DATA", "C:\\data"};
    const char* const held[] = {"report.txt", "REPORT.TXT"};
    for (const char* source : typed) {
        for (const char* heldName : held) {
            SCOPED_TRACE(std::string(source) + ", held " + heldName);
            const QString other = QString(heldName) == "report.txt" ? "REPORT.TXT" : "report.txt";
            Source("Data/report.txt", "lower");
            Source("Data/REPORT.TXT", "upper");
            WriterHolding writer(CHost(QString("Data/") + heldName));
            ASSERT_TRUE(writer.Ready);
            RunAll({Command(source, false, true)});
            EXPECT_EQ(In.Count(), 1);
            EXPECT_TRUE(ArchiveSet(QString("C:\\Data\\") + heldName));
            EXPECT_FALSE(ArchiveSet("C:\\Data\\" + other));

            // The review's retry of the held file, still held, changes nothing either.
            EXPECT_FALSE(RetryEntry(Ctx, In[0], Out[0], Ctx.Discarded[0].Origin));
            EXPECT_TRUE(ArchiveSet(QString("C:\\Data\\") + heldName));
            writer.Release();
            QDir(C).removeRecursively();
            QDir(F).removeRecursively();
            QDir().mkpath(C);
            QDir().mkpath(F);
        }
    }
}

// Two commands whose sources hold the same path below their drives: one destination file.
TEST_F(HostTreeTest, ACopyNeverReplacesAnotherThatTheSameRunMade) {
    const QString D = Drives.Map('D');
    struct Case {
        const char* First;
        const char* Second;
    };
    const Case cases[] = {{"C:\\DATA", "D:\\DATA"}, {"C:\\DATA", "D:\\data"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Second);
        QDir(F).removeRecursively();
        QDir().mkpath(F);
        QDir(D).removeRecursively();
        WriteHostFile(D + "/DATA/A.TXT", "from D");
        AgeHostFile(D + "/DATA/A.TXT");
        WriteHostFile(D + "/DATA/ONLY.TXT", "only on D");
        AgeHostFile(D + "/DATA/ONLY.TXT");
        Source("DATA/A.TXT", "from C");

        RunAll({Command(c.First, false, true), Command(c.Second, false, true)});
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "from C");
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/ONLY.TXT")), "only on D");
        ASSERT_EQ(In.Strings(), QStringList({QString(c.Second) + "\\A.TXT"}));
        EXPECT_EQ(Out.Strings(), QStringList({"F:\\BACKUP\\" + QString(c.Second).mid(3) + "\\A.TXT"}));
        EXPECT_FALSE(ArchiveSet("C:\\DATA\\A.TXT"));
        EXPECT_TRUE(ArchiveSet("D:\\DATA\\A.TXT"));
        EXPECT_EQ(State.RunFileCount, 2);

        // The review's retry keeps the rule.
        EXPECT_FALSE(RetryEntry(Ctx, In[0], Out[0], Ctx.Discarded[0].Origin));
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "from C");
        EXPECT_TRUE(ArchiveSet("D:\\DATA\\A.TXT"));

        // A later modified-only run has made no copy of C's file: D's is saved in its place.
        RunAll({Command(c.First, false, true), Command(c.Second, false, true)});
        EXPECT_TRUE(In.IsEmpty());
        EXPECT_EQ(State.RunFileCount, 1);
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "from D");
        EXPECT_FALSE(ArchiveSet("D:\\DATA\\A.TXT"));
    }
}
