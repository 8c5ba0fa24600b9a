// The drive table, path expansion and the resolution of DOS names to host names.
#include "DosByPath.h"
#include "DosTestSupport.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFile.h"
#include "platform/DosFind.h"
#include "platform/DosFolder.h"
#include "platform/DosNames.h"
#include "platform/DosPath.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// Restores the test process's current directory when a test has changed it.
class KeepCurrentDir {
public:
    KeepCurrentDir() : Saved(QDir::currentPath()) {}
    ~KeepCurrentDir() { QDir::setCurrent(Saved); }

private:
    QString Saved;
};

} // namespace

// ---- Drive table

TEST(DosDriveTable, MappedLettersIncludeZAndEntriesThatAreNotReady) {
    TempDrives drives;
    EXPECT_EQ(DosMappedDrives(), "Z");
    drives.Map('D');
    drives.Map('C');
    QFile::link(drives.ExeDir() + "missing", drives.ExeDir() + "dosdevices/q:");
    // Only lower-case letter entries belong to the table.
    QFile::link(drives.Host('C'), drives.ExeDir() + "dosdevices/R:");
    DosInitDrives(drives.ExeDir());
    EXPECT_EQ(DosMappedDrives(), "CDQZ");
    EXPECT_EQ(HostOf("R:\\"), "");
}

TEST(DosDriveTable, ZReachesTheHostRootUnlessTheTableMapsIt) {
    TempDrives drives;
    const QString folder = Canonical(drives.Map('C'));
    QString asZ = folder;
    asZ.replace('/', '\\');
    EXPECT_EQ(HostOf("Z:" + asZ), folder);
    EXPECT_EQ(HostOf("Z:\\"), "/");

    drives.MapTo('Z', folder);
    EXPECT_EQ(HostOf("Z:\\"), folder);
    EXPECT_EQ(HostOf("Z:\\X"), folder + "/X");
}

// Every operation on a drive that is not ready fails, and nothing is created anywhere.
TEST(DosDriveTable, DrivesThatAreNotReadyFailEveryOperation) {
    TempDrives drives;
    const QString exe = drives.ExeDir();
    WriteHostFile(exe + "plain.txt", "x");
    QFile::link(exe + "gone", exe + "dosdevices/e:");        // dangling link
    QFile::link(exe + "plain.txt", exe + "dosdevices/f:");   // link to a file
    QFile::link(exe + "gone/deeper", exe + "dosdevices/g:"); // link into a missing folder
    DosInitDrives(exe);
    const QStringList before = HostEntries(exe);
    for (const QString drive : {"E", "F", "G", "Q"}) {
        SCOPED_TRACE(drive.toStdString());
        DosFind find;
        DosDirEntry entry;
        EXPECT_EQ(find.FindFirst(drive + ":\\*.*", faAnyFile, entry), DosFindStatus::Failed);
        EXPECT_EQ(find.FindFirst(drive + ":\\A.TXT", faAnyFile, entry), DosFindStatus::Failed);
        DosFile file;
        EXPECT_FALSE(DosOpenSourceByPath(file, drive + ":\\A.TXT"));
        EXPECT_FALSE(DosCreateByPath(file, drive + ":\\A.TXT"));
        EXPECT_FALSE(DosCreateTempByPath(file, drive + ":\\A.TXT"));
        EXPECT_FALSE(DosMakeDir(drive + ":\\DIR"));
        EXPECT_EQ(DosGetAttr(drive + ":\\"), -1);
        EXPECT_EQ(DosGetAttr(drive + ":\\A.TXT"), -1);
        EXPECT_FALSE(DosFlushVolume(drive + ":\\"));
        QByteArray host;
        EXPECT_FALSE(DosToHost(drive + ":\\A.TXT", host));
    }
    EXPECT_EQ(HostEntries(exe), before);
}

TEST(DosDriveTable, ADriveBecomesReadyWhenItsFolderAppears) {
    TempDrives drives;
    const QString folder = drives.ExeDir() + "later";
    QFile::link(folder, drives.ExeDir() + "dosdevices/d:");
    DosInitDrives(drives.ExeDir());
    EXPECT_EQ(DosGetAttr("D:\\"), -1);
    QDir().mkpath(folder);
    EXPECT_EQ(DosGetAttr("D:\\"), faDirectory);
    EXPECT_EQ(HostOf("D:\\X"), Canonical(folder) + "/X");
}

