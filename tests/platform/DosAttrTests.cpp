// The attribute byte and the archive attribute.
#include "DosByPath.h"
#include "DosTestSupport.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFaults.h"
#include "platform/DosFind.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Walks the folder's listing and returns the attribute the listing itself reports, so that tests
// can compare it with what DosGetAttr says for the same path. The name must match the host entry
// letter for letter, since QString's == minds case. Without a match the result is -1, a value with
// every bit set.
int ListedAttr(const QString& folder, const QString& name) {
    DosFind find;
    DosDirEntry entry;
    for (DosFindStatus s = find.FindFirst(folder + "\\*.*", faAnyFile, entry); s == DosFindStatus::Found;
         s = find.FindNext(entry))
        if (entry.Name == name)
            return entry.Attr;
    return -1;
}

// Takes the stamp and clears at once, so the stamp describes the file as it stands and the
// clearing applies. The path must exist. A failed ASSERT leaves only this helper, not the test
// that called it.
void ClearNow(const QString& path) {
    DosFileStamp stamp;
    ASSERT_TRUE(DosGetStamp(path, stamp));
    DosClearArchive(path, stamp);
}

// Writes on the host side, past the DOS layer, as another program would. The QFile closes on
// return, so the new size is on the file before the caller's next check.
void AppendHost(const QString& hostPath, const QByteArray& bytes) {
    QFile f(hostPath);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

} // namespace

TEST_F(DosDriveC, AttributeBytesFollowTheHostEntry) {
    WriteHostFile(HostC("Plain.txt"), "p");
    WriteHostFile(HostC(".Hidden.txt"), "h");
    WriteHostFile(HostC("Locked.txt"), "l");
    QFile::setPermissions(HostC("Locked.txt"), QFile::ReadOwner | QFile::WriteGroup | QFile::WriteOther);
    QDir().mkpath(HostC("Folder"));
    QDir().mkpath(HostC(".HiddenFolder"));
    QDir().mkpath(HostC("LockedFolder"));
    QFile::setPermissions(HostC("LockedFolder"), QFile::ReadOwner | QFile::ExeOwner);
    struct Case {
        const char* Name;
        int Attr;
    };
    const Case cases[] = {
        {"Plain.txt", faArchive},
        {".Hidden.txt", faHidden | faArchive},
        {"Locked.txt", faReadOnly | faArchive}, // the group's and others' write bits do not count
        {"Folder", faDirectory},
        {".HiddenFolder", faDirectory | faHidden},
        {"LockedFolder", faDirectory | faReadOnly},
    };
    // Both ways of reading an attribute, by path and through a listing, have to give the same byte
    // for each entry.
    for (const Case& c : cases) {
        EXPECT_EQ(DosGetAttr(QString("C:\\") + c.Name), c.Attr) << c.Name;
        EXPECT_EQ(ListedAttr("C:", c.Name), c.Attr) << c.Name;
    }
    // The root has no name of its own to look up and still answers as a folder. For a missing
    // entry the answer is -1, not 0, because 0 is a valid byte: a plain file whose archive bit is
    // cleared.
    EXPECT_EQ(DosGetAttr("C:\\"), faDirectory);
    EXPECT_EQ(DosGetAttr("C:\\MISSING.TXT"), -1);
}

TEST_F(DosDriveC, ClearingTheArchiveHoldsUntilTheFileIsWritten) {
    WriteHostFile(HostC("A.txt"), "first");
    ASSERT_EQ(DosGetAttr("C:\\A.TXT") & faArchive, faArchive) << "a file never saved is modified";
    ClearNow("C:\\A.TXT");
    EXPECT_EQ(DosGetAttr("C:\\A.TXT") & faArchive, 0);
    EXPECT_EQ(ListedAttr("C:", "A.txt") & faArchive, 0);
    EXPECT_EQ(DosGetAttr("C:\\A.TXT") & ~faArchive, 0) << "clearing touches no other bit";

    AppendHost(HostC("A.txt"), " and more");
    EXPECT_EQ(DosGetAttr("C:\\A.TXT") & faArchive, faArchive) << "a longer file";

    // Cleared again at the 14 bytes the file now has ("first" and " and more"), because the next
    // step must rewrite it at that same size.
    ClearNow("C:\\A.TXT");
    // Without this check the last one could pass on an attribute that had never been cleared.
    ASSERT_EQ(DosGetAttr("C:\\A.TXT") & faArchive, 0);
    // Rewritten with the same size: only its time tells. Some file systems keep times in
    // coarse ticks, so the rewrite waits for the next one.
    QThread::msleep(20);
    // "FIRST and more" is 14 bytes as well, so a comparison of sizes alone would miss this write.
    WriteHostFile(HostC("A.txt"), "FIRST and more");
    EXPECT_EQ(DosGetAttr("C:\\A.TXT") & faArchive, faArchive) << "same size, written later";
}

