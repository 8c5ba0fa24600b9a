// Real disks that go away or need each file flushed: an xfs file system shut down in the
// middle of a run, and an NTFS disk through ntfs-3g, whose driver no volume flush reaches.
#include "EngineSupport.h"
#include "ImageDisk.h"
#include "RunSteps.h"
#include "engine/CopyPool.h"
#include "engine/Walk.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

class DiskGoneRealTest : public EngineTest {
protected:
    // The run lets go of the disk (its held folders), so that it can be unmounted.
    void LetGo() {
        Ctx.Pending.Destination.Close();
        Ctx.Pending.Volumes.clear();
        Ctx.Trees.Close();
        Ctx.ClearTree.reset();
    }
};

// The disk goes away while copies wait for their flush (its file system shut down, or
// unmounted lazily): no mark is cleared on a copy that is not whole on the disk once it is
// mounted again, nothing lands where the disk was, the run stops naming the disk, and the
// copies that flush was to cover count as not saved.
TEST_F(DiskGoneRealTest, ADiskThatGoesAwayMidRunClearsNoMarkOnACopyThatIsNotWhole) {
    struct Case {
        const char* Name;
        bool (ImageDisk::*GoAway)();
        TFailReason Why;
    };
    const Case cases[] = {
        {"xfs shut down", &ImageDisk::ShutDown, {TFailCause::System, EIO}},
        {"unmounted lazily", &ImageDisk::DetachLazily, {TFailCause::DiskGone, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir scratch;
        const QString mount = scratch.path() + "/xfs";
        ImageDisk disk(ImageDisk::Kind::Xfs, mount);
        if (!disk.Mounted())
            GTEST_SKIP() << disk.Reason.toStdString();
        Drives.MapTo('F', mount);
        ClearDrives();
        constexpr int Files = 600;
        QStringList sources;
        for (int i = 0; i < Files; ++i)
            sources << Source(QString("DATA/D%1/F%2.BIN").arg(i % 6).arg(i),
                              Pattern(4096, char('a' + i % 20)));
        const auto marksCleared = [&] {
            return std::count_if(sources.begin(), sources.end(),
                                 [](const QString& s) { return !ArchiveSet(s); });
        };
        SetRunCopyThreads(0);
        StartRun(Ctx);
        // A flush every 25 copies, waited for at once: the disk goes while ten wait for theirs.
        Ctx.Pending.Background = false;
        Ctx.Pending.IntervalMs = qint64(1) << 40;
        Ctx.Pending.IntervalBytes = 25 * 4096;
        qint64 before = -1;
        bool ran = false;
        {
            AtEveryRunStep during([&] {
                if (before < 0 && State.RunFileCount >= 310) {
                    before = marksCleared();
                    EXPECT_TRUE((disk.*c.GoAway)()) << disk.Reason.toStdString();
                }
            });
            ran = RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, true)));
        }
        ASSERT_GE(before, 0) << "the run ended before the disk went away";
        EXPECT_FALSE(ran);
        ASSERT_TRUE(Ctx.DestinationLost.has_value());
        EXPECT_EQ(*Ctx.DestinationLost, c.Why);
        const qint64 after = marksCleared();
        EXPECT_EQ(after, before) << "marks cleared after the disk went away";
        EXPECT_GE(Ctx.Discarded.size(), 10) << "the copies that waited for the failed flush";
        EXPECT_TRUE(QDir(mount).isEmpty()) << "nothing lands where the disk was";
        // Mounted again, the disk holds what reached it.
        LetGo();
        ASSERT_TRUE(disk.Remount()) << disk.Reason.toStdString();
        qint64 whole = 0;
        for (int i = 0; i < Files; ++i) {
            if (ArchiveSet(sources[i]))
                continue;
            const bool same = ReadHostFile(mount + QString("/BACKUP/DATA/D%1/F%2.BIN").arg(i % 6).arg(i)) ==
                              Pattern(4096, char('a' + i % 20));
            EXPECT_TRUE(same) << sources[i].toStdString() << " is marked saved";
            whole += same ? 1 : 0;
        }
        std::printf("%s after 310 copies: marks cleared %lld before, %lld after, %lld whole after remount; "
                    "%lld not saved\n",
                    c.Name, before, after, whole, qint64(Ctx.Discarded.size()));
    }
}

