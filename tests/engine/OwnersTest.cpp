// Owners, modes and folders of copies on real folders: a run of root keeps each entry's
// owner and a restore of root gives it back, a disk that holds no modes or owners takes the
// copies all the same and never looser than their sources, and folders (empty ones too) are
// saved, restored and checked as folders.
#include "EngineSupport.h"
#include "ImageDisk.h"

#include "FileOpsByPath.h"
#include "engine/Restore.h"
#include "engine/Verify.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr gid_t OtherGroup = 5000;

struct Owner {
    uid_t Uid = 0;
    gid_t Gid = 0;
    bool operator==(const Owner&) const = default;
};

// The entry itself, a link not followed.
Owner OwnerOf(const QString& hostPath) {
    struct stat st {};
    ::lstat(QFile::encodeName(hostPath).constData(), &st);
    return {st.st_uid, st.st_gid};
}

void SetOwner(const QString& hostPath, uid_t uid, gid_t gid) {
    ASSERT_EQ(::lchown(QFile::encodeName(hostPath).constData(), uid, gid), 0) << hostPath.toStdString();
}

void PrintTo(const Owner& owner, std::ostream* os) {
    *os << owner.Uid << ":" << owner.Gid;
}

class OwnersTest : public EngineTest {
protected:
    // Restores every copy of the command, as pelkano-run --restore does.
    TRestore Restore(const QString& command, bool replace = false) {
        TRestoreOptions options;
        options.DestDir = "F:\\BACKUP\\";
        options.Replace = replace;
        TRestore restore(options);
        restore.NotRestored = [](const TRestoreFailure& failure) {
            ADD_FAILURE() << "not restored: " << failure.Target.toStdString();
        };
        restore.RestoreCommand(CommandOfLine(command));
        EXPECT_TRUE(restore.Flush());
        return restore;
    }
};

} // namespace

// A run of root keeps the owner and group of every file, link and folder on its copy, and a
// restore of root gives them back; a copy of root's in a folder of root's (a disk without
// owners, or a copy made before owners were kept) goes to the owner of the folder it lands in,
// and one of root's in another's copy folder stays root's.
TEST_F(OwnersTest, ARunOfRootKeepsOwnersAndARestoreOfRootGivesThemBack) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "needs root and the user nobody to give entries another owner";
    const Owner theirs{nobody->pw_uid, nobody->pw_gid};
    Source("HOME/SECRET.TXT", "nobody's secret");
    Source("HOME/PRIV/IN.TXT", "for the group");
    Source("HOME/PRIV/ROOTS.TXT", "root's own");
    QDir().mkpath(CHost("HOME/MAIL/new"));
    ASSERT_EQ(::symlink("SECRET.TXT", QFile::encodeName(CHost("HOME/L")).constData()), 0);
    for (const char* path : {"HOME", "HOME/SECRET.TXT", "HOME/PRIV", "HOME/MAIL", "HOME/MAIL/new", "HOME/L"})
        SetOwner(CHost(path), theirs.Uid, theirs.Gid);
    SetOwner(CHost("HOME/PRIV/IN.TXT"), theirs.Uid, OtherGroup);
    SetHostMode(CHost("HOME/SECRET.TXT"), 0600);
    SetHostMode(CHost("HOME/PRIV"), 0700);
    SetHostMode(CHost("HOME/PRIV/IN.TXT"), 0640);
    SetHostMode(CHost("HOME/MAIL/new"), 0700);
    RunAll({Command("C:\\HOME", true, false)});
    ASSERT_TRUE(In.IsEmpty()) << In.Strings().join(' ').toStdString();
    const struct {
        const char* Path;
        Owner Expected;
        int Mode; // -1: a link
    } entries[] = {
        {"HOME", theirs, 0755},
        {"HOME/SECRET.TXT", theirs, 0600},
        {"HOME/PRIV", theirs, 0700},
        {"HOME/PRIV/IN.TXT", {theirs.Uid, OtherGroup}, 0640},
        {"HOME/PRIV/ROOTS.TXT", {0, 0}, 0644},
        {"HOME/MAIL/new", theirs, 0700},
        {"HOME/L", theirs, -1},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.Path);
        EXPECT_EQ(OwnerOf(FHost(QString("BACKUP/") + e.Path)), e.Expected);
        if (e.Mode >= 0) {
            EXPECT_EQ(HostMode(FHost(QString("BACKUP/") + e.Path)), e.Mode);
        }
    }

    // Gone from the sources, all of it comes back as it was.
    for (const char* path : {"HOME/SECRET.TXT", "HOME/L"})
        QFile::remove(CHost(path));
    QDir(CHost("HOME/PRIV")).removeRecursively();
    QDir(CHost("HOME/MAIL")).removeRecursively();
    const TRestore restored = Restore(Command("C:\\HOME", true, false));
    EXPECT_EQ(restored.Files, 4);
    for (const auto& e : entries) {
        SCOPED_TRACE(std::string("restored ") + e.Path);
        EXPECT_EQ(OwnerOf(CHost(e.Path)), e.Expected);
        if (e.Mode >= 0) {
            EXPECT_EQ(HostMode(CHost(e.Path)), e.Mode);
        }
    }

    // A copy of root's in a copies folder of root's carries no owner; one in nobody's copy
    // folder is root's indeed (nobody could have put it there by a link).
    SetOwner(FHost("BACKUP/HOME"), 0, 0);
    SetOwner(FHost("BACKUP/HOME/SECRET.TXT"), 0, theirs.Gid);
    QFile::remove(CHost("HOME/SECRET.TXT"));
    QFile::remove(CHost("HOME/PRIV/ROOTS.TXT"));
    Restore(Command("C:\\HOME", true, false));
    EXPECT_EQ(OwnerOf(CHost("HOME/SECRET.TXT")), theirs);
    EXPECT_EQ(HostMode(CHost("HOME/SECRET.TXT")), 0600);
    EXPECT_EQ(OwnerOf(CHost("HOME/PRIV/ROOTS.TXT")), Owner({0, 0}));
}

