// The check of a backup and the restore as run objects: their work off the caller's
// thread while the caller handles its events, what they tell delivered there in order,
// their result, and their cancel.
#include "EngineSupport.h"
#include "RunSteps.h"
#include "TestProcedures.h"

#include "engine/RestoreRun.h"
#include "engine/VerifyRun.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// What the display and the object's own signals told, in one list, and on which thread.
class Record : public TRunDisplay {
public:
    QStringList Told;
    bool OffTheOwnersThread = false;
    void CommandStarted(const TCommand& command) override {
        Note();
        Told << "command " + command.SourceDir;
    }
    void ShowProgress(qint64, qint64) override { Note(); }
    void FlushProgress() override {
        Note();
        Told << "end";
    }
    void Note() { OffTheOwnersThread |= QThread::currentThread() != QCoreApplication::instance()->thread(); }
};

TProcedure DocsProcedure() {
    return DailyProcedure({TCommand{"C:\\DOCS", true, false}});
}

TRestoreOptions InPlace(bool replace = false) {
    TRestoreOptions options;
    options.DestDir = "F:\\BACKUP\\";
    options.Replace = replace;
    return options;
}

} // namespace

class VerifyRestoreRunTest : public EngineTest {
protected:
    // C:\DOCS saved to F:\BACKUP, then A.TXT changed and B.TXT removed at the source.
    void SetUp() override {
        EngineTest::SetUp();
        Source("DOCS/A.TXT", "first");
        Source("DOCS/B.TXT", "second");
        RunAll({Command("C:\\DOCS", true, false)});
        Source("DOCS/A.TXT", "FIRST");
        QFile::remove(CHost("DOCS/B.TXT"));
    }
};

