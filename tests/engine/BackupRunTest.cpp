// The run object: its reports on the owner's thread, in order; its result; a run that
// cannot go on; its retry pass.
#include "EngineSupport.h"
#include "RunSteps.h"
#include "TestProcedures.h"

#include "engine/BackupRun.h"
#include "engine/FailText.h"

#include <QSignalSpy>
#include <QThread>

namespace {

// What the display was told, and on which thread.
class RecordingDisplay : public TRunDisplay {
public:
    QStringList Calls;
    bool OffTheOwnersThread = false;
    qint64 LastCount = -1;
    int ProgressCalls = 0;
    bool CountsWentBack = false;
    // A display slower than the run: each count takes this long to show.
    int ProgressMs = 0;
    void CommandStarted(const TCommand& command) override {
        Note();
        Calls << "command " + command.SourceDir;
        LastCount = 0; // a command's counts begin again
    }
    void FolderStarted(const QString&) override { Note(); }
    void ShowProgress(qint64 count, qint64) override {
        Note();
        CountsWentBack |= count < LastCount;
        LastCount = count;
        ++ProgressCalls;
        if (ProgressMs > 0)
            QThread::msleep(ProgressMs);
    }
    void FlushProgress() override {
        Note();
        Calls << QString("end %1").arg(LastCount);
    }

private:
    // Once set, the flag stays set, so a single report from a thread other than the application
    // object's is enough to fail the test.
    void Note() { OffTheOwnersThread |= QThread::currentThread() != QCoreApplication::instance()->thread(); }
};

} // namespace

using BackupRunTest = EngineTest;

// A display slower than the run is told the counts merged into their latest value, never
// an older one after a newer, and still each command's last counts before its end.
TEST_F(BackupRunTest, ReportsReachTheOwnersThreadInOrderWithEachCommandsLastCounts) {
    for (const int progressMs : {0, 5}) {
        SCOPED_TRACE(progressMs == 0 ? "a display that keeps up" : "a display slower than the run");
        ClearDrives();
        for (int i = 0; i < 300; ++i)
            Source(QString("DATA/SUB/F%1.TXT").arg(i), Pattern(10));
        Source("MAIL/M.TXT", Pattern(100));
        TBackupRun run(DailyProcedure({{"C:\\DATA", true, false}, {"C:\\MAIL", false, false}}), State);
        RecordingDisplay display;
        display.ProgressMs = progressMs;
        run.SetDisplay(&display);
        QSignalSpy ended(&run, &TBackupRun::Ended);
        run.Start();
        EXPECT_TRUE(run.IsBusy());
        run.WaitForEnd();
        EXPECT_FALSE(run.IsBusy());
        EXPECT_EQ(ended.count(), 1);
        EXPECT_FALSE(display.OffTheOwnersThread);
        EXPECT_FALSE(display.CountsWentBack);
        EXPECT_EQ(display.Calls,
                  (QStringList{"command C:\\DATA\\", "end 300", "command C:\\MAIL\\", "end 1"}));
        if (progressMs > 0) {
            EXPECT_LT(display.ProgressCalls, 150) << "the counts were not merged";
        }
        const TRunResult& result = run.Result();
        EXPECT_FALSE(result.Fatal);
        EXPECT_EQ(result.FileCount, 301);
        EXPECT_EQ(result.TotalBytes, 3100);
        EXPECT_TRUE(result.Discarded.isEmpty());
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/MAIL/M.TXT")), Pattern(100));
        EXPECT_FALSE(ArchiveSet("C:\\MAIL\\M.TXT")) << "archive attributes are cleared by the run's thread";
    }
}

TEST_F(BackupRunTest, ARunThatCannotGoOnStopsWithItsMessageAndRunsNothingMore) {
    Source("DATA/A.TXT", "a");
    Source("LAST/L.TXT", "l");
    TBackupRun run(
        DailyProcedure({{"C:\\DATA", true, false}, {"C:\\NOPE", true, false}, {"C:\\LAST", true, false}}),
        State);
    RecordingDisplay display;
    run.SetDisplay(&display);
    run.Start();
    run.WaitForEnd();
    ASSERT_TRUE(run.Result().Fatal);
    EXPECT_EQ(*run.Result().Fatal, InvalidDirectoryText("C:\\NOPE\\"));
    EXPECT_EQ(display.Calls, (QStringList{"command C:\\DATA\\", "end 1", "command C:\\NOPE\\"}));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "a");
    EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP/LAST")));
}

TEST_F(BackupRunTest, TheRetryPassTellsEachEntryAndKeepsTheOnesThatFailAgain) {
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"})
        Source(QString("DATA/") + name, Pattern(100));
    TBackupRun run(DailyProcedure({{"C:\\DATA", false, false}}), State);
    {
        const DosFaultScope full(DosFaultDiskFullAfter, 0);
        run.Start();
        run.WaitForEnd();
    }
    ASSERT_EQ(run.Result().Discarded.size(), 3);
    EXPECT_EQ(run.Result().FileCount, 0);
    // B still cannot be read when it is tried again: a folder stands in its place.
    QFile::remove(CHost("DATA/B.TXT"));
    QDir().mkpath(CHost("DATA/B.TXT"));

    // Each report names an entry by its place among those left: followed here as the
    // review follows it.
    QStringList left;
    for (const TDiscarded& entry : run.Result().Discarded)
        left << entry.Source;
    QMap<QString, bool> tried;
    QMap<QString, TFailReason> why;
    QObject::connect(&run, &TBackupRun::EntryTried, &run,
                     [&](int index, bool done, const TFailReason& reason) {
                         ASSERT_LT(index, left.size());
                         tried[left[index]] = done;
                         if (!done)
                             why[left[index]] = reason;
                         if (done)
                             left.removeAt(index);
                     });
    run.StartRetry();
    run.WaitForEnd();
    EXPECT_EQ(tried, (QMap<QString, bool>{
                         {"C:\\DATA\\A.TXT", true}, {"C:\\DATA\\B.TXT", false}, {"C:\\DATA\\C.TXT", true}}));
    EXPECT_EQ(left, QStringList{"C:\\DATA\\B.TXT"});
    ASSERT_TRUE(why.contains("C:\\DATA\\B.TXT"));
    EXPECT_EQ(why["C:\\DATA\\B.TXT"], run.Result().Discarded[0].Reason) << "told as the entry keeps it";
    ASSERT_EQ(run.Result().Discarded.size(), 1);
    EXPECT_EQ(run.Result().Discarded[0].Source, "C:\\DATA\\B.TXT");
    EXPECT_EQ(run.Result().FileCount, 2);
    EXPECT_TRUE(ArchiveSet("C:\\DATA\\A.TXT")) << "a retry leaves the archive attribute set";
}

// While the quit question is open, the run waits at its next step; let go, it goes on.
TEST_F(BackupRunTest, AHeldRunWaitsAtItsNextStep) {
    for (int i = 0; i < 20; ++i)
        Source(QString("DATA/F%1.TXT").arg(i), "x");
    TBackupRun run(DailyProcedure({{"C:\\DATA", false, false}}), State);
    std::atomic<int> steps{0};
    AtEveryRunStep count([&] {
        if (steps.fetch_add(1) == 0)
            HoldRunSteps(true);
    });
    run.Start();
    QThread::msleep(200);
    EXPECT_TRUE(run.IsBusy());
    EXPECT_EQ(steps.load(), 1) << "the run went on while held";
    HoldRunSteps(false);
    run.WaitForEnd();
    EXPECT_EQ(run.Result().FileCount, 20);
    EXPECT_GT(steps.load(), 20);
}