// Links made or removed in dosdevices/ after the table was read count once it is read
// again from the same folder, and only then.
TEST(DosDriveTable, ReadingAgainFindsDrivesMappedAndUnmappedSince) {
    TempDrives drives;
    const QString c = Canonical(drives.Map('C'));
    const QString exe = drives.ExeDir();
    const QString f = Canonical(exe) + "/disk";
    QDir().mkpath(f);
    QFile::link(f, exe + "dosdevices/f:");
    QDir().mkpath(exe + "dosdevices/unc/SRV");
    QFile::link(c, exe + "dosdevices/unc/SRV/share");
    QFile::remove(exe + "dosdevices/c:");
    EXPECT_EQ(DosMappedDrives(), "CZ");
    EXPECT_EQ(HostOf("F:\\BACKUP"), "");
    EXPECT_EQ(HostOf("\\\\SRV\\SHARE\\X"), "");

    DosReadDrivesAgain();
    EXPECT_EQ(DosMappedDrives(), "FZ");
    EXPECT_EQ(HostOf("F:\\BACKUP"), f + "/BACKUP");
    EXPECT_EQ(HostOf("\\\\SRV\\SHARE\\X"), c + "/X");
    EXPECT_EQ(HostOf("C:\\X"), "");
}

TEST(DosDriveTable, NetworkSharesMapThroughTheUncFolderCaseInsensitively) {
    TempDrives drives;
    const QString share = Canonical(drives.Map('C'));
    QDir().mkpath(drives.ExeDir() + "dosdevices/unc/FileSrv");
    QFile::link(share, drives.ExeDir() + "dosdevices/unc/FileSrv/Backups");
    WriteHostFile(share + "/Data/A.TXT", "a");
    DosInitDrives(drives.ExeDir());

    EXPECT_EQ(HostOf("\\\\FILESRV\\BACKUPS\\DATA\\A.TXT"), share + "/Data/A.TXT");
    EXPECT_EQ(HostOf("\\\\filesrv\\backups\\"), share);
    EXPECT_EQ(HostOf("\\\\FILESRV\\OTHER\\A.TXT"), "");
    EXPECT_EQ(HostOf("\\\\NOSERVER\\BACKUPS\\A.TXT"), "");
    EXPECT_EQ(HostOf("\\\\FILESRV"), "");
    EXPECT_EQ(DosGetAttr("\\\\FileSrv\\Backups\\DATA\\A.TXT") & faArchive, faArchive);
    // ".." stays within the share.
    EXPECT_EQ(HostOf("\\\\FILESRV\\BACKUPS\\..\\..\\DATA"), share + "/Data");
}

TEST(DosDriveTable, HostFoldersTakeTheDriveOfTheLongestMatchingFolder) {
    TempDrives drives;
    const QString c = Canonical(drives.Map('C'));
    QDir().mkpath(c + "/Inner/Deep");
    drives.MapTo('D', c + "/Inner");
    EXPECT_EQ(DosFromHost(c.toUtf8()), "C:\\");
    EXPECT_EQ(DosFromHost((c + "/Other").toUtf8()), "C:\\Other");
    EXPECT_EQ(DosFromHost((c + "/Inner/Deep").toUtf8()), "D:\\Deep");
    EXPECT_EQ(DosFromHost((c + "/Inner/Deep/").toUtf8()), "D:\\Deep");
    // "drive_c2" is not inside "drive_c".
    QDir().mkpath(c + "2");
    EXPECT_TRUE(DosFromHost((c + "2").toUtf8()).startsWith("Z:\\"));
    drives.MapTo('Z', c);
    EXPECT_EQ(DosFromHost("/usr"), "");
}