// A copy folder made by an earlier run as root's is given its source folder's owner at the
// next run, once its bits are tight.
TEST_F(OwnersTest, AnExistingCopyFolderTakesItsSourceFoldersOwner) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "needs root and the user nobody to give entries another owner";
    Source("SRC/DIR/A.TXT", "a");
    RunAll({Command("C:\\SRC", true, false)});
    SetOwner(CHost("SRC/DIR"), nobody->pw_uid, nobody->pw_gid);
    SetHostMode(CHost("SRC/DIR"), 0700);
    SetHostMode(FHost("BACKUP/SRC/DIR"), 0755);
    RunAll({Command("C:\\SRC", true, true)});
    EXPECT_TRUE(In.IsEmpty());
    EXPECT_EQ(OwnerOf(FHost("BACKUP/SRC/DIR")), Owner({nobody->pw_uid, nobody->pw_gid}));
    EXPECT_EQ(HostMode(FHost("BACKUP/SRC/DIR")), 0700);
}

// A disk that cannot take modes or owners (FAT through FUSE answers ENOSYS, some drivers
// EPERM) still gets every copy; each copy and folder stays as it was made, which is never
// looser than its source.
TEST_F(OwnersTest, ADiskWithoutModesOrOwnersTakesTheCopiesNeverLooserThanTheirSources) {
    for (const int error : {ENOSYS, EPERM}) {
        SCOPED_TRACE(error == ENOSYS ? "ENOSYS" : "EPERM");
        ClearDrives();
        Source("SRC/PRIVATE.TXT", "private");
        Source("SRC/PLAIN.TXT", "plain");
        Source("SRC/CLOSED/IN.TXT", "in a closed folder");
        QDir().mkpath(CHost("SRC/EMPTY"));
        SetHostMode(CHost("SRC/PRIVATE.TXT"), 0600);
        SetHostMode(CHost("SRC/CLOSED"), 0700);
        if (::geteuid() == 0) {
            SetOwner(CHost("SRC/PLAIN.TXT"), 0, OtherGroup);
            SetHostMode(CHost("SRC/PLAIN.TXT"), 0640);
        }
        const DosFaultScope noModes(DosFaultNoModes, error);
        RunAll({Command("C:\\SRC", true, false)});
        EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(' ').toStdString();
        EXPECT_EQ(State.RunFileCount, 3);
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/SRC/CLOSED/IN.TXT")), "in a closed folder");
        EXPECT_EQ(HostMode(FHost("BACKUP/SRC/PRIVATE.TXT")), 0600);
        EXPECT_EQ(HostMode(FHost("BACKUP/SRC/CLOSED")), 0700);
        EXPECT_TRUE(QFileInfo(FHost("BACKUP/SRC/EMPTY")).isDir());
        // No group could be given: no group bits for another group.
        if (::geteuid() == 0) {
            EXPECT_EQ(HostMode(FHost("BACKUP/SRC/PLAIN.TXT")), 0600);
            EXPECT_NE(OwnerOf(FHost("BACKUP/SRC/PLAIN.TXT")).Gid, OtherGroup);
        }
        // The next run finds its folders as it left them and saves again.
        SetHostMode(CHost("SRC/EMPTY"), 0700);
        RunAll({Command("C:\\SRC", true, false)});
        EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(' ').toStdString();
        EXPECT_EQ(State.RunFileCount, 3);
    }
}

