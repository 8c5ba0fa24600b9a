// Opening, creating, reading and writing files; temporary files of copies; folders.
#include "DosTestSupport.h"
#include "HoldingProcess.h"

#include "DosByPath.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFaults.h"
#include "platform/DosFile.h"
#include "platform/DosFolder.h"
#include "platform/DosPath.h"
#include "platform/DosVolumeFlush.h"
#include "platform/ProgramEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Reads from the current position until Read gives 0 or less. An error ends the loop just as the
// end of the file does, so a failed read shows up as missing bytes in the comparison.
QByteArray ReadAll(DosFile& file) {
    QByteArray data;
    char buffer[4096];
    qint64 n;
    while ((n = file.Read(buffer, sizeof buffer)) > 0)
        data.append(buffer, n);
    return data;
}

// Tells a copy's temporary file by the start of its host name. Tests count the result to see
// whether a temp exists, or whether one was left behind.
QStringList TempNames(const QString& folder) {
    QStringList names;
    for (const QString& n : HostEntries(folder))
        if (n.startsWith(".pelkano-"))
            names << n;
    return names;
}

} // namespace

// ---- Sources

TEST_F(DosDriveC, ASourceOpensForReading) {
    WriteHostFile(HostC("Data/Src.txt"), "source bytes");
    DosFile file;
    ASSERT_TRUE(DosOpenSourceByPath(file, "C:\\DATA\\SRC.TXT"));
    EXPECT_EQ(ReadAll(file), "source bytes");
    DosFileStamp stamp, byPath;
    int permissions = 0;
    // Info asks the open file and DosGetStamp goes by path. The two stamps must be equal, because
    // a stamp taken from an open source is later compared with the file found by path.
    ASSERT_TRUE(file.Info(stamp, permissions));
    ASSERT_TRUE(DosGetStamp("C:\\DATA\\SRC.TXT", byPath));
    EXPECT_EQ(stamp, byPath);
    // "source bytes" is 12 bytes long.
    EXPECT_EQ(stamp.Size, 12);
    EXPECT_EQ(permissions, int(HostMode(HostC("Data/Src.txt")) & 0777));
    EXPECT_EQ(file.Write("x", 1), -1) << "opened for reading only";
}

TEST_F(DosDriveC, ASourceHeldOpenForWritingIsRefusedUntilTheWriterEnds) {
    WriteHostFile(HostC("Busy.txt"), "busy");
    DosFile file;
    {
        // The writer lasts as long as this block, so the second open below finds the file free
        // again. The same DosFile is used for both, which shows that a refused open leaves it
        // usable.
        WriterHolding writer(HostC("Busy.txt"));
        ASSERT_TRUE(writer.Ready);
        EXPECT_FALSE(DosOpenSourceByPath(file, "C:\\BUSY.TXT"));
        EXPECT_FALSE(file.IsOpen());
    }
    ASSERT_TRUE(DosOpenSourceByPath(file, "C:\\BUSY.TXT"));
    EXPECT_EQ(ReadAll(file), "busy");
}

// The open takes a lease only for an instant: a writer that comes while the source is
// open is not held up.
TEST_F(DosDriveC, AnOpenSourceDoesNotDelayALaterWriter) {
    WriteHostFile(HostC("Shared.txt"), "shared");
    DosFile file;
    ASSERT_TRUE(DosOpenSourceByPath(file, "C:\\SHARED.TXT"));
    QProcess writer;
    // With bash -c the word after the script becomes $0 and the next one $1. The path is thus
    // passed as an argument and needs no quoting inside the script.
    writer.start("bash", {"-c", "echo more >> \"$1\"", "writer", HostC("Shared.txt")});
    ASSERT_TRUE(writer.waitForFinished(5000)) << "the writer was held up";
    // The bytes appended after the open are read too: the source is the live file, not a snapshot
    // of it.
    EXPECT_EQ(ReadAll(file), "sharedmore\n");
}