TEST(DosDriveTable, CurrentDirIsTheHostsThroughTheTableOrTheFirstDrivesRoot) {
    KeepCurrentDir keep;
    TempDrives drives;
    const QString c = Canonical(drives.Map('C'));
    const QString d = Canonical(drives.Map('D'));
    QDir().mkpath(d + "/Work");
    ASSERT_TRUE(QDir::setCurrent(d + "/Work"));
    EXPECT_EQ(DosCurrentDir(), "D:\\Work\\");
    EXPECT_EQ(DosExpandPath("A.TXT"), "D:\\Work\\A.TXT");
    EXPECT_EQ(DosExpandPath("..\\..\\B"), "D:\\B");
    EXPECT_EQ(DosExpandPath("\\B"), "D:\\B");
    EXPECT_EQ(DosExpandPath("D:B"), "D:\\Work\\B");
    EXPECT_EQ(DosExpandPath("C:B"), "C:\\B");
    ASSERT_TRUE(QDir::setCurrent(d));
    EXPECT_EQ(DosCurrentDir(), "D:\\");

    drives.MapTo('Z', d + "/Work");
    ASSERT_TRUE(QDir::setCurrent("/"));
    EXPECT_EQ(DosCurrentDir(), "C:\\");
    (void)c;
}

// ---- Expansion

TEST(DosExpand, NamesDotsAndRoots) {
    TempDrives drives;
    drives.Map('C');
    struct Case {
        const char* Path;
        const char* Expanded;
    };
    const Case cases[] = {
        {"C:\\DATA\\A.TXT", "C:\\DATA\\A.TXT"},
        {"c:\\Data\\a.txt", "C:\\Data\\a.txt"},
        {"C:\\DATA\\", "C:\\DATA\\"},
        {"C:\\", "C:\\"},
        {"C:\\DATA\\..\\X", "C:\\X"},
        {"C:\\..\\X", "C:\\X"},
        {"C:\\..\\..\\..\\X\\..\\..", "C:\\"},
        {"C:\\A\\.\\B\\.", "C:\\A\\B"},
        {"C:\\A\\\\B", "C:\\A\\B"},
        {"Q:\\UNMAPPED", "Q:\\UNMAPPED"},
        {"\\\\Srv\\Share\\Dir", "\\\\Srv\\Share\\Dir"},
        {"\\\\Srv\\Share\\..\\..\\Dir\\", "\\\\Srv\\Share\\Dir\\"},
        // Only a colon right after a drive letter at the start is a drive.
        {"C:\\10:30\\XML::LibXML.3pm.gz", "C:\\10:30\\XML::LibXML.3pm.gz"},
        {"C:\\DATA\\C:X", "C:\\DATA\\C:X"},
        {"c:X:Y", "C:\\X:Y"},
        // Not DOS paths at all: a "/" is never a separator, never part of a name.
        {"C:\\A/B", ""},
        {"C:\\..\\/etc", ""},
        {"\\\\Srv", ""},
        {"\\\\Srv\\", ""},
        {"\\\\Srv\\..\\X", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DosExpandPath(c.Path), c.Expanded) << c.Path;
    EXPECT_EQ(DosExpandPath(QString("C:\\A") + QChar(0) + "B"), "");
    // A relative name with a colon further on is a name in the current directory.
    for (const char* relative : {"10:30.TXT", "report:v2", "::"})
        EXPECT_EQ(DosExpandPath(relative), DosCurrentDir() + relative) << relative;
}

// Every byte of a host name comes back; a colon or a backslash of a name never stands as
// one in DOS form, and a name holding the characters that stand for them keeps them apart.
TEST(DosNames, ColonsAndBackslashesRoundTripAndReadAsTyped) {
    const struct {
        QByteArray Host;
        const char* Readable;
    } cases[] = {
        {"XML::LibXML.3pm.gz", "XML::LibXML.3pm.gz"},
        {"10:30.txt", "10:30.txt"},
        {"a\\b", "a%5Cb"},
        {"\\", "%5C"},
        {":\\:", ":%5C:"},
        {"caf\xe9:1", "caf\\xE9:1"},
        {"\xef\x9c\xba", "\\xEF\\x9C\\xBA"}, // U+F73A itself, as its bytes
        {"\xef\x9d\x9c", "\\xEF\\x9D\\x9C"}, // U+F75C itself
        {"\xef\x9e\x80", "\\xEF\\x9E\\x80"}, // U+F780, the first byte escape
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Readable);
        const QString dos = DosNameFromHost(c.Host);
        EXPECT_FALSE(dos.contains(':') || dos.contains('\\'));
        EXPECT_EQ(DosNameToHost(dos), c.Host);
        EXPECT_EQ(DosReadablePath(dos), QString::fromUtf8(c.Readable));
        // As typed, a colon reaches the same host name.
        EXPECT_EQ(DosNameToHost(DosTypedPath(dos)), c.Host);
    }
    EXPECT_EQ(DosTypedPath("C:\\" + DosNameFromHost("10:30") + "\\" + DosNameFromHost("a\\b")),
              "C:\\10:30\\" + DosNameFromHost("a\\b"));
    // A host folder in DOS form: its colon is a name's, not a drive's.
    TempDrives drives;
    const QString c = drives.Map('C');
    QDir().mkpath(c + "/at 10:30");
    const QString folder = DosFromHost(QFile::encodeName(c + "/at 10:30"));
    EXPECT_EQ(folder, "C:\\at 10" + DosNameFromHost(":") + "30");
    EXPECT_EQ(DosReadablePath(folder), "C:\\at 10:30");
}

