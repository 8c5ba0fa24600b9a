// The run session: each way a run ends as its outcome (totals, entries not saved, stop,
// exit class), its retry policies, a run resumed from an earlier outcome, and the cancel.
#include "EngineSupport.h"
#include "RunSteps.h"
#include "TestProcedures.h"

#include "engine/FailText.h"
#include "engine/RunSession.h"
#include "platform/DosFaults.h"
#include "platform/ProgramEnd.h"

#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <cerrno>

namespace {

TProcedure ProcedureOf(const QString& dest, const QList<TCommand>& commands) {
    return DailyProcedure(commands, dest);
}

// The sources of the run's entries not saved.
QStringList SourcesOf(const TRunOutcome& outcome) {
    QStringList sources;
    for (const TDiscarded& entry : outcome.Discarded)
        sources << entry.Source;
    return sources;
}

} // namespace

using RunSessionTest = EngineTest;

TEST_F(RunSessionTest, EachWayARunEndsIsItsOutcome) {
    Drives.MapTo('H', C + "/../unplugged"); // a disk that is not there
    const TCommand data{"C:\\DATA", true, false};
    const TCommand held{"C:\\HELD", false, false};
    const TProcedure daily = ProcedureOf("F:\\BACKUP", {data});
    const TProcedure withHeld = ProcedureOf("F:\\BACKUP", {data, held});
    const TProcedure broken = ProcedureOf("F:\\BACKUP", {data, {"C:\\NOPE", true, false}, held});
    const TRetryPolicy none = TRetryPolicy::None, once = TRetryPolicy::Once;
    const struct Case {
        const char* Name;
        TProcedure Procedure;
        TRetryPolicy Retry;
        bool LoseTheDisk;
        TStopKind Stop;
        TRunExit Exit;
        QString Text;
        const char* NotSaved; // the sources, joined by commas
        qint64 Files;
    } cases[] = {
        {"all saved", daily, none, false, TStopKind::None, TRunExit::Saved, "", "", 2},
        {"a file that changes while copied, no retry", withHeld, none, false, TStopKind::None,
         TRunExit::NotSaved, "", "C:\\HELD\\H.TXT", 2},
        {"a file that changes while copied, then the one pass", withHeld, once, false, TStopKind::None,
         TRunExit::Saved, "", "", 3},
        {"a relative destination", ProcedureOf("BACKUP", {data}), once, false, TStopKind::InvalidDir,
         TRunExit::CannotRun, InvalidDirectoryText("BACKUP"), "", 0},
        {"a drive that is not ready", ProcedureOf("H:\\BACKUP", {data}), once, false, TStopKind::NotReady,
         TRunExit::NotReady, InvalidDirectoryText("H:\\BACKUP\\"), "", 0},
        {"a source directory that cannot be listed", broken, once, false, TStopKind::CannotGoOn,
         TRunExit::CannotRun, InvalidDirectoryText("C:\\NOPE\\"), "", 2},
        {"the destination's disk lost", daily, once, true, TStopKind::DestinationLost, TRunExit::NotReady,
         InvalidDirectoryText("F:\\BACKUP\\"), "C:\\DATA\\A.TXT,C:\\DATA\\SUB\\B.TXT", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearDrives();
        Source("DATA/A.TXT", "a");
        Source("DATA/SUB/B.TXT", "bb");
        Source("HELD/H.TXT", "held");
        // Its first copy fails as another program writes to it meanwhile.
        const RewriteDuringCopy busy(FHost("BACKUP/HELD"),
                                     [this] { WriteHostFile(CHost("HELD/H.TXT"), "held!"); });
        DosFaultFlushError(c.LoseTheDisk ? EIO : 0);
        TRunSession session({c.Procedure, {}, c.Retry});
        QSignalSpy checked(&session, &TRunSession::Checked);
        QSignalSpy retried(&session, &TRunSession::RetryBegins);
        const TRunOutcome& outcome = session.Run();
        DosFaultFlushError(0);
        EXPECT_EQ(outcome.Stop.Kind, c.Stop);
        EXPECT_EQ(outcome.Exit(), c.Exit);
        EXPECT_EQ(outcome.Stop.Text, c.Text);
        EXPECT_EQ(SourcesOf(outcome).join(','), c.NotSaved);
        EXPECT_EQ(outcome.FileCount, c.Files);
        const bool started = c.Stop != TStopKind::InvalidDir && c.Stop != TStopKind::NotReady;
        EXPECT_EQ(checked.count(), started ? 1 : 0);
        EXPECT_EQ(retried.count(), c.Retry == once && c.Stop == TStopKind::None && c.Files == 3 ? 1 : 0);
        if (c.Stop == TStopKind::NotReady) {
            EXPECT_EQ(outcome.Stop.Reason, (TFailReason{TFailCause::System, ENODEV}));
        }
        if (c.Stop == TStopKind::DestinationLost) {
            EXPECT_EQ(outcome.Stop.Dir, "F:\\BACKUP\\");
            EXPECT_EQ(outcome.Stop.Reason, (TFailReason{TFailCause::System, EIO}));
        }
    }
}

TEST_F(RunSessionTest, ADestinationOfAnotherOwnerStopsWithWhoseItIs) {
    Source("DATA/A.TXT", "a");
    WriteHostFile(FHost("BACKUP/PELKANO.OWN"),
                  "Pelkano backup destination\nuser=someone\nmachine=elsewhere\nfolder=/other/\n");
    TRunSession session({ProcedureOf("F:\\BACKUP", {{"C:\\DATA", true, false}}), {}, TRetryPolicy::Once});
    const TRunOutcome& outcome = session.Run();
    EXPECT_EQ(outcome.Stop.Kind, TStopKind::OtherOwner);
    EXPECT_EQ(outcome.Exit(), TRunExit::NotReady);
    EXPECT_TRUE(outcome.Stop.Owner.contains("someone")) << outcome.Stop.Owner.toStdString();
    EXPECT_EQ(outcome.Stop.Text, InvalidDirectoryText("F:\\BACKUP\\") + "\r\n" + outcome.Stop.Owner);
    EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP/DATA")));
}

// The review's way: the passes are asked for one by one, each entry told as it is tried,
// and the totals grow from those of the earlier run.
TEST_F(RunSessionTest, AResumedRunRetriesOnRequestAndCountsOnFromTheEarlierTotals) {
    Source("DATA/A.TXT", "aaa");
    TRunOutcome earlier;
    earlier.FileCount = 5;
    earlier.TotalBytes = 1000;
    const TCommand origin{"C:\\DATA\\", false, false};
    earlier.Discarded = {{"C:\\DATA\\GONE.TXT", "F:\\BK\\DATA\\GONE.TXT", origin, {}},
                         {"C:\\DATA\\A.TXT", "F:\\BK\\DATA\\A.TXT", origin, {}}};
    TRunSession session({TProcedure{}, {}, TRetryPolicy::OnRequest});
    session.Resume(earlier);
    EXPECT_EQ(session.Outcome().FileCount, 5);
    QStringList tried;
    QObject::connect(&session, &TRunSession::EntryTried, [&](int index, bool done, const TFailReason& why) {
        tried << QString("%1 %2 %3 %4")
                     .arg(index)
                     .arg(done ? "done" : FailReasonText(why, false))
                     .arg(session.Outcome().FileCount)
                     .arg(session.Outcome().TotalBytes);
    });
    const TRunOutcome& outcome = session.Retry();
    EXPECT_EQ(tried, (QStringList{"0 not found 5 1000", "1 done 6 1003"}));
    EXPECT_EQ(outcome.Stop.Kind, TStopKind::None);
    EXPECT_EQ(SourcesOf(outcome), QStringList{"C:\\DATA\\GONE.TXT"});
    EXPECT_EQ(ReadHostFile(FHost("BK/DATA/A.TXT")), "aaa");
    EXPECT_TRUE(ArchiveSet("C:\\DATA\\A.TXT")) << "a retry leaves the archive attribute set";
}

// Quitting during a run: the run stops at its next step, inside the copy of the first big
// file, and does nothing more; the program's end then removes that copy's temporary.
TEST_F(RunSessionTest, ACancelledRunStopsAtItsNextStepAndTheEndRemovesTheCopyInFlight) {
    const SharedFolder shared; // what the death test's child did is looked at here
    MapDrivesUnder(shared.Path);
    Source("DATA/A.BIN", Pattern(4 << 20));
    Source("DATA/B.BIN", Pattern(4 << 20, 'b'));
    EXPECT_EXIT(
        {
            SetRunCopyThreads(0); // the copy made on the run's own thread, step by step
            TRunSession session({ProcedureOf("F:\\BACKUP", {{"C:\\DATA", false, false}}), {}, {}});
            // The cancel comes while the run waits at its next step, as the quit question
            // holds it.
            std::atomic<bool> asked{false};
            std::atomic<bool> held{false};
            AtEveryRunStep inTheCopy([&] {
                const bool temp = !QDir(FHost("BACKUP/DATA"))
                                       .entryList({".pelkano-*"}, QDir::Files | QDir::Hidden)
                                       .isEmpty();
                if (!temp || asked.exchange(true))
                    return;
                HoldRunSteps(true);
                held = true;
            });
            // Cancelled on the owner's thread, as the quit button cancels it. A flag the
            // owner looks at rather than a call queued from the run's thread: that call's
            // slot object may be let go last by the run's thread, inside Qt, where the
            // thread sanitizer cannot see it.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (!held.exchange(false))
                    return;
                session.Cancel();
                HoldRunSteps(false);
            });
            poll.start(1);
            const TRunOutcome& outcome = session.Run();
            QThread::msleep(300); // the run would have copied on meanwhile
            std::fprintf(stderr, "stop %d, left %d\n", int(outcome.Stop.Kind),
                         int(HostTree(FHost("BACKUP/DATA")).size()));
            ProgramEnd();
        },
        ::testing::ExitedWithCode(0), "stop " + std::to_string(int(TStopKind::Cancelled)) + ", left 1\n");
    EXPECT_EQ(HostTree(FHost("BACKUP/DATA")), QStringList()) << "the copy in flight left its temporary";
    EXPECT_TRUE(ArchiveSet("C:\\DATA\\A.BIN"));
    EXPECT_TRUE(ArchiveSet("C:\\DATA\\B.BIN"));
}
