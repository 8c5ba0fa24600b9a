// The walk's copies made on copy threads: the outcomes come back in the walk's order and
// match copies made one at a time, the window's events are handled while a copy is under
// way, and a pool ended early leaves nothing half made.
#include "engine/CopyPool.h"
#include "EngineSupport.h"
#include "base/RunStep.h"
#include "engine/Walk.h"
#include "platform/DosFaults.h"
#include "platform/ProgramEnd.h"

#include <cstdio>
#include <thread>

using ::testing::ExitedWithCode;

using CopyPoolTest = EngineTest;

namespace {

// What a run left: its counts, the discard lists and every file of both drives with its
// contents (and, for the sources, whether the archive attribute is still set).
struct RunOutcome {
    qint64 Files = 0;
    qint64 Bytes = 0;
    QStringList Failed, FailedCopies, Tree;
    bool operator==(const RunOutcome&) const = default;
};

} // namespace

// Several folders of files where every fourth one fails (its old copy is read-only), so
// that outcomes of copies under way on other threads come in between.
TEST_F(CopyPoolTest, CopiesSideBySideEndAsCopiesOneAtATimeInTheWalksOrder) {
    const auto run = [this](int threads) {
        QDir(C).removeRecursively();
        QDir(F).removeRecursively();
        QDir().mkpath(C);
        QDir().mkpath(F);
        for (int folder = 0; folder < 6; ++folder) {
            for (int file = 0; file < 40; ++file) {
                const QString name = QString("DATA/D%1/F%2.BIN").arg(folder).arg(file, 2, 10, QChar('0'));
                // A large file now and then keeps its thread busy while the others go on.
                Source(name, Pattern(file % 9 == 0 ? 3 << 20 : 100 + file, char('a' + folder)));
                if ((folder + file) % 4 == 0) {
                    WriteHostFile(FHost("BACKUP/" + name), "older copy");
                    SetHostMode(FHost("BACKUP/" + name), 0444);
                }
            }
        }
        StartRun(Ctx);
        {
            const DosFaultScope threadCount(SetRunCopyThreads, threads);
            RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, false)));
        }
        RunOutcome outcome{State.FileCount, State.TotalBytes, In.Strings(), Out.Strings(), {}};
        for (const QString& drive : {C, F}) {
            for (const QString& file : HostTree(drive)) {
                const QString host = drive + "/" + file;
                if (!QFileInfo(host).isFile())
                    continue;
                const QString dos = drive == C ? "C:\\" + QString(file).replace('/', '\\') : QString();
                outcome.Tree << file + " " + QString::number(qHash(ReadHostFile(host))) +
                                    (dos.isEmpty()     ? ""
                                     : ArchiveSet(dos) ? " A"
                                                       : " -");
            }
        }
        return outcome;
    };
    const RunOutcome oneAtATime = run(0);
    ASSERT_EQ(oneAtATime.Failed.size(), 60);
    EXPECT_EQ(oneAtATime.Files, 180);
    const RunOutcome sideBySide = run(CopyThreads);
    EXPECT_EQ(sideBySide.Failed, oneAtATime.Failed);
    EXPECT_EQ(sideBySide.FailedCopies, oneAtATime.FailedCopies);
    EXPECT_EQ(sideBySide.Files, oneAtATime.Files);
    EXPECT_EQ(sideBySide.Bytes, oneAtATime.Bytes);
    EXPECT_EQ(sideBySide.Tree, oneAtATime.Tree);

    // The pools take the copies, flushes and listing helpers handed to them, but no thread
    // ever begins them (threads that could not be started, and nobody told): once they are
    // found stalled, the walk's own thread makes them, with the same outcome.
    {
        const DosFaultScope threadsLost(DosFaultThreadsLost, true);
        const RunOutcome lostThreads = run(CopyThreads);
        EXPECT_EQ(lostThreads, oneAtATime);
    }

    // No copy thread, no flush thread and no listing helper can be started: the walk's own
    // thread makes every copy and flush, with the same outcome.
    const DosFaultScope noThreads(DosFaultNoThreads, true);
    const RunOutcome withoutThreads = run(CopyThreads);
    EXPECT_EQ(withoutThreads, oneAtATime);
}