// ---- Names

TEST_F(DosDriveC, NamesMatchCaseInsensitivelyAndKeepTheHostsCase) {
    WriteHostFile(HostC("Data/Sub/Report.Txt"), "r");
    EXPECT_EQ(HostOf("C:\\DATA\\SUB\\REPORT.TXT"), HostC("Data/Sub/Report.Txt"));
    EXPECT_EQ(HostOf("C:\\data\\sub\\report.txt"), HostC("Data/Sub/Report.Txt"));
    // Names not there yet keep the case they were given, below the matched ones.
    EXPECT_EQ(HostOf("C:\\DATA\\New\\File.TXT"), HostC("Data/New/File.TXT"));
    EXPECT_EQ(HostOf("C:\\DATA\\SUB\\Other.Txt"), HostC("Data/Sub/Other.Txt"));
    EXPECT_EQ(HostOf("C:\\DATA\\SUB\\..\\SUB\\.\\REPORT.TXT"), HostC("Data/Sub/Report.Txt"));
    // Only a to z are folded.
    WriteHostFile(HostC("\xc3\xa9t\xc3\xa9.txt"), "e");
    EXPECT_EQ(HostOf(QString::fromUtf8("C:\\\xc3\xa9T\xc3\xa9.TXT")), HostC("\xc3\xa9t\xc3\xa9.txt"));
    EXPECT_EQ(HostOf(QString::fromUtf8("C:\\\xc3\x89T\xc3\x89.TXT")), HostC("\xc3\x89T\xc3\x89.TXT"));
}

TEST_F(DosDriveC, AnExactCaseMatchIsPreferred) {
    WriteHostFile(HostC("abc"), "lower");
    WriteHostFile(HostC("ABC"), "upper");
    EXPECT_EQ(HostOf("C:\\abc"), HostC("abc"));
    EXPECT_EQ(HostOf("C:\\ABC"), HostC("ABC"));
    const QString either = HostOf("C:\\Abc");
    EXPECT_TRUE(either == HostC("abc") || either == HostC("ABC")) << either.toStdString();
}

// Below a folder reached without regard to case, the last name is still tried exactly
// first: reads and clears of one file never reach its neighbour of another case.
TEST_F(DosDriveC, AnExactLastNameIsPreferredBelowAFoldedFolder) {
    WriteHostFile(HostC("Data/report.txt"), "lower");
    WriteHostFile(HostC("Data/REPORT.TXT"), "upper");
    struct Case {
        const char* Dos;
        const char* Host;
    };
    const Case cases[] = {
        {"C:\\DATA\\report.txt", "Data/report.txt"},
        {"C:\\data\\REPORT.TXT", "Data/REPORT.TXT"},
        {"C:\\Data\\report.txt", "Data/report.txt"},
        {"C:\\DATA\\REPORT.TXT", "Data/REPORT.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dos);
        EXPECT_EQ(HostOf(c.Dos), HostC(c.Host));
        DosFileId id;
        ASSERT_TRUE(DosGetFileId(c.Dos, id));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(HostC(c.Host)).constData(), &st), 0);
        EXPECT_EQ(id.Ino, quint64(st.st_ino));
    }
}