// Only a regular file is ever opened as a source: a link is never followed, whatever it
// leads to, and a FIFO or device is never opened.
TEST_F(DosDriveC, SourcesThatAreNotRegularFilesFailAtOnce) {
    ASSERT_EQ(mkfifo(HostC("Fifo").toUtf8().constData(), 0644), 0);
    QDir().mkpath(HostC("Folder"));
    QFile::link(HostC("Nothing"), HostC("Dangling"));
    WriteHostFile(HostC("Real.txt"), "real");
    QFile::link(HostC("Real.txt"), HostC("ToReal"));
    QFile::link(HostC("Fifo"), HostC("ToFifo"));
    QFile::link("/dev/zero", HostC("ToDevice"));
    struct Case {
        const char* Name;
        int Error;
    };
    // Each link gives ELOOP, whatever it points to. DANGLING shows this best: following it would
    // end in ENOENT, so the link itself is refused before its target is looked at.
    const Case cases[] = {{"FIFO", ENXIO},   {"FOLDER", ENXIO},   {"DANGLING", ELOOP},    {"TOREAL", ELOOP},
                          {"TOFIFO", ELOOP}, {"TODEVICE", ELOOP}, {"MISSING.TXT", ENOENT}};
    alarm(20); // a source open that blocks ends the test program instead of hanging
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DosFile file;
        // Reset so that an error left by the case before cannot pass for this one's.
        errno = 0;
        EXPECT_FALSE(DosOpenSourceByPath(file, QString("C:\\") + c.Name));
        EXPECT_EQ(errno, c.Error) << std::strerror(errno);
        EXPECT_FALSE(file.IsOpen());
    }
    DosFile file;
    // The slash separates folders on the host but not in a DOS path, so a name holding one is
    // refused instead of reaching into a folder A.
    EXPECT_FALSE(DosOpenSourceByPath(file, "C:\\A/B"));
    // Cancels the timer, which would otherwise end the program in the middle of a later test.
    alarm(0);
    // The target of ToReal opens under its own name, so that failure above was due to the link and
    // not to the file.
    DosFile real;
    ASSERT_TRUE(DosOpenSourceByPath(real, "C:\\REAL.TXT"));
    EXPECT_EQ(ReadAll(real), "real");
}

TEST_F(DosDriveC, ReadsFillTheBufferUntilTheEnd) {
    WriteHostFile(HostC("Exact.bin"), QByteArray(8192, 'e'));
    WriteHostFile(HostC("OneMore.bin"), QByteArray(8193, 'o'));
    WriteHostFile(HostC("Empty.bin"), "");
    struct Case {
        const char* Path;
        std::vector<qint64> Reads;
    };
    const Case cases[] = {
        {"C:\\EXACT.BIN", {8192, 0}},
        {"C:\\ONEMORE.BIN", {8192, 1}},
        {"C:\\EMPTY.BIN", {0}},
    };
    std::vector<char> buffer(8192);
    for (const Case& c : cases) {
        DosFile file;
        ASSERT_TRUE(DosOpenSourceByPath(file, c.Path)) << c.Path;
        std::vector<qint64> reads;
        qint64 n;
        // A read that does not fill the buffer marks the end. 8193 bytes give 8192 and then 1, and
        // the loop stops there. Exactly 8192 bytes need a further read, which gives 0.
        do {
            n = file.Read(buffer.data(), 8192);
            reads.push_back(n);
        } while (n == 8192);
        EXPECT_EQ(reads, c.Reads) << c.Path;
    }
}

// ---- Created files and writes

TEST_F(DosDriveC, CreatingAFileKeepsTheGivenCaseOrEmptiesTheExistingOne) {
    QDir().mkpath(HostC("Out"));
    DosFile file;
    ASSERT_TRUE(DosCreateByPath(file, "C:\\OUT\\NewFile.Txt"));
    EXPECT_EQ(file.Write("hello", 5), 5);
    file.Close();
    EXPECT_EQ(ReadHostFile(HostC("Out/NewFile.Txt")), "hello");

    // Another spelling of the same DOS name finds the existing file, empties it and leaves its
    // host name as it was. A second entry differing only in case would be two files with one DOS
    // name.
    ASSERT_TRUE(DosCreateByPath(file, "C:\\out\\NEWFILE.TXT"));
    file.Close();
    EXPECT_EQ(HostEntries(HostC("Out")), QStringList{"NewFile.Txt"});
    EXPECT_EQ(ReadHostFile(HostC("Out/NewFile.Txt")), "");
}

TEST_F(DosDriveC, CreatingAFileFailsWhereDosWouldRefuseIt) {
    WriteHostFile(HostC("Locked.txt"), "keep");
    QFile::setPermissions(HostC("Locked.txt"), QFile::ReadOwner);
    QDir().mkpath(HostC("Folder"));
    ASSERT_EQ(mkfifo(HostC("Fifo").toUtf8().constData(), 0644), 0);
    WriteHostFile(HostC("Real.txt"), "real");
    QFile::link(HostC("Real.txt"), HostC("Link.txt"));
    // Opening a FIFO for writing can wait for a reader that never comes, so the timer bounds the
    // loop.
    alarm(20);
    for (const char* path :
         {"C:\\LOCKED.TXT", "C:\\FOLDER", "C:\\FIFO", "C:\\LINK.TXT", "C:\\NODIR\\A.TXT", "C:\\"}) {
        // The paths cover a read-only file, a folder, a FIFO, a link, a missing parent folder and
        // a root without a file name.
        DosFile file;
        EXPECT_FALSE(DosCreateByPath(file, path)) << path;
    }
    alarm(0);
    EXPECT_EQ(ReadHostFile(HostC("Locked.txt")), "keep");
    // The link's target keeps its bytes, so the refusal came before anything was written through
    // LINK.TXT.
    EXPECT_EQ(ReadHostFile(HostC("Real.txt")), "real");
}

