// Why a file was not saved: each failure of a real run keeps the reason of the step that
// failed, and one retry pass over the run's discard lists saves what can now be saved and
// keeps the others with the reason of their latest attempt.
#include "EngineSupport.h"
#include "engine/FileOps.h"
#include "engine/Walk.h"
#include "platform/DosFaults.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The fixture's helpers, for the cases' own preparations.
class FailReasonTest : public EngineTest {
public:
    using EngineTest::CHost;
    using EngineTest::FHost;
    using EngineTest::Source;
    using EngineTest::State;
};

namespace {

struct ReasonCase {
    const char* Name;
    // Prepares the tree (and whatever holds a file or changes it during the copy); what it
    // returns lives until the command has run.
    std::function<std::shared_ptr<void>(FailReasonTest&)> Prepare;
    QString Failed; // the entry of the discard lists
    TFailReason Reason;
};

} // namespace

TEST_F(FailReasonTest, EveryFailureOfARunKeepsItsReason) {
    // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
    const DosFaultScope kept(DosFaultNoMoveAside, true);
    const ReasonCase cases[] = {
        {"held open for writing",
         [](FailReasonTest& f) -> std::shared_ptr<void> {
             f.Source("DATA/X.TXT", "x");
             auto holder = std::make_shared<WriterHolding>(f.CHost("DATA/X.TXT"));
             EXPECT_TRUE(holder->Ready);
             return holder;
         },
         "C:\\DATA\\X.TXT",
         {TFailCause::System, EBUSY}},
        {"a link where the destination cannot hold links",
         [](FailReasonTest& f) -> std::shared_ptr<void> {
             QDir().mkpath(f.CHost("DATA"));
             EXPECT_EQ(::symlink("elsewhere", QFile::encodeName(f.CHost("DATA/X.TXT")).constData()), 0);
             return std::make_shared<DosFaultScope<bool>>(DosFaultNoLinks, true);
         },
         "C:\\DATA\\X.TXT",
         {TFailCause::NoLinks, EPERM}},
        {"destination disk full",
         [](FailReasonTest& f) -> std::shared_ptr<void> {
             f.Source("DATA/X.TXT", Pattern(20000));
             return std::make_shared<DosFaultScope<qint64>>(DosFaultDiskFullAfter, 9000);
         },
         "C:\\DATA\\X.TXT",
         {TFailCause::System, ENOSPC}},
        {"read-only file at the destination",
         [](FailReasonTest& f) -> std::shared_ptr<void> {
             f.Source("DATA/X.TXT", "x");
             WriteHostFile(f.FHost("BACKUP/DATA/X.TXT"), "older copy");
             SetHostMode(f.FHost("BACKUP/DATA/X.TXT"), 0444);
             return nullptr;
         },
         "C:\\DATA\\X.TXT",
         {TFailCause::System, EACCES}},
        {"folder at the destination",
         [](FailReasonTest& f) -> std::shared_ptr<void> {
             f.Source("DATA/X.TXT", "x");
             QDir().mkpath(f.FHost("BACKUP/DATA/X.TXT"));
             return nullptr;
         },
         "C:\\DATA\\X.TXT",
         {TFailCause::System, EISDIR}},
        {"file where the destination folder belongs",
         [](FailReasonTest& f) -> std::shared_ptr<void> {
             f.Source("DATA/X.TXT", "x");
             WriteHostFile(f.FHost("BACKUP/DATA"), "a file");
             return nullptr;
         },
         "C:\\DATA\\X.TXT",
         {TFailCause::DestFolder, ENOTDIR}},
        {"destination drive not ready",
         [](FailReasonTest& f) -> std::shared_ptr<void> {
             f.Source("DATA/X.TXT", "x");
             f.State.CurDestDir = "G:\\BACKUP\\";
             return nullptr;
         },
         "C:\\DATA\\X.TXT",
         {TFailCause::DestFolder, ENODEV}},
        {"changed during its copy",
         [](FailReasonTest& f) -> std::shared_ptr<void> {
             f.Source("DATA/X.TXT", Pattern(30000));
             const QString host = f.CHost("DATA/X.TXT");
             return std::make_shared<RewriteDuringCopy>(f.FHost("BACKUP/DATA"), [host] {
                 QFile file(host);
                 ASSERT_TRUE(file.open(QIODevice::Append));
                 file.write("more");
             });
         },
         "C:\\DATA\\X.TXT",
         {TFailCause::Changed}},
        {"sub-folder gone before it is listed",
         [](FailReasonTest& f) -> std::shared_ptr<void> {
             f.Source("DATA/A.TXT", Pattern(30000));
             f.Source("DATA/SUB/B.TXT", "b");
             const QString sub = f.CHost("DATA/SUB");
             // Removed while the folder above is being saved, after it was listed.
             return std::make_shared<RewriteDuringCopy>(f.FHost("BACKUP/DATA"),
                                                        [sub] { QDir(sub).removeRecursively(); });
         },
         "C:\\DATA\\SUB\\",
         {TFailCause::System, ENOENT}},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(C).removeRecursively();
        QDir(F).removeRecursively();
        QDir().mkpath(C);
        QDir().mkpath(F);
        State.CurDestDir = "F:\\BACKUP\\";
        StartRun(Ctx);
        {
            const std::shared_ptr<void> during = c.Prepare(*this);
            RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, false)));
        }
        ASSERT_EQ(In.Strings(), QStringList{c.Failed});
        ASSERT_EQ(Ctx.Discarded.size(), 1);
        EXPECT_EQ(Ctx.Discarded[0].Reason.Cause, c.Reason.Cause);
        EXPECT_EQ(Ctx.Discarded[0].Reason.Error, c.Reason.Error)
            << std::strerror(Ctx.Discarded[0].Reason.Error);
    }
}