// The stamp records the state that was copied: a file written between its copy and the
// clearing keeps its attribute.
TEST_F(DosDriveC, ClearingAfterALaterWriteKeepsTheAttribute) {
    WriteHostFile(HostC("B.txt"), "copied state");
    DosFileStamp copied;
    ASSERT_TRUE(DosGetStamp("C:\\B.TXT", copied));
    // The file grows from the 12 bytes in the stamp to 36, so the stamp no longer describes what
    // is on disk.
    AppendHost(HostC("B.txt"), " changed during the copy");
    DosClearArchive("C:\\B.TXT", copied);
    EXPECT_EQ(DosGetAttr("C:\\B.TXT") & faArchive, faArchive);
    char value[64];
    // A negative result means there is no stored mark: the late clearing wrote nothing, not even
    // an outdated one. The setxattr below succeeds, which shows that the file system does take
    // such attributes.
    EXPECT_LT(getxattr(HostC("B.txt").toUtf8().constData(), "user.pelkano.archive", value, sizeof value), 0);

    // Stamps that are not the layer's own, or of another state, count as modified.
    ASSERT_EQ(setxattr(HostC("B.txt").toUtf8().constData(), "user.pelkano.archive", "junk", 4, 0), 0);
    EXPECT_EQ(DosGetAttr("C:\\B.TXT") & faArchive, faArchive);
    DosClearArchive("C:\\MISSING.TXT", copied); // ignored
    DosClearArchive("C:\\", copied);            // ignored
}

// A rewrite of the same size that puts the modification time back (as copying tools that
// keep times do) shortly after the stamp was written (2 ms: within the stamp's bound of old,
// past a slow call's bound now) is still seen at the next look.
TEST_F(DosDriveC, ARewriteShortlyAfterTheStampCountsAsModified) {
    const QByteArray host = QFile::encodeName(HostC("R.txt"));
    for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE(attempt);
        WriteHostFile(HostC("R.txt"), "first state");
        struct stat before;
        ASSERT_EQ(stat(host.constData(), &before), 0);
        ClearNow("C:\\R.TXT");
        ASSERT_EQ(DosGetAttr("C:\\R.TXT") & faArchive, 0) << "the stamp holds";
        ClearNow("C:\\R.TXT");
        QThread::usleep(2000);
        const int fd = open(host.constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "other state", 11, 0), 11);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(futimens(fd, times), 0);
        close(fd);
        EXPECT_EQ(DosGetAttr("C:\\R.TXT") & faArchive, faArchive);
    }
}

TEST_F(DosDriveC, WithoutExtendedAttributesEveryFileCountsAsModified) {
    WriteHostFile(HostC("C.txt"), "c");
    // Kept outside the block so that the values read under the fault can be checked after it has
    // ended.
    int attr = 0, listed = 0;
    {
        const DosFaultScope noXattr(DosFaultNoXattr, true);
        ClearNow("C:\\C.TXT");
        attr = DosGetAttr("C:\\C.TXT");
        listed = ListedAttr("C:", "C.txt");
    }
    EXPECT_EQ(attr & faArchive, faArchive);
    EXPECT_EQ(listed & faArchive, faArchive);
    // Support is back here, so a mark stored by the clearing above would now show as a cleared
    // bit.
    EXPECT_EQ(DosGetAttr("C:\\C.TXT") & faArchive, faArchive) << "nothing was written while unsupported";
}

// A real file system without user extended attributes (ramfs), where mounting works.
TEST(DosArchiveVolumes, AFileSystemWithoutExtendedAttributes) {
    // Declared first and so destroyed last: the folder holding the mount point is deleted after
    // everything that uses it.
    QTemporaryDir scratch;
    const QString mountPoint = scratch.path() + "/ram";
    QString reason;
    if (!MountScratch("ramfs", "none", "", mountPoint, reason))
        GTEST_SKIP() << reason.toStdString();
    TempDrives drives;
    drives.MapTo('R', mountPoint);
    WriteHostFile(mountPoint + "/D.txt", "d");
    ClearNow("R:\\D.TXT");
    EXPECT_EQ(DosGetAttr("R:\\D.TXT") & faArchive, faArchive);
    // Has to come before the end of the test, when scratch deletes its folder and the mount point
    // in it.
    Unmount(mountPoint);
}

// A FAT volume keeps the real bit: read and written through the volume's own attributes.
TEST(DosArchiveVolumes, AFatVolumeKeepsTheRealBit) {
    QTemporaryDir scratch;
    const QString mountPoint = scratch.path() + "/fat";
    QString reason;
    if (!MountFatImage(scratch.path() + "/fat.img", mountPoint, reason))
        GTEST_SKIP() << reason.toStdString();
    TempDrives drives;
    drives.MapTo('A', mountPoint);
    WriteHostFile(mountPoint + "/CONFIG.SYS", "files=20");
    EXPECT_EQ(DosGetAttr("A:\\CONFIG.SYS") & faArchive, faArchive);
    ClearNow("A:\\CONFIG.SYS");
    EXPECT_EQ(DosGetAttr("A:\\CONFIG.SYS") & faArchive, 0);
    EXPECT_EQ(ListedAttr("A:", "CONFIG.SYS") & faArchive, 0);
    // The append goes through the mounted volume and not through the layer, so it is the volume
    // that sets the bit again.
    AppendHost(mountPoint + "/CONFIG.SYS", "\nbuffers=10");
    EXPECT_EQ(DosGetAttr("A:\\CONFIG.SYS") & faArchive, faArchive);
    Unmount(mountPoint);
}
