// The main window over parameter files it refuses: a file larger than the line list
// holds starts the program as an unreadable file does (an empty list, no message), and is
// read without taking its size in memory.
#include "MainFixture.h"
#include "TestSupport.h"

#include <QFile>
#include <gmock/gmock.h>

#include <sys/resource.h>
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
    void StartUnderLimit() {
        const qint64 inUse = AddressSpaceInUse();
        if (inUse <= 0)
            _exit(3);
        const rlimit limit{rlim_t(inUse + (qint64(256) << 20)), rlim_t(inUse + (qint64(256) << 20))};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(4);
        TfrmMain* w = Create();
        _exit(w->lstProcedure->count() == 0 && w->lstParms.IsEmpty() && MsgLog().isEmpty() ? 0 : 1);
    }
};

TEST_F(MainWindowLimitTest, ReadsAHugeFileInLittleMemory) {
    WriteParFile(Daily() + "@Long");
    ASSERT_EQ(::truncate(QFile::encodeName(ParPath()).constData(), off_t(1) << 30), 0);
    EXPECT_EXIT(StartUnderLimit(), ExitedWithCode(0), "");
}