// While the work waits at its first step, the caller's thread handles a timer; the work's
// reports and findings then reach that thread, in order, with the result.
TEST_F(VerifyRestoreRunTest, TheyWorkOffTheCallersThreadWhichHandlesItsEventsMeanwhile) {
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<TRunWork>(Record&)> Make; // started, its findings recorded
        QStringList Told;
    } cases[] = {
        {"verify",
         [](Record& record) {
             auto run = std::make_unique<TVerifyRun>(DocsProcedure(), TVerifyOptions{});
             QObject::connect(run.get(), &TVerifyRun::Found, [&record](const TVerifyFinding& found) {
                 record.Note();
                 record.Told << "found " + found.Source;
             });
             run->SetDisplay(&record);
             run->Start();
             return run;
         },
         {"command C:\\DOCS\\", "found C:\\DOCS\\A.TXT", "end"}},
        {"restore",
         [](Record& record) {
             auto run = std::make_unique<TRestoreRun>(DocsProcedure(), InPlace());
             QObject::connect(run.get(), &TRestoreRun::CommandStarted,
                              [&record](const QString& copies, const QString&) {
                                  record.Note();
                                  record.Told << "copies " + copies;
                              });
             QObject::connect(run.get(), &TRestoreRun::NotRestored,
                              [&record](const TRestoreFailure& failure) {
                                  record.Note();
                                  record.Told << "not restored " + failure.Target;
                              });
             run->SetDisplay(&record);
             run->Start();
             return run;
         },
         {"copies F:\\BACKUP\\DOCS\\", "not restored C:\\DOCS\\A.TXT", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::atomic<bool> timerFired{false};
        std::atomic<bool> firedWhileWaiting{false};
        std::atomic<bool> onCallersThread{false};
        QThread* const caller = QThread::currentThread();
        bool first = true;
        AtEveryRunStep wait([&] {
            if (!std::exchange(first, false))
                return;
            onCallersThread = QThread::currentThread() == caller;
            // A work on the caller's thread would wait here in vain.
            const QDeadlineTimer deadline(2000);
            while (!timerFired && !deadline.hasExpired())
                QThread::msleep(1);
            firedWhileWaiting = timerFired.load();
        });
        QTimer::singleShot(0, [&] { timerFired = true; });
        Record record;
        const std::unique_ptr<TRunWork> run = c.Make(record);
        QSignalSpy ended(run.get(), &TRunWork::Ended);
        EXPECT_TRUE(run->IsBusy());
        run->WaitForEnd();
        EXPECT_EQ(ended.count(), 1);
        EXPECT_FALSE(onCallersThread.load());
        EXPECT_TRUE(firedWhileWaiting.load()) << "the caller's events waited for the work";
        EXPECT_FALSE(record.OffTheOwnersThread);
        EXPECT_EQ(record.Told, c.Told);
        EXPECT_FALSE(run->IsCancelled());
    }
}

TEST_F(VerifyRestoreRunTest, TheirResultsAreThoseOfTheWork) {
    TVerifyRun verify(DocsProcedure(), TVerifyOptions{});
    verify.Start();
    verify.WaitForEnd();
    EXPECT_EQ(verify.Result().Files, 1);
    EXPECT_EQ(verify.Result().Findings, 1);
    EXPECT_TRUE(verify.Result().Unlisted.isEmpty());

    TRestoreRun restore(DocsProcedure(), InPlace(true));
    restore.Start();
    restore.WaitForEnd();
    EXPECT_EQ(restore.Result().Files, 2);
    EXPECT_EQ(restore.Result().Bytes, 11);
    EXPECT_EQ(restore.Result().Failures, 0);
    EXPECT_TRUE(restore.Result().Flushed);
    EXPECT_EQ(ReadHostFile(CHost("DOCS/A.TXT")), "first");
    EXPECT_EQ(ReadHostFile(CHost("DOCS/B.TXT")), "second");
}

// A restore cancelled while it copies abandons the copy: its temporary is removed and the
// file it would have replaced stays as it was.
TEST_F(VerifyRestoreRunTest, ARestoreCancelledMidCopyLeavesTheTargetAsItWas) {
    Source("DOCS/BIG.BIN", Pattern(8 * CopyPieceSize));
    RunAll({Command("C:\\DOCS", true, false)});
    Source("DOCS/BIG.BIN", "old");
    TRestoreOptions options = InPlace(true);
    options.Paths = {"C:\\DOCS\\BIG.BIN"};
    TRestoreRun run(DocsProcedure(), options);
    bool cancelled = false;
    AtEveryRunStep watch([&] {
        if (!cancelled && !QDir(CHost("DOCS")).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty()) {
            cancelled = true;
            run.Cancel();
        }
    });
    run.Start();
    run.WaitForEnd();
    ASSERT_TRUE(cancelled) << "no copy was seen under way";
    EXPECT_TRUE(run.IsCancelled());
    EXPECT_FALSE(run.Result().Flushed);
    EXPECT_EQ(ReadHostFile(CHost("DOCS/BIG.BIN")), "old");
    EXPECT_EQ(HostTree(CHost("DOCS")), (QStringList{"A.TXT", "BIG.BIN"})) << "a temporary was left";
}

// A check cancelled stops at its next step: the folders after it are not compared.
TEST_F(VerifyRestoreRunTest, ACheckCancelledStopsAtItsNextStep) {
    for (int i = 0; i < 50; ++i)
        Source(QString("DOCS/S%1/F.TXT").arg(i), "x");
    TVerifyRun run(DocsProcedure(), TVerifyOptions{});
    int found = 0;
    QObject::connect(&run, &TVerifyRun::Found, [&found] { ++found; });
    std::atomic<int> steps{0};
    AtEveryRunStep watch([&] {
        if (steps.fetch_add(1) == 3)
            run.Cancel();
    });
    run.Start();
    run.WaitForEnd();
    EXPECT_TRUE(run.IsCancelled());
    EXPECT_LT(steps.load(), 10) << "the check went on after its cancel";
    EXPECT_LT(found, 50);

    // Started again, it checks everything.
    run.Start();
    run.WaitForEnd();
    EXPECT_FALSE(run.IsCancelled());
    EXPECT_EQ(run.Result().Findings, 51); // the 50 folders never saved, and A.TXT
}
