// The folders a run makes or reaches for its copies: the folders of the command's source
// path take the host names of the source folders they stand for, and every folder for copies
// takes its source folder's bits (the sticky bit too), the folders above the command's source
// directory as well, and is tightened again when its source folder has become stricter.
#include "AsNobody.h"
#include "EngineSupport.h"
#include "engine/Walk.h"
#include "platform/DosPath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every permission bit, the sticky bit included.
int FullMode(const QString& hostPath) {
    struct stat st {};
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

gid_t GroupOf(const QString& hostPath) {
    struct stat st {};
    ::stat(QFile::encodeName(hostPath).constData(), &st);
    return st.st_gid;
}

std::string Octal(int mode) {
    return QString::number(mode, 8).toStdString();
}

using CopyFoldersTest = EngineTest;

const char* const NobodyRootVariable = "PELKANO_TEST_COPY_FOLDERS_ROOT";

} // namespace

TEST_F(CopyFoldersTest, FoldersOfTheSourcePathTakeTheHostNamesOfTheSourceFolders) {
    const struct {
        const char* Host;  // the source files, below C:
        const char* Typed; // the command's source directory
        const char* Older; // a copy folder of an earlier backup, below F:\BACKUP, or null
        QStringList Copies;
    } cases[] = {
        {"Documents/a.txt", "C:\\DOCUMENTS", nullptr, {"Documents", "Documents/a.txt"}},
        {"Documents/a.txt", "C:\\documents\\", nullptr, {"Documents", "Documents/a.txt"}},
        {"home/bob/Public/Sub/p.txt",
         "c:\\HOME\\BOB\\public",
         nullptr,
         {"home", "home/bob", "home/bob/Public", "home/bob/Public/Sub", "home/bob/Public/Sub/p.txt"}},
        {"at 10:30/t.txt", "C:\\AT 10:30", nullptr, {"at 10:30", "at 10:30/t.txt"}},
        // Earlier backups go on in the copy folder they made, whatever its case.
        {"Documents/a.txt", "C:\\DOCUMENTS", "DOCUMENTS", {"DOCUMENTS", "DOCUMENTS/a.txt"}},
        {"home/bob/Public/p.txt",
         "C:\\HOME\\BOB\\PUBLIC",
         "HOME/Bob",
         {"HOME", "HOME/Bob", "HOME/Bob/Public", "HOME/Bob/Public/p.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        ClearDrives();
        Source(c.Host, "saved");
        if (c.Older)
            QDir().mkpath(FHost(QString("BACKUP/") + c.Older));
        RunAll({Command(c.Typed, true, true)});
        EXPECT_TRUE(In.IsEmpty());
        EXPECT_EQ(State.FileCount, 1);
        EXPECT_EQ(HostTree(FHost("BACKUP")), c.Copies);
        // The archive attribute went with the copy: nothing is saved again.
        RunAll({Command(c.Typed, true, true)});
        EXPECT_EQ(State.FileCount, 0);
        EXPECT_EQ(HostTree(FHost("BACKUP")), c.Copies);
    }
}

TEST_F(CopyFoldersTest, FoldersMadeForCopiesTakeTheirSourceFoldersBitsAboveTheSourceToo) {
    const struct {
        const char* Source; // the command's source directory below C:, each level given its mode
        std::vector<int> Modes;
        std::vector<int> Made;
    } cases[] = {
        {"home/bob/Public", {0755, 0700, 0755}, {0755, 0700, 0755}},
        {"tmp/shared/drop", {01777, 0755, 01777}, {01777, 0755, 01777}},
        {"srv/g/x", {0750, 0710, 0500}, {0750, 0710, 0700}},
        {"s/t", {02755, 01700}, {0755, 01700}}, // only the sticky bit beside rwx
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        ClearDrives();
        const QStringList levels = QString(c.Source).split('/');
        Source(QString(c.Source) + "/in/f.txt", "f");
        SetHostMode(CHost(QString(c.Source) + "/in"), 01750);
        for (qsizetype i = levels.size(); i-- > 0;)
            SetHostMode(CHost(QStringList(levels.mid(0, i + 1)).join('/')), c.Modes[size_t(i)]);
        RunAll({Command("C:\\" + QString(c.Source).replace('/', '\\'), true, false)});
        EXPECT_TRUE(In.IsEmpty());
        for (qsizetype i = 0; i < levels.size(); ++i) {
            const QString folder = "BACKUP/" + QStringList(levels.mid(0, i + 1)).join('/');
            EXPECT_EQ(Octal(FullMode(FHost(folder))), Octal(c.Made[size_t(i)])) << folder.toStdString();
        }
        EXPECT_EQ(Octal(FullMode(FHost("BACKUP/" + QString(c.Source) + "/in"))), Octal(01750));
    }
}

// A network source: the share's folder is the source folder of the share's level, and the
// server, which has no folder, takes the command's source directory's bits.
TEST_F(CopyFoldersTest, NetworkSourcesTakeTheSharesBitsAndTheHostNamesBelowIt) {
    QDir().mkpath(Drives.ExeDir() + "dosdevices/unc/FileSrv");
    QDir().mkpath(CHost("share"));
    ASSERT_TRUE(QFile::link(CHost("share"), Drives.ExeDir() + "dosdevices/unc/FileSrv/Backups"));
    DosInitDrives(Drives.ExeDir());
    Source("share/Data/d.txt", "d");
    SetHostMode(CHost("share"), 0750);
    SetHostMode(CHost("share/Data"), 0710);
    RunAll({Command("\\\\FILESRV\\BACKUPS\\DATA", true, false)});
    EXPECT_TRUE(In.IsEmpty());
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/FILESRV/BACKUPS/Data/d.txt")), "d");
    EXPECT_EQ(Octal(FullMode(FHost("BACKUP/FILESRV"))), Octal(0710));
    EXPECT_EQ(Octal(FullMode(FHost("BACKUP/FILESRV/BACKUPS"))), Octal(0750));
    EXPECT_EQ(Octal(FullMode(FHost("BACKUP/FILESRV/BACKUPS/Data"))), Octal(0710));
}

// A first run makes the copy folders; the source folders change; the next run tightens every
// copy folder that has become looser than its source folder, and loosens none.
TEST_F(CopyFoldersTest, CopyFoldersLooserThanTheirSourceFoldersAreTightenedAtEachRun) {
    const struct {
        const char* Name;
        int First;   // the source folder's bits at the first run
        int CopySet; // what the copy folder is set to between the runs, or -1
        int Later;   // the source folder's bits at the second run
        int Copy;    // the copy folder's bits after the second run
    } rows[] = {
        {"Private", 0755, -1, 0700, 0700},        {"Sticky", 0777, -1, 01777, 01777},
        {"NoGroupWrite", 0775, -1, 0755, 0755},   {"Stricter", 0755, 0700, 0755, 0700},
        {"ReadOnly", 0755, -1, 0555, 0755},       {"Opened", 0700, 0777, 0700, 0700},
        {"StickyKept", 0755, 01755, 0755, 01755},
    };
    for (const auto& r : rows) {
        Source(QString("top/mid/") + r.Name + "/f.txt", "f");
        SetHostMode(CHost(QString("top/mid/") + r.Name), r.First);
    }
    SetHostMode(CHost("top"), 0755);
    SetHostMode(CHost("top/mid"), 0755);
    RunAll({Command("C:\\top\\mid", true, false)});
    ASSERT_TRUE(In.IsEmpty());
    ASSERT_EQ(FullMode(FHost("BACKUP/top")), 0755);
    ASSERT_EQ(FullMode(FHost("BACKUP/top/mid/Private")), 0755);

    for (const auto& r : rows) {
        SetHostMode(CHost(QString("top/mid/") + r.Name), r.Later);
        if (r.CopySet >= 0)
            SetHostMode(FHost(QString("BACKUP/top/mid/") + r.Name), r.CopySet);
    }
    SetHostMode(CHost("top"), 0700);     // above the command's source directory
    SetHostMode(CHost("top/mid"), 0750); // the source directory itself
    SetHostMode(FHost("BACKUP"), 0777);  // the destination directory is the user's own
    // A simulated run changes nothing on any disk.
    State.OptSimulate = true;
    RunAll({Command("C:\\top\\mid", true, false)});
    EXPECT_EQ(Octal(FullMode(FHost("BACKUP/top/mid/Private"))), Octal(0755));
    EXPECT_EQ(Octal(FullMode(FHost("BACKUP/top"))), Octal(0755));
    State.OptSimulate = false;
    // Modified files only: nothing is copied.
    RunAll({Command("C:\\top\\mid", true, true)});
    EXPECT_TRUE(In.IsEmpty());
    EXPECT_EQ(State.FileCount, 0);
    EXPECT_EQ(Octal(FullMode(FHost("BACKUP/top"))), Octal(0700));
    EXPECT_EQ(Octal(FullMode(FHost("BACKUP/top/mid"))), Octal(0750));
    EXPECT_EQ(Octal(FullMode(FHost("BACKUP"))), Octal(0777));
    for (const auto& r : rows)
        EXPECT_EQ(Octal(FullMode(FHost(QString("BACKUP/top/mid/") + r.Name))), Octal(r.Copy)) << r.Name;
}

// Root may give any group: a copy folder of another group keeps its group bits only once it
// is in its source folder's group.
TEST_F(CopyFoldersTest, ACopyFolderOfAnotherGroupIsTightenedToItsSourceFoldersGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder a group it is not in";
    constexpr gid_t OtherGroup = 5000;
    Source("G/SHARED/f.txt", "f");
    SetHostMode(CHost("G/SHARED"), 0770);
    RunAll({Command("C:\\G", true, false)});
    ASSERT_EQ(::chown(QFile::encodeName(FHost("BACKUP/G/SHARED")).constData(), uid_t(-1), OtherGroup), 0);
    SetHostMode(FHost("BACKUP/G/SHARED"), 0770);
    RunAll({Command("C:\\G", true, false)});
    EXPECT_TRUE(In.IsEmpty());
    EXPECT_EQ(GroupOf(FHost("BACKUP/G/SHARED")), GroupOf(CHost("G/SHARED")));
    EXPECT_EQ(Octal(FullMode(FHost("BACKUP/G/SHARED"))), Octal(0770));
}

// Run only as the ordinary user, by the test below, over the copies root made: what the
// copy folders' bits keep from another user.
TEST(CopyFoldersAsUser, DISABLED_OtherUsersAreKeptOutOfTheCopies) {
    const QString f = qEnvironmentVariable(NobodyRootVariable) + "/f/BACKUP";
    ASSERT_FALSE(f.isEmpty());
    // A private folder above the command's source directory.
    EXPECT_EQ(::open(QFile::encodeName(f + "/home/bob/Public/p.txt").constData(), O_RDONLY), -1);
    EXPECT_EQ(errno, EACCES);
    // A sticky folder: anyone may add a file, nobody may remove another user's copy.
    const QByteArray drop = QFile::encodeName(f + "/tmp/drop");
    const int own = ::open((drop + "/mine.txt").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    EXPECT_GE(own, 0) << std::strerror(errno);
    if (own >= 0)
        ::close(own);
    EXPECT_EQ(::unlink((drop + "/r.txt").constData()), -1);
    EXPECT_EQ(errno, EPERM);
    // A folder made private after the first run: its new copy cannot be read.
    EXPECT_EQ(::open(QFile::encodeName(f + "/home/later/new.txt").constData(), O_RDONLY), -1);
    EXPECT_EQ(errno, EACCES);
}

TEST_F(CopyFoldersTest, AsAnotherUserTheCopyFoldersKeepTheSourceFoldersRules) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty() || ::geteuid() != 0)
        GTEST_SKIP() << "needs root to make the copies and nobody to look at them: "
                     << (why.isEmpty() ? "not root" : why.toStdString());
    QTemporaryDir root;
    MapDrivesUnder(root.path());
    Source("home/bob/Public/p.txt", "public");
    Source("tmp/drop/r.txt", "root's copy");
    Source("home/later/old.txt", "old");
    for (const char* open : {"home", "home/bob/Public", "tmp", "home/later"})
        SetHostMode(CHost(open), 0755);
    SetHostMode(CHost("tmp/drop"), 01777);
    SetHostMode(CHost("home/bob"), 0700);
    RunAll({Command("C:\\home\\bob\\Public", true, false), Command("C:\\tmp\\drop", true, false),
            Command("C:\\home\\later", true, false)});
    ASSERT_TRUE(In.IsEmpty());
    SetHostMode(CHost("home/later"), 0700);
    Source("home/later/new.txt", "private from now on");
    RunAll({Command("C:\\home\\later", true, true)});
    ASSERT_TRUE(In.IsEmpty());
    ASSERT_EQ(ReadHostFile(FHost("BACKUP/home/later/new.txt")), "private from now on");
    for (const QString& path : {root.path(), root.path() + "/f"})
        SetHostMode(path, 0755);

    QProcessEnvironment extra;
    extra.insert(NobodyRootVariable, root.path());
    const NobodyRun run = RunAsNobody("CopyFoldersAsUser.DISABLED_OtherUsersAreKeptOutOfTheCopies", extra);
    EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}