TEST_F(DosDriveC, ADiskFullSwitchMakesWritesShort) {
    DosFile file;
    ASSERT_TRUE(DosCreateByPath(file, "C:\\FULL.BIN"));
    {
        // Room for 10 bytes in all: the first write takes 8, the second gets the remaining 2 and
        // reports ENOSPC, and the third gets none and returns -1.
        const DosFaultScope full(DosFaultDiskFullAfter, 10);
        EXPECT_EQ(file.Write("12345678", 8), 8);
        errno = 0;
        EXPECT_EQ(file.Write("12345678", 8), 2);
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(file.Write("12345678", 8), -1);
    }
    // The end of the scope gives the room back, and writing goes on where the last byte landed: 8
    // + 2 + 3 bytes make "1234567812abc".
    EXPECT_EQ(file.Write("abc", 3), 3);
    file.Close();
    EXPECT_EQ(ReadHostFile(HostC("FULL.BIN")), "1234567812abc");
}

// ---- Temporary files of copies

// A scope puts back the setting it found, so that scopes nest.
TEST_F(DosDriveC, AFaultScopePutsBackTheSettingItFound) {
    DosFile file;
    ASSERT_TRUE(DosCreateByPath(file, "C:\\NESTED.BIN"));
    {
        const DosFaultScope outer(DosFaultDiskFullAfter, 4);
        {
            // -1 stands for no limit, so all 8 bytes fit although the outer scope allows only 4.
            const DosFaultScope inner(DosFaultDiskFullAfter, -1);
            EXPECT_EQ(file.Write("12345678", 8), 8) << "the inner scope has room enough";
        }
        // The outer limit is whole again: the 8 bytes written under the inner scope are not
        // counted against its 4.
        EXPECT_EQ(file.Write("12345678", 8), 4) << "the outer scope's full disk again";
    }
    EXPECT_EQ(file.Write("abc", 3), 3) << "switched off as it was before";
}

TEST_F(DosDriveC, ACommittedTempReplacesTheTargetWithTheGivenPermissions) {
    WriteHostFile(HostC("Dest/report.txt"), "older copy");
    DosFile temp;
    ASSERT_TRUE(DosCreateTempByPath(temp, "C:\\DEST\\REPORT.TXT"));
    const QStringList temps = TempNames(HostC("Dest"));
    ASSERT_EQ(temps.size(), 1);
    // While it is being written, the temp can be read by its owner only. The final permissions
    // arrive with the commit.
    EXPECT_EQ(HostMode(HostC("Dest/" + temps[0])) & 0777, 0600u);
    // The leading dot of the temp's name makes it a hidden entry on the DOS side.
    EXPECT_EQ(DosGetAttr("C:\\DEST\\" + temps[0]) & faHidden, faHidden);
    EXPECT_EQ(ReadHostFile(HostC("Dest/report.txt")), "older copy") << "untouched until the commit";
    EXPECT_EQ(temp.Write("new copy", 8), 8);

    // Read-only for everybody at the source: the copy keeps the owner's write bit.
    ASSERT_TRUE(DosCommitByPath(temp, "C:\\DEST\\REPORT.TXT", 0444));
    EXPECT_FALSE(temp.IsOpen());
    EXPECT_EQ(HostEntries(HostC("Dest")), QStringList{"report.txt"}) << "replaced in its own case";
    EXPECT_EQ(ReadHostFile(HostC("Dest/report.txt")), "new copy");
    // 0444 with the owner's write bit 0200 added gives 0644. Without that bit the next backup
    // could not replace this copy, since a commit over a read-only file fails.
    EXPECT_EQ(HostMode(HostC("Dest/report.txt")) & 0777, 0644u);

    // The same object serves a second copy after its commit. No target exists this time, so the
    // name keeps the case given here, and a temp without any writes becomes an empty file.
    ASSERT_TRUE(DosCreateTempByPath(temp, "C:\\DEST\\Fresh.Txt"));
    ASSERT_TRUE(DosCommitByPath(temp, "C:\\DEST\\Fresh.Txt", 0750));
    // 0750 already holds the owner's write bit, so it comes through unchanged.
    EXPECT_EQ(HostMode(HostC("Dest/Fresh.Txt")) & 0777, 0750u);
    EXPECT_EQ(ReadHostFile(HostC("Dest/Fresh.Txt")), "");
}

