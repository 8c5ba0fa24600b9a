// Symbolic links of held folders: read without following them, saved over whatever stands
// at the target as an entry, and never a way for an attribute to reach the file they lead to.
#include "DosByPath.h"
#include "DosTestSupport.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFolder.h"
#include "platform/DosLinks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray LinkText(const QString& hostPath) {
    char text[4096];
    const ssize_t n = readlink(QFile::encodeName(hostPath).constData(), text, sizeof text);
    return n < 0 ? QByteArray("<not a link>") : QByteArray(text, int(n));
}

void MakeLink(const QByteArray& text, const QString& at) {
    QDir().mkpath(QFileInfo(at).path());
    ASSERT_EQ(symlink(text.constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
}

DosFileId LinkId(const QString& hostPath) {
    struct stat st {};
    lstat(QFile::encodeName(hostPath).constData(), &st);
    return DosFileId{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

TEST_F(DosDriveC, ALinkIsReadAsItselfWithItsOwnIdentity) {
    WriteHostFile(HostC("Dir/File.txt"), "f");
    MakeLink("File.txt", HostC("Dir/ToFile"));
    MakeLink("/nowhere/at/all", HostC("Dir/Dangling"));
    DosFolder folder;
    ASSERT_TRUE(DosOpenFolder("C:\\DIR", folder));
    QByteArray text;
    DosFileId id;
    ASSERT_TRUE(DosReadLinkIn(folder, "TOFILE", text, DosMatch::Folded, &id));
    EXPECT_EQ(text, "File.txt");
    EXPECT_EQ(id, LinkId(HostC("Dir/ToFile")));
    ASSERT_TRUE(DosReadLinkIn(folder, "Dangling", text, DosMatch::Exact));
    EXPECT_EQ(text, "/nowhere/at/all");
    errno = 0;
    EXPECT_FALSE(DosReadLinkIn(folder, "File.txt", text, DosMatch::Exact));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(DosReadLinkIn(folder, "dangling", text, DosMatch::Exact)) << "an exact name is exact";
    EXPECT_EQ(errno, ENOENT);
}

// Whatever stands where a link is saved is replaced as an entry and never followed; what
// may not be replaced stays whole, and no temporary entry is left either way.
TEST_F(DosDriveC, ALinkIsSavedOverWhateverStandsThereAsAnEntry) {
    const QString outside = HostC("Outside");
    WriteHostFile(outside + "/Kept.txt", "outside");
    struct Case {
        const char* Name;
        std::function<void(const QString& at)> Place;
        bool Refuse;     // the caller refuses every entry the link would replace
        int Error;       // 0: the link is saved
        QByteArray Left; // what LinkText reads at the target when the link is not saved
    };
    const Case cases[] = {
        {"nothing", [](const QString&) {}, false, 0, ""},
        {"a file", [](const QString& at) { WriteHostFile(at, "older copy"); }, false, 0, ""},
        {"a link to a file outside",
         [&](const QString& at) { MakeLink(QFile::encodeName(outside + "/Kept.txt"), at); }, false, 0, ""},
        {"a link to a folder outside", [&](const QString& at) { MakeLink(QFile::encodeName(outside), at); },
         false, 0, ""},
        {"a folder holding files, folders and a link to a folder outside",
         [&](const QString& at) {
             WriteHostFile(at + "/A.TXT", "a");
             WriteHostFile(at + "/Sub/Deep/B.TXT", "b");
             MakeLink(QFile::encodeName(outside), at + "/Sub/ToOutside");
         },
         false, 0, ""},
        {"a read-only file",
         [](const QString& at) {
             WriteHostFile(at, "protected");
             ASSERT_EQ(chmod(QFile::encodeName(at).constData(), 0444), 0);
         },
         false, EACCES, "<not a link>"},
        {"a refused folder", [](const QString& at) { WriteHostFile(at + "/Mine.txt", "made by this run"); },
         true, EEXIST, "<not a link>"},
        {"a refused link", [](const QString& at) { MakeLink("made by this run", at); }, true, EEXIST,
         "made by this run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(HostC("Dest")).removeRecursively();
        QDir().mkpath(HostC("Dest"));
        const QString at = HostC("Dest/Target");
        c.Place(at);
        const QStringList before = HostEntries(at);
        DosFolder folder;
        ASSERT_TRUE(DosOpenFolder("C:\\DEST", folder));
        DosFileId made;
        int asked = 0;
        errno = 0;
        const bool saved = DosSaveLinkIn(folder, "Target", "../Somewhere/Else", made, DosMatch::Exact,
                                         [&](const DosFileId&) {
                                             ++asked;
                                             return c.Refuse;
                                         });
        EXPECT_EQ(saved, c.Error == 0);
        if (c.Error == 0) {
            EXPECT_EQ(LinkText(at), "../Somewhere/Else");
            EXPECT_EQ(made, LinkId(at));
        } else {
            EXPECT_EQ(errno, c.Error) << std::strerror(errno);
            EXPECT_EQ(LinkText(at), c.Left);
            EXPECT_EQ(HostEntries(at), before) << "left whole";
        }
        if (c.Refuse) {
            EXPECT_GE(asked, 1);
        }
        EXPECT_EQ(HostEntries(HostC("Dest")), QStringList{"Target"}) << "no temporary left";
        EXPECT_EQ(HostEntries(outside), QStringList{"Kept.txt"});
        EXPECT_EQ(ReadHostFile(outside + "/Kept.txt"), "outside");
        chmod(QFile::encodeName(at).constData(), 0644);
    }
}

// The archive attribute is never read or written through a link: clearing it by a link's
// path leaves the file it leads to modified, and a held folder's entry that is a link is
// neither cleared nor set.
TEST_F(DosDriveC, TheArchiveAttributeIsNeverWrittenThroughALink) {
    WriteHostFile(HostC("Dir/File.txt"), "f");
    MakeLink("File.txt", HostC("Dir/Link"));
    DosFileStamp stamp;
    ASSERT_TRUE(DosGetStamp("C:\\DIR\\FILE.TXT", stamp));
    DosClearArchive("C:\\DIR\\LINK", stamp);
    EXPECT_EQ(DosGetAttr("C:\\DIR\\FILE.TXT") & faArchive, faArchive);
    DosFolder folder;
    ASSERT_TRUE(DosOpenFolder("C:\\DIR", folder));
    DosFileId fileId;
    ASSERT_TRUE(DosGetFileId("C:\\DIR\\FILE.TXT", fileId));
    DosClearArchiveIn(folder, "Link", fileId, stamp);
    EXPECT_EQ(DosGetAttr("C:\\DIR\\FILE.TXT") & faArchive, faArchive);

    // Set again only for the very file, by its own name.
    DosClearArchiveIn(folder, "File.txt", fileId, stamp);
    ASSERT_EQ(DosGetAttr("C:\\DIR\\FILE.TXT") & faArchive, 0);
    DosSetArchiveIn(folder, "Link", fileId);
    EXPECT_EQ(DosGetAttr("C:\\DIR\\FILE.TXT") & faArchive, 0);
    DosSetArchiveIn(folder, "File.txt", DosFileId{fileId.Dev, fileId.Ino + 1});
    EXPECT_EQ(DosGetAttr("C:\\DIR\\FILE.TXT") & faArchive, 0);
    DosSetArchiveIn(folder, "File.txt", fileId);
    EXPECT_EQ(DosGetAttr("C:\\DIR\\FILE.TXT") & faArchive, faArchive);
}

// A FAT volume holds no links: saving one fails with the reason the run reports (EPERM or
// EOPNOTSUPP), and leaves nothing behind.
TEST(DosLinkVolumes, AFatVolumeRefusesLinks) {
    QTemporaryDir scratch;
    const QString mountPoint = scratch.path() + "/fat";
    QString reason;
    if (!MountFatImage(scratch.path() + "/fat.img", mountPoint, reason))
        GTEST_SKIP() << reason.toStdString();
    TempDrives drives;
    drives.MapTo('A', mountPoint);
    DosFolder folder;
    ASSERT_TRUE(DosOpenFolder("A:\\", folder));
    DosFileId made;
    errno = 0;
    EXPECT_FALSE(DosSaveLinkIn(folder, "LINK", "TARGET", made));
    EXPECT_TRUE(errno == EPERM || errno == EOPNOTSUPP) << std::strerror(errno);
    EXPECT_TRUE(HostEntries(mountPoint).isEmpty());
    folder.Close();
    Unmount(mountPoint);
}