// Folders are saved as folders, with their bits, whatever the command selects of their
// files; a simulated run makes none. They count as no file.
TEST_F(OwnersTest, EmptyFoldersAreSavedWithTheirBitsAndCountAsNoFile) {
    for (const bool modifiedOnly : {false, true}) {
        SCOPED_TRACE(modifiedOnly ? "modified files only" : "every file");
        ClearDrives();
        Source("MAIL/cur/1.MSG", "a message");
        ClearArchiveBit("C:\\MAIL\\cur\\1.MSG");
        for (const char* empty : {"MAIL/new", "MAIL/tmp", "MAIL/build/deep"})
            QDir().mkpath(CHost(empty));
        SetHostMode(CHost("MAIL/tmp"), 0750);
        State.OptSimulate = true;
        RunAll({Command("C:\\MAIL", true, modifiedOnly)});
        EXPECT_TRUE(HostTree(F).isEmpty());
        State.OptSimulate = false;
        RunAll({Command("C:\\MAIL", true, modifiedOnly)});
        EXPECT_TRUE(In.IsEmpty());
        EXPECT_EQ(State.RunFileCount, modifiedOnly ? 0 : 1);
        QStringList tree{"BACKUP",          "BACKUP/MAIL",     "BACKUP/MAIL/build", "BACKUP/MAIL/build/deep",
                         "BACKUP/MAIL/cur", "BACKUP/MAIL/new", "BACKUP/MAIL/tmp"};
        if (!modifiedOnly)
            tree.insert(5, "BACKUP/MAIL/cur/1.MSG");
        EXPECT_EQ(HostTree(F), tree);
        EXPECT_EQ(HostMode(FHost("BACKUP/MAIL/tmp")), 0750);
    }
}

// A folder whose copy folder cannot be made is not saved: the folder itself is listed when
// it holds no file, and its files are where it holds some.
TEST_F(OwnersTest, AnEmptyFolderWhoseCopyCannotBeMadeIsListedNotSaved) {
    // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
    const DosFaultScope kept(DosFaultNoMoveAside, true);
    QDir().mkpath(CHost("DATA/EMPTY"));
    Source("DATA/FULL/A.TXT", "a");
    WriteHostFile(FHost("BACKUP/DATA/EMPTY"), "a file in the way");
    WriteHostFile(FHost("BACKUP/DATA/FULL"), "another");
    RunAll({Command("C:\\DATA", true, false)});
    QStringList failed = In.Strings();
    failed.sort();
    EXPECT_EQ(failed, QStringList({"C:\\DATA\\EMPTY\\", "C:\\DATA\\FULL\\A.TXT"}));
    for (const TFailReason& why : Reasons())
        EXPECT_EQ(why.Cause, TFailCause::DestFolder);
}