// The walk's thread waits for a long copy made on a copy thread: it takes its steps
// meanwhile (a signal ends the run there), as the copy itself does when made on that thread.
TEST_F(CopyPoolTest, TheRunTakesItsStepsWhileACopyThreadCopies) {
    Source("DATA/LARGE.BIN", Pattern(64 << 20));
    ForceDirs("F:\\BACKUP\\DATA\\");
    int duringCopy = 0;
    {
        AtEveryRunStep watch([&] {
            if (!QDir(FHost("BACKUP/DATA")).entryList({".pelkano-*"}, QDir::Files | QDir::Hidden).isEmpty())
                ++duringCopy;
        });
        RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", false, false)));
    }
    EXPECT_EQ(State.FileCount, 1);
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/LARGE.BIN")).size(), 64 << 20);
    EXPECT_GE(duringCopy, 2);
}

// A copy thread takes no steps of the run: only the run's own thread does.
TEST_F(CopyPoolTest, RunStepsOnACopyThreadDoNothing) {
    int handled = 0;
    AtEveryRunStep count([&] { ++handled; });
    RunStep();
    const int onThisThread = handled;
    ASSERT_GT(onThisThread, 0);
    std::thread([] {
        MarkNoEventsThread();
        for (int i = 0; i < 100; ++i)
            RunStep();
    }).join();
    EXPECT_EQ(handled, onThisThread);
}

// A pool ended with copies under way and waiting: the ones under way end whole, the
// others are never started, and no temporary file is left.
TEST_F(CopyPoolTest, APoolEndedEarlyLeavesWholeCopiesOrNone) {
    QDir().mkpath(CHost("DATA"));
    QDir().mkpath(FHost("BACKUP/DATA"));
    TCopyTree source, dest;
    ASSERT_TRUE(source.Open("C:\\DATA\\"));
    ASSERT_TRUE(dest.Open("F:\\BACKUP\\DATA\\"));
    const auto copies = std::make_shared<TRunCopies>();
    constexpr int count = 60;
    for (int i = 0; i < count; ++i)
        Source(QString("DATA/F%1.BIN").arg(i), Pattern(1 << 20, char('a' + i % 20)));
    {
        TCopyPool pool(CopyThreads);
        for (int i = 0; i < count; ++i) {
            const QString name = QString("F%1.BIN").arg(i);
            auto job = std::make_unique<TCopyJob>();
            job->From = source.Reach("C:\\DATA\\");
            job->To = dest.Reach("F:\\BACKUP\\DATA\\");
            job->SourceName = job->TargetName = name;
            job->Copies = copies;
            pool.Submit(std::move(job));
        }
        // The trees may close before the pool: the copies hold their folders.
        source.Close();
        dest.Close();
    }
    const QStringList made = HostTree(FHost("BACKUP/DATA"));
    EXPECT_LT(made.size(), count) << "copies waiting were started all the same";
    for (const QString& name : made) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(name.startsWith('.')) << "a temporary file was left";
        const int i = name.mid(1, name.indexOf('.') - 1).toInt();
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/" + name)), Pattern(1 << 20, char('a' + i % 20)));
    }
}

// The program ended while copies are under way on several threads: each one's temporary
// file is removed, and the older copies stand as they were.
TEST_F(CopyPoolTest, ProgramEndedDuringCopiesSideBySideLeavesNoTemporaryFile) {
    SharedFolder shared;
    MapDrivesUnder(shared.Path);
    const QStringList folders{"A", "B", "C", "D"};
    EXPECT_EXIT(
        {
            for (const QString& folder : folders) {
                Source("DATA/" + folder + "/BIG.BIN", Pattern(64 << 20, folder[0].toLatin1()));
                WriteHostFile(FHost("BACKUP/DATA/" + folder + "/BIG.BIN"), "older copy");
            }
            AtEveryRunStep end([&] {
                QDirIterator it(FHost("BACKUP"), {".pelkano-*"}, QDir::Files | QDir::Hidden,
                                QDirIterator::Subdirectories);
                int temporaries = 0;
                for (; it.hasNext(); it.next())
                    ++temporaries;
                if (temporaries >= 2)
                    ProgramEnd();
            });
            RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, false)));
            fprintf(stderr, "the copies were not interrupted\n");
        },
        ExitedWithCode(0), "");
    for (const QString& folder : folders)
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/" + folder + "/BIG.BIN")), "older copy")
            << folder.toStdString();
    EXPECT_EQ(HostTree(FHost("BACKUP/DATA")),
              (QStringList{"A", "A/BIG.BIN", "B", "B/BIG.BIN", "C", "C/BIG.BIN", "D", "D/BIG.BIN"}));
}