// xfs may write a rename that replaces an older copy before the data of the copy that
// replaces it: a disk that fails right after such renames keeps each older copy or its
// whole new one, never a copy cut short, though no flush of the volume came between.
TEST_F(DiskGoneRealTest, ADiskThatFailsAfterCopiesReplacedOlderOnesKeepsNoCutCopy) {
    QTemporaryDir scratch;
    const QString mount = scratch.path() + "/xfs";
    ImageDisk disk(ImageDisk::Kind::Xfs, mount);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason.toStdString();
    Drives.MapTo('F', mount);
    ClearDrives();
    constexpr int Files = 20;
    QStringList sources;
    for (int i = 0; i < Files; ++i)
        sources << Source(QString("DATA/F%1.BIN").arg(i), Pattern(8192, 'o'));
    RunAll({Command("C:\\DATA", false, false)});
    ASSERT_EQ(State.RunFileCount, Files);
    for (int i = 0; i < Files; ++i)
        Source(QString("DATA/F%1.BIN").arg(i), Pattern(300000, 'n'));
    SetRunCopyThreads(0);
    StartRun(Ctx);
    Ctx.Pending.Background = false;
    Ctx.Pending.IntervalMs = Ctx.Pending.IntervalBytes = qint64(1) << 40;
    bool failed = false;
    {
        AtEveryRunStep during([&] {
            if (!failed && State.RunFileCount >= Files / 2) {
                failed = true;
                EXPECT_TRUE(disk.ShutDownAfterLog()) << disk.Reason.toStdString();
            }
        });
        RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", false, false)));
    }
    ASSERT_TRUE(failed) << "the run ended before the disk failed";
    LetGo();
    ASSERT_TRUE(disk.Remount()) << disk.Reason.toStdString();
    for (int i = 0; i < Files; ++i) {
        const QByteArray copy = ReadHostFile(mount + QString("/BACKUP/DATA/F%1.BIN").arg(i));
        EXPECT_TRUE(copy == Pattern(8192, 'o') || copy == Pattern(300000, 'n'))
            << i << ": a copy of " << copy.size() << " bytes";
    }
}

// A disk through FUSE: each copy is flushed by the driver itself (its fsync) before the copy
// replaces its target, with no flush of the volume in between.
TEST_F(DiskGoneRealTest, EachCopyToAnNtfsDiskIsFlushedByItsDriver) {
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    QTemporaryDir scratch;
    const QString mount = scratch.path() + "/ntfs";
    ImageDisk disk(ImageDisk::Kind::Ntfs, mount);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason.toStdString();
    Drives.MapTo('F', mount);
    QStringList sources;
    for (int i = 0; i < 5; ++i)
        sources << Source(QString("DATA/F%1.TXT").arg(i), Pattern(5000, char('a' + i)));
    const QString log = scratch.path() + "/driver.trace";
    QProcess trace;
    trace.start(strace, {"-f", "-qq", "-e", "trace=fsync,fdatasync", "-o", log, "-p",
                         QString::number(disk.DriverPid())});
    ASSERT_TRUE(trace.waitForStarted(10000));
    // Copies begin once the driver is traced.
    const QString status = QString("/proc/%1/status").arg(disk.DriverPid());
    for (int i = 0; i < 500 && ReadHostFile(status).contains("TracerPid:\t0\n"); ++i)
        QThread::msleep(10);
    Ctx.Pending.IntervalMs = Ctx.Pending.IntervalBytes = qint64(1) << 40;
    for (const QString& source : sources)
        BackupFile(Ctx, source, State.CurDestDir);
    EXPECT_EQ(State.FileCount, 5);
    trace.terminate();
    FlushPendingClears(Ctx.Pending);
    LetGo();
    ASSERT_TRUE(trace.waitForFinished(10000));
    const qsizetype flushes = ReadHostFile(log).count("fsync(");
    EXPECT_GE(flushes, 5) << ReadHostFile(log).constData();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(ReadHostFile(mount + QString("/BACKUP/DATA/F%1.TXT").arg(i)) ==
                    Pattern(5000, char('a' + i)))
            << i;
}