TEST_F(FailReasonTest, RetryPassSavesWhatNowCopiesAndKeepsTheOthersWithTheirNewReason) {
    // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
    const DosFaultScope kept(DosFaultNoMoveAside, true);
    const QString held = Source("DATA/HELD.TXT", "held until the retry");
    const QString gone = Source("DATA/GONE.TXT", "removed before the retry");
    // Its copy's place is taken by a folder, run and retry alike.
    Source("DATA/PIPE", "blocked");
    QDir().mkpath(FHost("BACKUP/DATA/PIPE"));
    auto holdHeld = std::make_unique<WriterHolding>(CHost("DATA/HELD.TXT"));
    auto holdGone = std::make_unique<WriterHolding>(CHost("DATA/GONE.TXT"));
    ASSERT_TRUE(holdHeld->Ready && holdGone->Ready);
    StartRun(Ctx);
    RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", false, false)));
    QStringList failed = In.Strings();
    failed.sort();
    ASSERT_EQ(failed, (QStringList{gone, held, "C:\\DATA\\PIPE"}));
    const QStringList order = In.Strings();

    holdHeld.reset();
    holdGone.reset();
    ASSERT_TRUE(QFile::remove(CHost("DATA/GONE.TXT")));
    RetryDiscarded(Ctx);

    QStringList left = order;
    left.removeAll(held);
    EXPECT_EQ(In.Strings(), left); // in their former order
    ASSERT_EQ(Out.Count(), In.Count());
    ASSERT_EQ(Ctx.Discarded.size(), In.Count());
    ASSERT_EQ(Ctx.Discarded.size(), In.Count());
    for (qsizetype i = 0; i < In.Count(); ++i) {
        SCOPED_TRACE(In[i].toStdString());
        EXPECT_EQ(Out[i], DestinationPath(In[i], "F:\\BACKUP\\"));
        EXPECT_EQ(Ctx.Discarded[i].Reason.Error, In[i] == gone ? ENOENT : EISDIR);
        EXPECT_EQ(Ctx.Discarded[i].Origin.SourceDir, "C:\\DATA\\");
    }
    // Saved by the retry: counted in the run's totals, its archive attribute left set.
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/HELD.TXT")), "held until the retry");
    EXPECT_TRUE(ArchiveSet(held));
    EXPECT_EQ(State.RunFileCount, 1);
    EXPECT_EQ(State.RunTotalBytes, qint64(QByteArray("held until the retry").size()));
}

TEST_F(FailReasonTest, RetryPassWalksAFolderAgainAndListsWhatFailsInsideAtTheEnd) {
    // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
    const DosFaultScope kept(DosFaultNoMoveAside, true);
    Source("DATA/A.TXT", Pattern(30000));
    Source("DATA/SUB/B.TXT", "b");
    Source("DATA/PIPE", "blocked");
    QDir().mkpath(FHost("BACKUP/DATA/PIPE"));
    StartRun(Ctx);
    {
        // SUB is out of the way while the walk reaches it, back for the retry with a file whose
        // copy's place is taken.
        RewriteDuringCopy move(FHost("BACKUP/DATA"),
                               [this] { ASSERT_TRUE(QDir().rename(CHost("DATA/SUB"), CHost("SUB.AWAY"))); });
        RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, false)));
    }
    ASSERT_TRUE(In.Strings().contains("C:\\DATA\\SUB\\"));
    ASSERT_TRUE(QDir().rename(CHost("SUB.AWAY"), CHost("DATA/SUB")));
    Source("DATA/SUB/PIPE2", "blocked too");
    QDir().mkpath(FHost("BACKUP/DATA/SUB/PIPE2"));

    RetryDiscarded(Ctx);
    EXPECT_EQ(In.Strings(), (QStringList{"C:\\DATA\\PIPE", "C:\\DATA\\SUB\\PIPE2"}));
    EXPECT_EQ(Reasons(), (QList<TFailReason>{{TFailCause::System, EISDIR}, {TFailCause::System, EISDIR}}));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/SUB/B.TXT")), "b");
}

// A destination folder that cannot be made is reported with why (not as "not found"): a
// read-only file system, a folder nothing may be made in. Each where the host allows it.
TEST_F(FailReasonTest, ADestinationFolderThatCannotBeMadeSaysWhy) {
    Source("DATA/X.TXT", "x");
    const QString readOnly = F + "/readonly";
    QDir().mkpath(readOnly);
    const bool mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro", "none", readOnly}) == 0;
    const QString locked = F + "/locked";
    QDir().mkpath(locked);
    const bool immutable = SetImmutable(locked, true);
    const std::shared_ptr<void> undo(nullptr, [&](void*) {
        if (mounted)
            QProcess::execute("umount", {readOnly});
        if (immutable)
            SetImmutable(locked, false);
    });
    const struct {
        const char* Name;
        bool Possible;
        QString Dest;
        int Error;
    } cases[] = {
        {"read-only file system", mounted, "F:\\READONLY\\BACKUP\\", EROFS},
        {"folder nothing may be made in", immutable, "F:\\LOCKED\\BACKUP\\", EPERM},
    };
    int tried = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Possible)
            continue;
        ++tried;
        State.CurDestDir = c.Dest;
        StartRun(Ctx);
        RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, false)));
        ASSERT_EQ(In.Strings(), QStringList{"C:\\DATA\\X.TXT"});
        EXPECT_EQ(Reasons().value(0), (TFailReason{TFailCause::DestFolder, c.Error}))
            << std::strerror(Reasons().value(0).Error);
    }
    if (tried == 0)
        GTEST_SKIP() << "neither a read-only mount nor the immutable flag is possible here";
}