// The names of a folder are remembered between look-ups; changes by other programs
// and by the layer itself must show at once.
TEST_F(DosDriveC, ChangesToAFolderShowInTheNextLookUp) {
    QDir().mkpath(HostC("Dir"));
    EXPECT_EQ(HostOf("C:\\DIR\\A.TXT"), HostC("Dir/A.TXT"));
    WriteHostFile(HostC("Dir/a.txt"), "by another program");
    EXPECT_EQ(HostOf("C:\\DIR\\A.TXT"), HostC("Dir/a.txt"));
    QFile::rename(HostC("Dir/a.txt"), HostC("Dir/b.txt"));
    EXPECT_EQ(HostOf("C:\\DIR\\A.TXT"), HostC("Dir/A.TXT"));
    EXPECT_EQ(HostOf("C:\\DIR\\B.TXT"), HostC("Dir/b.txt"));

    DosFile file;
    ASSERT_TRUE(DosCreateByPath(file, "C:\\DIR\\New.Txt"));
    file.Close();
    EXPECT_EQ(HostOf("C:\\DIR\\NEW.TXT"), HostC("Dir/New.Txt"));
    ASSERT_TRUE(DosDeleteFile("C:\\DIR\\NEW.TXT"));
    EXPECT_EQ(HostOf("C:\\DIR\\NEW.TXT"), HostC("Dir/NEW.TXT"));
    ASSERT_TRUE(DosMakeDir("C:\\DIR\\Sub"));
    EXPECT_EQ(HostOf("C:\\DIR\\SUB\\X"), HostC("Dir/Sub/X"));

    ASSERT_TRUE(DosCreateTempByPath(file, "C:\\DIR\\Copy.Txt"));
    ASSERT_TRUE(DosCommitByPath(file, "C:\\DIR\\Copy.Txt", 0644));
    EXPECT_EQ(HostOf("C:\\DIR\\COPY.TXT"), HostC("Dir/Copy.Txt"));
}

// A DOS name never reaches outside its drive's folder, whatever its ".." and "/".
TEST_F(DosDriveC, NothingIsCreatedOutsideTheDrivesFolder) {
    const QString outside = QFileInfo(CFolder).absolutePath();
    QDir().mkpath(HostC("In"));
    const QStringList before = HostEntries(outside);
    struct Case {
        const char* Path;
        const char* CreatedAs; // below C:'s folder, or null when the path is refused
    };
    const Case cases[] = {
        {"C:\\..\\Up1", "Up1"},         {"C:\\In\\..\\..\\..\\Up2", "Up2"}, {"C:\\..\\In\\Up3", "In/Up3"},
        {"C:\\In\\../../Up4", nullptr}, {"C:\\In\\..\\/tmp/Up5", nullptr},  {"C:\\a/b", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        const QString path = c.Path;
        DosFile file;
        if (c.CreatedAs == nullptr) {
            EXPECT_FALSE(DosMakeDir(path));
            EXPECT_FALSE(DosCreateByPath(file, path));
            EXPECT_FALSE(DosCreateTempByPath(file, path));
            EXPECT_EQ(DosGetAttr(path), -1);
            continue;
        }
        ASSERT_TRUE(DosMakeDir(path));
        EXPECT_TRUE(S_ISDIR(HostMode(HostC(c.CreatedAs))));
        ASSERT_TRUE(DosCreateByPath(file, path + "\\F.TXT"));
        file.Close();
        EXPECT_TRUE(S_ISREG(HostMode(HostC(QString(c.CreatedAs) + "/F.TXT"))));
        ASSERT_TRUE(DosCreateTempByPath(file, path + "\\G.TXT"));
        ASSERT_TRUE(DosCommitByPath(file, path + "\\G.TXT", 0644));
        EXPECT_TRUE(S_ISREG(HostMode(HostC(QString(c.CreatedAs) + "/G.TXT"))));
    }
    EXPECT_EQ(HostEntries(outside), before);
    EXPECT_FALSE(QFileInfo::exists("/tmp/Up5"));
}