// A restore brings back every folder of the copies, empty ones with their bits; a simulated
// one makes none. The check tells a folder that holds no file and has no copy folder.
TEST_F(OwnersTest, EmptyFoldersAreRestoredAndTheCheckTellsAMissingCopyFolder) {
    Source("MAIL/cur/1.MSG", "a message");
    QDir().mkpath(CHost("MAIL/new"));
    QDir().mkpath(CHost("MAIL/tmp/deep"));
    SetHostMode(CHost("MAIL/new"), 0700);
    const QString command = Command("C:\\MAIL", true, false);
    RunAll({command});
    QDir(CHost("MAIL")).removeRecursively();

    TRestoreOptions simulate;
    simulate.DestDir = "F:\\BACKUP\\";
    simulate.Simulate = true;
    TRestore dry(simulate);
    QStringList told;
    dry.WouldRestore = [&told](const QString& target) { told << target; };
    dry.RestoreCommand(CommandOfLine(command));
    EXPECT_FALSE(QFileInfo::exists(CHost("MAIL")));
    EXPECT_TRUE(told.contains("C:\\MAIL\\new\\")) << told.join(' ').toStdString();
    EXPECT_EQ(dry.Files, 1);

    const TRestore restored = Restore(command);
    EXPECT_EQ(restored.Files, 1);
    EXPECT_EQ(HostTree(C),
              QStringList({"MAIL", "MAIL/cur", "MAIL/cur/1.MSG", "MAIL/new", "MAIL/tmp", "MAIL/tmp/deep"}));
    EXPECT_EQ(HostMode(CHost("MAIL/new")), 0700);

    // The check: an empty folder without its copy folder is told; a folder with files is
    // told by its files.
    QDir(FHost("BACKUP/MAIL/tmp")).removeRecursively();
    QDir(FHost("BACKUP/MAIL/cur")).removeRecursively();
    TProcedure procedure;
    procedure.DestDir = "F:\\BACKUP";
    procedure.Commands = {CommandOfLine(command)};
    QList<TVerifyFinding> findings;
    VerifyProcedure(procedure, {}, nullptr, [&findings](const TVerifyFinding& f) { findings << f; });
    ASSERT_EQ(findings.size(), 3);
    EXPECT_EQ(findings[0].Kind, TVerifyKind::Missing);
    EXPECT_EQ(findings[0].Source, "C:\\MAIL\\cur\\1.MSG");
    EXPECT_EQ(findings[1].Kind, TVerifyKind::NoFolder);
    EXPECT_EQ(findings[1].Source, "C:\\MAIL\\tmp\\");
    EXPECT_EQ(findings[2].Kind, TVerifyKind::NoFolder);
    EXPECT_EQ(findings[2].Source, "C:\\MAIL\\tmp\\deep\\");
}

// FAT through fusefat answers ENOSYS to every change of mode or owner: the copies are saved
// all the same, the next run with nothing changed saves nothing, and the check finds them.
TEST_F(OwnersTest, AFatDiskThroughFuseTakesTheCopies) {
    FuseFatDisk disk;
    if (!disk.Why.isEmpty())
        GTEST_SKIP() << disk.Why.toStdString();
    F = disk.Mount;
    Drives.MapTo('F', F);
    Source("DOCS/PRIVATE.TXT", "private");
    Source("DOCS/SUB/PLAIN.TXT", Pattern(100000));
    QDir().mkpath(CHost("DOCS/EMPTY"));
    SetHostMode(CHost("DOCS/PRIVATE.TXT"), 0600);
    SetHostMode(CHost("DOCS/SUB"), 0700);
    const QString command = Command("C:\\DOCS", true, true);
    RunAll({command});
    EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(' ').toStdString();
    EXPECT_EQ(State.RunFileCount, 2);
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DOCS/SUB/PLAIN.TXT")), Pattern(100000));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DOCS/PRIVATE.TXT")), "private");
    EXPECT_TRUE(QFileInfo(FHost("BACKUP/DOCS/EMPTY")).isDir());
    RunAll({command});
    EXPECT_TRUE(In.IsEmpty());
    EXPECT_EQ(State.RunFileCount, 0);
    TProcedure procedure;
    procedure.DestDir = "F:\\BACKUP";
    procedure.Commands = {CommandOfLine(command)};
    QStringList findings;
    VerifyProcedure(procedure, {}, nullptr, [&findings](const TVerifyFinding& f) { findings << f.Source; });
    EXPECT_TRUE(findings.isEmpty()) << findings.join(' ').toStdString();
}