// A temporary file is born with its copy's bits only in its copy's group: in a folder that
// gives its own group to new files, it is born private and gets its group at the commit.
TEST_F(DosDriveC, ATempIsBornWithItsBitsOnlyInTheGroupTheyAreFor) {
    QDir().mkpath(HostC("Plain"));
    QDir().mkpath(HostC("Shared"));
    const QByteArray shared = HostC("Shared").toLocal8Bit();
    ASSERT_EQ(chown(shared.constData(), uid_t(-1), 100), 0);
    // The set-group-ID bit makes new files in this folder take its group, 100, instead of the
    // process's own.
    ASSERT_EQ(chmod(shared.constData(), 02775), 0);
    // A fixed mask makes the born modes predictable: 0640 & ~022 is still 0640. The earlier mask
    // is put back at the end.
    const mode_t mask = umask(022);
    struct Case {
        const char* Folder;
        unsigned BornMode;
        gid_t BornGroup;
    };
    // In Plain the temp is born in the wanted group and may have 0640 at once. In Shared it is
    // born in group 100, where the group's read bit would let the wrong people in, so it starts as
    // 0600.
    for (const Case& c : {Case{"Plain", 0640, getegid()}, Case{"Shared", 0600, 100}}) {
        SCOPED_TRACE(c.Folder);
        DosFolder folder;
        QString name;
        ASSERT_TRUE(DosOpenParentOf(folder, QString("C:\\") + c.Folder + "\\COPY.TXT", name));
        DosFile temp;
        ASSERT_TRUE(temp.CreateTempIn(folder, 0640, int(getegid())));
        const QStringList temps = TempNames(HostC(c.Folder));
        ASSERT_EQ(temps.size(), 1) << "a temp born in the wrong group is removed at once";
        struct stat st;
        ASSERT_EQ(stat(temp.HostPath().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.BornMode);
        EXPECT_EQ(st.st_gid, c.BornGroup);
        EXPECT_EQ(temp.Write("copy", 4), 4);
        // The commit sets both the group and the mode, so the two cases, born differently, end
        // with the same result.
        ASSERT_TRUE(temp.CommitIn(folder, name, 0640, DosMatch::Exact, int(getegid())));
        ASSERT_EQ(stat(HostC(QString(c.Folder) + "/COPY.TXT").toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(st.st_gid, getegid());
    }
    umask(mask);
}

TEST_F(DosDriveC, ACommitOverAFolderOrAReadOnlyFileFailsAndRemovesTheTemp) {
    QDir().mkpath(HostC("Dest/Folder.txt"));
    WriteHostFile(HostC("Dest/Locked.txt"), "protected");
    QFile::setPermissions(HostC("Dest/Locked.txt"), QFile::ReadOwner | QFile::ReadGroup);
    for (const char* target : {"C:\\DEST\\FOLDER.TXT", "C:\\DEST\\LOCKED.TXT"}) {
        DosFile temp;
        // Making the temp succeeds for both targets, as it needs only the parent folder. The
        // target itself is judged at the commit.
        ASSERT_TRUE(DosCreateTempByPath(temp, target)) << target;
        temp.Write("copy", 4);
        EXPECT_FALSE(DosCommitByPath(temp, target, 0644)) << target;
        // Checked while temp is still in scope: the failed commit removed the file itself and did
        // not leave it to the destructor.
        EXPECT_TRUE(TempNames(HostC("Dest")).isEmpty()) << target;
        EXPECT_FALSE(temp.IsOpen());
    }
    EXPECT_TRUE(S_ISDIR(HostMode(HostC("Dest/Folder.txt"))));
    EXPECT_EQ(ReadHostFile(HostC("Dest/Locked.txt")), "protected");
}

TEST_F(DosDriveC, AbandonedOrForgottenTempsAreRemoved) {
    QDir().mkpath(HostC("Dest"));
    DosFile temp;
    ASSERT_TRUE(DosCreateTempByPath(temp, "C:\\DEST\\A.TXT"));
    ASSERT_EQ(TempNames(HostC("Dest")).size(), 1);
    temp.Abandon();
    EXPECT_FALSE(temp.IsOpen());
    EXPECT_TRUE(HostEntries(HostC("Dest")).isEmpty());
    {
        // Neither committed nor abandoned: the destructor has to remove the file when the block
        // ends.
        DosFile forgotten;
        ASSERT_TRUE(DosCreateTempByPath(forgotten, "C:\\DEST\\B.TXT"));
    }
    EXPECT_TRUE(HostEntries(HostC("Dest")).isEmpty());
    EXPECT_FALSE(DosCreateTempByPath(temp, "C:\\NODIR\\A.TXT"));
    // The creation just above failed, so the object holds no temp, and the commit must fail
    // without creating its target.
    EXPECT_FALSE(DosCommitByPath(temp, "C:\\DEST\\A.TXT", 0644)) << "no temp to commit";
    EXPECT_FALSE(QFileInfo::exists(HostC("Dest/A.TXT")));
}

// A file object opened again lets go of its temporary file first: the new file is never
// taken for the temporary one and removed in its place, and a committed copy stays.
TEST_F(DosDriveC, AFileOpenedAgainAbandonsItsTempAndNeverRemovesTheNewFile) {
    QDir().mkpath(HostC("Dest"));
    WriteHostFile(HostC("Data/Src.txt"), "source");
    {
        DosFile file;
        ASSERT_TRUE(DosCreateTempByPath(file, "C:\\DEST\\A.TXT"));
        // Opening a source drops the pending temp. If the object still remembered it, a later
        // cleanup could hit the file opened here.
        ASSERT_TRUE(DosOpenSourceByPath(file, "C:\\DATA\\SRC.TXT"));
        EXPECT_TRUE(TempNames(HostC("Dest")).isEmpty());
        ASSERT_TRUE(DosCreateTempByPath(file, "C:\\DEST\\A.TXT"));
        // New.txt is an ordinary created file. Neither the next temp made through this object nor
        // its destructor may remove it.
        ASSERT_TRUE(DosCreateByPath(file, "C:\\DEST\\New.txt"));
        EXPECT_TRUE(TempNames(HostC("Dest")).isEmpty());
        ASSERT_TRUE(DosCreateTempByPath(file, "C:\\DEST\\A.TXT"));
        file.Write("copy", 4);
        ASSERT_TRUE(DosCommitByPath(file, "C:\\DEST\\A.TXT", 0644));
        EXPECT_FALSE(DosCommitByPath(file, "C:\\DEST\\A.TXT", 0644)) << "a copy commits once";
    }
    // Checked after the block, when the destructor has run too: the source, the committed copy and
    // New.txt must all outlive the object.
    EXPECT_EQ(ReadHostFile(HostC("Data/Src.txt")), "source");
    EXPECT_EQ(ReadHostFile(HostC("Dest/A.TXT")), "copy");
    EXPECT_TRUE(QFileInfo::exists(HostC("Dest/New.txt")));
    EXPECT_TRUE(TempNames(HostC("Dest")).isEmpty());
}

// The immediate program end removes the temporary file of a copy in progress. The death
// test runs this body again in a new process; both use the parent's drive table.
TEST(DosProgramEnd, RemovesATempInProgress) {
    const char* shared = "PELKANO_TEST_END_EXE";
    // Filled only in the parent. The child finds the variable set, leaves this empty and so makes
    // no second set of drives.
    std::optional<TempDrives> drives;
    if (qEnvironmentVariableIsEmpty(shared)) {
        drives.emplace();
        drives->Map('C');
        qputenv(shared, drives->ExeDir().toUtf8());
    }
    // Parent and child both load the table from the parent's folder, so the folder the child
    // writes in is the one the parent inspects afterwards.
    DosInitDrives(qEnvironmentVariable(shared));
    const QString dest = HostOf("C:\\") + "/Dest";
    QDir().mkpath(dest);
    // Exit code 0 shows that the temp existed and that ProgramEnd ended the process. Code 3 means
    // that the temp could not be made, or that ProgramEnd returned.
    EXPECT_EXIT(
        {
            DosFile temp;
            if (DosCreateTempByPath(temp, "C:\\DEST\\A.TXT") && TempNames(dest).size() == 1)
                ProgramEnd();
            _exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    // Removed so that a later run in this process does not take itself for the child.
    qunsetenv(shared);
    EXPECT_TRUE(QFileInfo::exists(dest));
    EXPECT_TRUE(HostEntries(dest).isEmpty());
}

// ---- Entries and folders

TEST_F(DosDriveC, DeletingRemovesFilesOnly) {
    WriteHostFile(HostC("Gone.txt"), "g");
    WriteHostFile(HostC("Locked.txt"), "l");
    QFile::setPermissions(HostC("Locked.txt"), QFile::ReadOwner);
    QDir().mkpath(HostC("Folder"));
    EXPECT_TRUE(DosDeleteFile("C:\\GONE.TXT"));
    EXPECT_FALSE(QFileInfo::exists(HostC("Gone.txt")));
    EXPECT_FALSE(DosDeleteFile("C:\\GONE.TXT"));
    // The read-only attribute protects a file from deletion, as it does under DOS, although the
    // host would go by the folder's permissions.
    EXPECT_FALSE(DosDeleteFile("C:\\LOCKED.TXT"));
    EXPECT_FALSE(DosDeleteFile("C:\\FOLDER"));
    EXPECT_FALSE(DosDeleteFile("C:\\"));
    EXPECT_TRUE(QFileInfo::exists(HostC("Locked.txt")));
    EXPECT_TRUE(QFileInfo::exists(HostC("Folder")));
}

TEST_F(DosDriveC, MakingAFolderCreatesOneLevelInTheGivenCase) {
    EXPECT_TRUE(DosMakeDir("C:\\Backup"));
    EXPECT_TRUE(DosMakeDir("C:\\BACKUP\\Data"));
    EXPECT_EQ(HostEntries(CFolder), QStringList{"Backup"});
    EXPECT_EQ(HostEntries(HostC("Backup")), QStringList{"Data"});
    // Names are matched without regard to case, so "backup" counts as the existing "Backup" and no
    // twin folder is made.
    EXPECT_FALSE(DosMakeDir("C:\\backup")) << "it exists, in another case";
    EXPECT_FALSE(DosMakeDir("C:\\NONE\\DEEPER")) << "one level only";
    EXPECT_FALSE(DosMakeDir("C:\\"));
    EXPECT_FALSE(QFileInfo::exists(HostC("NONE")));
}

TEST_F(DosDriveC, FlushingReachesTheVolumeOfAnyPathOnIt) {
    WriteHostFile(HostC("Dir/A.txt"), "a");
    EXPECT_TRUE(DosFlushVolume("C:\\DIR\\A.TXT"));
    // Nothing exists at this path. Only the volume it would lie on matters, so a flush can be
    // asked for before the file is there.
    EXPECT_TRUE(DosFlushVolume("C:\\DIR\\NOT\\YET.TXT"));
    EXPECT_TRUE(DosFlushVolume("C:\\"));
    EXPECT_FALSE(DosFlushVolume("Q:\\"));
}

TEST_F(DosDriveC, BackgroundFlushReturnsOnlyOnceItHasReachedTheDisk) {
    WriteHostFile(HostC("Dir/A.txt"), "a");
    // Declared outside the block so that it outlives the hold and can be waited for once the flush
    // is let go.
    DosVolumeFlush held;
    {
        // Released before the flush is waited for, even when an assertion fails.
        const DosFaultScope hold(DosFaultHoldFlushes, true);
        ASSERT_TRUE(held.Start("C:\\DIR\\NOT\\YET.TXT"));
        // The thread is held before its flush: the flush cannot have returned.
        QThread::msleep(20);
        EXPECT_FALSE(held.IsDone());
        // False here means only that the time ran out. The flush stays under way and can be waited
        // for again, as the next lines do.
        EXPECT_FALSE(held.WaitFor(20)) << "a wait of a while gives up, the flush still held";
    }
    EXPECT_TRUE(held.WaitFor(60000)) << "let go, it returns within the wait";
    EXPECT_TRUE(held.Wait());
    EXPECT_TRUE(held.IsDone());
    EXPECT_TRUE(held.Wait()) << "asked again, the same answer";

    DosVolumeFlush unreachable;
    // Q: is not mapped, so no flush begins. The object then counts as done, so WaitFor returns
    // true at once, while Wait reports the failure.
    EXPECT_FALSE(unreachable.Start("Q:\\"));
    EXPECT_TRUE(unreachable.IsDone());
    EXPECT_TRUE(unreachable.WaitFor(0)) << "nothing to wait for";
    EXPECT_FALSE(unreachable.Wait());
}

TEST_F(DosDriveC, IdentitiesAreEqualForPathsThatReachTheSameFile) {
    WriteHostFile(HostC("Dir/A.txt"), "a");
    WriteHostFile(HostC("Dir/B.txt"), "b");
    // D: leads to the same host folder as C:\DIR, so one file can be reached through two drive
    // letters.
    Drives.MapTo('D', HostC("Dir"));
    DosFileId a1, a2, a3, b;
    ASSERT_TRUE(DosGetFileId("C:\\DIR\\A.TXT", a1));
    // The identity comes from the file and not from the spelling: "..", another case and another
    // drive all lead to the same one.
    ASSERT_TRUE(DosGetFileId("C:\\dir\\..\\DIR\\a.txt", a2));
    ASSERT_TRUE(DosGetFileId("D:\\A.TXT", a3));
    ASSERT_TRUE(DosGetFileId("C:\\DIR\\B.TXT", b));
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(a1, a3);
    EXPECT_FALSE(a1 == b);
    EXPECT_FALSE(DosGetFileId("C:\\DIR\\NONE.TXT", b));
}

// ---- Held folders

TEST_F(DosDriveC, AHeldFolderIsTheParentOfThePathAndIsKeptForTheSameFolder) {
    QDir().mkpath(HostC("Data/Sub"));
    QDir().mkpath(HostC("Other"));
    DosFolder folder;
    QString name;
    ASSERT_TRUE(DosOpenParentOf(folder, "C:\\DATA\\SUB\\A.TXT", name));
    EXPECT_EQ(name, "A.TXT");
    EXPECT_EQ(QString::fromUtf8(folder.HostPath), HostC("Data/Sub")) << "resolved as DOS names are";
    // DosPath keeps the spelling that was asked for and ends in a backslash, while HostPath holds
    // the case found on the host.
    EXPECT_EQ(folder.DosPath, "C:\\DATA\\SUB\\");
    const int held = folder.Fd.Get();
    // The "." drops out before the folders are compared, so this path names the folder already
    // held and its descriptor stays.
    ASSERT_TRUE(DosOpenParentOf(folder, "C:\\DATA\\.\\SUB\\B.TXT", name));
    EXPECT_EQ(name, "B.TXT");
    EXPECT_EQ(folder.Fd.Get(), held) << "the same folder is not opened again";
    // Two steps up from DATA\SUB reach the root, and OTHER is entered from there. The held folder
    // must change with it.
    ASSERT_TRUE(DosOpenParentOf(folder, "C:\\DATA\\SUB\\..\\..\\OTHER\\C.TXT", name));
    EXPECT_EQ(QString::fromUtf8(folder.HostPath), HostC("Other"));
    ASSERT_TRUE(DosOpenParentOf(folder, "C:\\TOP.TXT", name));
    EXPECT_EQ(QString::fromUtf8(folder.HostPath), CFolder);

    // No entry named, or no folder to hold: nothing is held afterwards.
    for (const char* path : {"C:\\", "C:\\MISSING\\A.TXT", "Q:\\A.TXT", "C:\\A/B\\C.TXT"}) {
        EXPECT_FALSE(DosOpenParentOf(folder, path, name)) << path;
        // The first path is tried while the root folder is still held from the call above, so this
        // also shows that a failed call lets go of the earlier folder.
        EXPECT_FALSE(folder.IsOpen()) << path;
    }
}

TEST_F(DosDriveC, CopiesThroughOneHeldFolderMatchNamesAsPathsDo) {
    WriteHostFile(HostC("Dest/report.txt"), "older copy");
    DosFolder folder;
    QString name;
    // X need not exist: the path serves only to get hold of DEST, and the copies below give their
    // own names.
    ASSERT_TRUE(DosOpenParentOf(folder, "C:\\DEST\\X", name));
    // Each call makes its own temp in the one held folder and commits it there without resolving a
    // whole path again.
    const auto commit = [&](const QString& target, const QByteArray& bytes) {
        DosFile temp;
        if (!temp.CreateTempIn(folder))
            return false;
        temp.Write(bytes.constData(), bytes.size());
        return temp.CommitIn(folder, target, 0644);
    };
    // Names the folder already held, names this folder's own commits added, and a name
    // another program added after the folder was first looked at: each is replaced in the
    // case it has, never doubled in another case.
    ASSERT_TRUE(commit("REPORT.TXT", "first"));
    ASSERT_TRUE(commit("New.Txt", "second"));
    ASSERT_TRUE(commit("NEW.TXT", "third"));
    // Written behind the held folder's back after three commits, so names remembered from an
    // earlier look would not include it.
    WriteHostFile(HostC("Dest/other.TXT"), "theirs");
    ASSERT_TRUE(commit("OTHER.txt", "fourth"));
    QStringList names = HostEntries(HostC("Dest"));
    // Sorted so that the comparison does not depend on the order in which the host lists entries.
    names.sort();
    EXPECT_EQ(names, (QStringList{"New.Txt", "other.TXT", "report.txt"}));
    EXPECT_EQ(ReadHostFile(HostC("Dest/report.txt")), "first");
    EXPECT_EQ(ReadHostFile(HostC("Dest/New.Txt")), "third");
    EXPECT_EQ(ReadHostFile(HostC("Dest/other.TXT")), "fourth");

    // Names that cannot be one entry of the folder are refused, and leave no temporary file.
    for (const char* bad : {"", ".", "..", "A/B", "A\\B"}) {
        DosFile temp;
        // The temp is made before its target name is judged, so each refusal has a real file to
        // clean up.
        ASSERT_TRUE(temp.CreateTempIn(folder));
        EXPECT_FALSE(temp.CommitIn(folder, bad, 0644)) << bad;
    }
    EXPECT_TRUE(TempNames(HostC("Dest")).isEmpty());
}

TEST_F(DosDriveC, SourcesOpenThroughAHeldFolderWithTheStateTheyHad) {
    WriteHostFile(HostC("Data/Src.txt"), "source bytes");
    QFile::setPermissions(HostC("Data/Src.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_EQ(mkfifo(HostC("Data/Pipe").toLocal8Bit().constData(), 0644), 0);
    DosFolder folder;
    QString name;
    ASSERT_TRUE(DosOpenParentOf(folder, "C:\\DATA\\SRC.TXT", name));
    DosFile file;
    ASSERT_TRUE(file.OpenSourceIn(folder, name));
    EXPECT_EQ(ReadAll(file), "source bytes");
    DosFileStamp byPath;
    ASSERT_TRUE(DosGetStamp("C:\\DATA\\SRC.TXT", byPath));
    EXPECT_EQ(file.OpenedStamp(), byPath);
    // Owner read and write with group read make 0640, the mode as it was when the file was opened.
    EXPECT_EQ(file.OpenedPermissions(), 0640);
    DosFileStamp held;
    // Matched without regard to case: "src.TXT" finds Src.txt, as a full DOS path would.
    ASSERT_TRUE(DosGetStampIn(folder, "src.TXT", held));
    EXPECT_EQ(held, byPath);
    // PIPE does match the entry Pipe, so it is refused for being a FIFO and not for being missing.
    // ".." would lead out of the held folder.
    for (const char* refused : {"PIPE", "MISSING.TXT", ".."})
        EXPECT_FALSE(file.OpenSourceIn(folder, refused)) << refused;
    EXPECT_FALSE(DosGetStampIn(folder, "MISSING.TXT", held));
}

TEST_F(DosDriveC, ASourceListedAsAFileButReplacedSinceIsStillRefusedAtOnce) {
    WriteHostFile(HostC("Data/Keep.txt"), "kept");
    QDir().mkpath(HostC("Data/Folder"));
    ASSERT_EQ(mkfifo(HostC("Data/Pipe").toLocal8Bit().constData(), 0644), 0);
    // Links another user could plant in place of a listed file: to a file outside, to a
    // FIFO (a read would block for ever), to a terminal.
    WriteHostFile(HostC("Secret.txt"), "not in the tree");
    QFile::link(HostC("Secret.txt"), HostC("Data/ToSecret"));
    QFile::link(HostC("Data/Pipe"), HostC("Data/ToPipe"));
    QFile::link("/dev/tty", HostC("Data/ToTty"));
    // Making a device node takes privileges the test may not have. The Tty case is left out when
    // this fails.
    const bool haveDevice = mknod(HostC("Data/Tty").toUtf8().constData(), S_IFCHR | 0666, makedev(5, 0)) == 0;
    DosFolder folder;
    QString name;
    ASSERT_TRUE(DosOpenParentOf(folder, "C:\\DATA\\KEEP.TXT", name));
    alarm(20); // an open that blocks ends the test program instead of hanging
    for (const char* replaced : {"Pipe", "Folder", "Missing.txt", "ToSecret", "ToPipe", "ToTty", "Tty"}) {
        if (QString(replaced) == "Tty" && !haveDevice)
            continue;
        DosFile file;
        // With DosMatch::Exact the names are given in the host's own case, so each entry that
        // exists is really reached and refused for what it is.
        EXPECT_FALSE(file.OpenSourceIn(folder, replaced, DosMatch::Exact, true)) << replaced;
        EXPECT_FALSE(file.IsOpen()) << replaced;
    }
    alarm(0);
    DosFile file;
    // The same arguments as in the loop open a real file, so the refusals above came from the
    // entries and not from the way of calling.
    ASSERT_TRUE(file.OpenSourceIn(folder, "Keep.txt", DosMatch::Exact, true));
    EXPECT_EQ(ReadAll(file), "kept");
    EXPECT_EQ(file.OpenedStamp().Size, 4);
}
