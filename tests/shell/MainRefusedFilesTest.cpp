// The main window over parameter files it refuses: a file larger than the line list
// holds, or one of a program folder in other users' hands, starts the program as an
// unreadable file does (an empty list, no message); the large file is read without taking
// its size in memory, and the other users' file is never written.
#include "MainFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gmock/gmock.h>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::ExitedWithCode;

namespace {

QByteArray Daily() {
    return FileOf({ProcLine("Daily", "F:\\BACKUP"), CmdLine("C:\\DATA", "11")});
}

// The process's address space now, in bytes (VmSize of /proc/self/status).
qint64 AddressSpaceInUse() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

} // namespace

TEST_F(MainWindowTest, StartsEmptyAndSilentOnAFileLargerThanTheListHolds) {
    // One line more than lstParms holds, the procedure first.
    const QByteArray bytes = Daily() + QByteArray(ParListCapacity - 1, '\n');
    WriteParFile(bytes);
    TfrmMain* w = Create();
    EXPECT_EQ(w->lstProcedure->count(), 0);
    EXPECT_TRUE(w->lstParms.IsEmpty());
    EXPECT_TRUE(RunState.CurProcName.isEmpty());
    EXPECT_FALSE(w->btnGO->isEnabled());
    EXPECT_TRUE(w->btnAdd->isEnabled());
    EXPECT_TRUE(MsgLog().isEmpty());
    EXPECT_EQ(ReadHostFile(ParPath()), bytes);
}

// A gigabyte-long file (a hole on disk) under a limit of a quarter of a gigabyte more
// address space than the started program takes: it is refused as soon as its bytes
// outgrow what the list can hold, never read whole.
class MainWindowLimitTest : public MainWindowTest {
protected:
    // In the death test's child: limits the address space, starts the window, and ends
    // with 0 when its list is empty and nothing was said.
    // With `save`, the first save follows; it must keep the refused file whole as PELKANO.BAK
    // (6 otherwise) and replace the file (7).
    void StartUnderLimit(bool save = false) {
        const qint64 size = QFileInfo(ParPath()).size();
        const qint64 inUse = AddressSpaceInUse();
        if (inUse <= 0)
            _exit(3);
        const rlimit limit{rlim_t(inUse + LimitAbove), rlim_t(inUse + LimitAbove)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(4);
        TfrmMain* w = Create();
        if (w->lstProcedure->count() != 0 || !w->lstParms.IsEmpty() || !MsgLog().isEmpty())
            _exit(1);
        if (save) {
            // The first save keeps the refused file as PELKANO.BAK, copied piece by piece.
            if (!w->lstParms.Add(BuildProcedureLine("New", "F:\\NEW")) ||
                !SaveParFile(ParFileName, w->lstParms))
                _exit(5);
            if (QFileInfo(Folder.path() + "/PELKANO.BAK").size() != size)
                _exit(6);
            if (ReadHostFile(ParPath()) != FileOf({ProcLine("New", "F:\\NEW")}))
                _exit(7);
        }
        _exit(0);
    }
    static constexpr qint64 LimitAbove = qint64(256) << 20;
};

TEST_F(MainWindowLimitTest, ReadsAHugeFileInLittleMemory) {
    if (const QString why = WhyNoMemoryLimit(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    WriteParFile(Daily() + "@Long");
    ASSERT_EQ(::truncate(QFile::encodeName(ParPath()).constData(), off_t(1) << 30), 0);
    EXPECT_EXIT(StartUnderLimit(), ExitedWithCode(0), "");
}

TEST_F(MainWindowLimitTest, KeepsAFileLargerThanItsMemoryAsTheBackupOfTheFirstSave) {
    if (const QString why = WhyNoMemoryLimit(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    WriteParFile(Daily() + "@Long");
    const qint64 size = LimitAbove + (qint64(128) << 20);
    ASSERT_EQ(::truncate(QFile::encodeName(ParPath()).constData(), off_t(size)), 0);
    EXPECT_EXIT(StartUnderLimit(true), ExitedWithCode(0), "");
}

// A folder, file or drive table that another user owns or everyone may write: the lines in
// it are not taken, and a save shows the error of a file that cannot be created, writing
// nothing (no PELKANO.BAK either).
TEST_F(MainWindowTest, StartsEmptyOnAFolderInOtherUsersHandsAndNeverWritesIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs entries of other users: the suite does not run as root";
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t other = nobody != nullptr ? nobody->pw_uid : 65534;
    const QString folder = Folder.path();
    struct Case {
        const char* Name;
        QString Entry; // given to another user, or opened to everyone
        bool Chown;
    } cases[] = {
        {"the folder of another user", folder, true},
        {"the folder writable by everyone", folder, false},
        {"the parameter file of another user", ParPath(), true},
        {"the parameter file writable by everyone", ParPath(), false},
        {"the drive table of another user", folder + "/dosdevices", true},
    };
    ASSERT_TRUE(QDir().mkpath(folder + "/dosdevices"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteParFile(TwoProcedures());
        for (const QString& entry : {folder, ParPath(), folder + "/dosdevices"}) {
            ASSERT_EQ(::chown(QFile::encodeName(entry).constData(), 0, 0), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(entry).constData(), entry == ParPath() ? 0644 : 0755), 0);
        }
        const QByteArray entry = QFile::encodeName(c.Entry);
        if (c.Chown) {
            ASSERT_EQ(::chown(entry.constData(), other, gid_t(-1)), 0);
        } else {
            ASSERT_EQ(::chmod(entry.constData(), c.Entry == ParPath() ? 0666 : 0777), 0);
        }

        TfrmMain* w = Create();
        EXPECT_EQ(w->lstProcedure->count(), 0);
        EXPECT_TRUE(w->lstParms.IsEmpty());
        EXPECT_FALSE(w->btnGO->isEnabled());
        EXPECT_TRUE(MsgLog().isEmpty());

        // The first save, as Add makes it.
        ASSERT_TRUE(w->lstParms.Add(BuildProcedureLine("New", "F:\\NEW")));
        MsgQueueAnswer(MsgAnswer::Ok);
        EXPECT_FALSE(SaveParFile(ParFileName, w->lstParms));
        ASSERT_EQ(MsgLog().size(), 1);
        EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error);
        EXPECT_EQ(MsgLog()[0].Text, "Cannot create file " + ParFileName + ".");
        EXPECT_EQ(ReadHostFile(ParPath()), TwoProcedures());
        EXPECT_FALSE(QFile::exists(folder + "/PELKANO.BAK"));
    }
}
