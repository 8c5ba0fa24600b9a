// Logging out, kill and Ctrl+C in the middle of a copy: a real child process saving a
// small file, then a large one, is frozen once the large copy's temporary file has grown,
// sent the signal and let go on. It ends as the program's end does, its temporary file
// removed, the older backup copy left whole, and every source whose copy had not been
// flushed when the signal came still marked as modified.
#include "EngineSupport.h"
#include "engine/Backup.h"
#include "platform/DosFaults.h"
#include "platform/ProgramSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <limits>
#include <string>

#include <sys/types.h>

namespace {

// Set in the child: the index of its case in the table.
constexpr const char* ChildVar = "PELKANO_TEST_SIGNAL_CHILD";
// Sparse: it costs nothing to make, and its copy outlasts the few megabytes the test waits
// for by far.
constexpr qint64 BigSize = qint64(512) << 20;
constexpr qint64 GrownSize = qint64(4) << 20;

// Where the small file's copy stands when the signal comes.
enum class SmallCopy {
    Unflushed, // no flush started yet
    InFlight,  // its flush started in the background, not yet returned
    Flushed,   // flushed and its archive attribute cleared
};

struct SignalCase {
    const char* Name;
    int Number;
    bool OlderCopy; // an older backup copy of the large file stands at its target path
    SmallCopy Small;
    SignalExitCode ExitCode;
    int ExpectedCode;
};
constexpr SignalCase Cases[] = {
    {"SIGTERM", SIGTERM, true, SmallCopy::Unflushed, SignalExitCode::Zero, 0},
    {"SIGTERM", SIGTERM, false, SmallCopy::InFlight, SignalExitCode::Zero, 0},
    {"SIGINT", SIGINT, false, SmallCopy::Unflushed, SignalExitCode::Zero, 0},
    {"SIGINT", SIGINT, true, SmallCopy::Flushed, SignalExitCode::Zero, 0},
    {"SIGHUP", SIGHUP, true, SmallCopy::InFlight, SignalExitCode::Zero, 0},
    {"SIGHUP", SIGHUP, false, SmallCopy::Flushed, SignalExitCode::Zero, 0},
    // A run without windows, for scripts and timers, reports the signal in its exit code.
    {"SIGTERM", SIGTERM, false, SmallCopy::Unflushed, SignalExitCode::FromSignal, 143},
    {"SIGINT", SIGINT, true, SmallCopy::InFlight, SignalExitCode::FromSignal, 130},
    {"SIGHUP", SIGHUP, false, SmallCopy::Flushed, SignalExitCode::FromSignal, 129},
};

const char* SmallName(SmallCopy small) {
    switch (small) {
    case SmallCopy::Unflushed:
        return "small copy unflushed";
    case SmallCopy::InFlight:
        return "small copy's flush running";
    case SmallCopy::Flushed:
        return "small copy flushed";
    }
    return "";
}

// The copy's temporary files anywhere below a host folder.
QStringList Temporaries(const QString& folder) {
    return HostTree(folder).filter(QRegularExpression("(^|/)\\.pelkano-[^/]*\\.tmp$"));
}

// Waits until the child's temporary file in folder holds at least `size` bytes; false
// when the child ended first or it never grew.
bool WaitForGrownTemporary(QProcess& child, const QString& folder, qint64 size) {
    const QString name = QString(".pelkano-%1-").arg(child.processId());
    QElapsedTimer clock;
    clock.start();
    while (child.state() == QProcess::Running && clock.elapsed() < 60000) {
        for (const QFileInfo& temp :
             QDir(folder).entryInfoList({".pelkano-*.tmp"}, QDir::Files | QDir::Hidden))
            if (temp.fileName().startsWith(name) && temp.size() >= size)
                return true;
        QThread::msleep(2);
    }
    return false;
}

// The state letter of a process (R, S, T, ...), or 0 when it cannot be read.
char ProcessState(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line[end + 2] : 0;
}

// Freezes the child, so that its copy cannot run to its end while the test looks at it.
bool Freeze(qint64 pid) {
    if (::kill(pid_t(pid), SIGSTOP) != 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    while (ProcessState(pid) != 'T' && clock.elapsed() < 10000)
        QThread::msleep(1);
    return ProcessState(pid) == 'T';
}

} // namespace

class CopySignalTest : public EngineTest {
protected:
    SharedFolder Shared;

    void SetUp() override {
        EngineTest::SetUp();
        MapDrivesUnder(Shared.Path);
    }

    // The child's part: the small file saved, then the large one, until the signal ends it.
    void SaveUntilEnded(const SignalCase& c) {
        ProgramSignalsInstall(c.ExitCode);
        constexpr qint64 never = std::numeric_limits<qint64>::max();
        Ctx.Pending.IntervalBytes = never;
        Ctx.Pending.IntervalMs = c.Small == SmallCopy::Unflushed ? never : 0;
        // Flushed: the flush is waited for right after the small copy; in flight: it is
        // held, and still runs on its thread while the large file is copied.
        Ctx.Pending.Background = c.Small != SmallCopy::Flushed;
        DosFaultHoldFlushes(c.Small == SmallCopy::InFlight);
        BackupFile(Ctx, "C:\\DATA\\SMALL.TXT", State.CurDestDir);
        BackupFile(Ctx, "C:\\DATA\\BIG.BIN", State.CurDestDir);
        ADD_FAILURE() << "the copy of the large file ran to its end";
    }
};

TEST_F(CopySignalTest, EachSignalAbandonsTheCopyAndEndsTheProgram) {
    if (qEnvironmentVariableIsSet(ChildVar)) {
        SaveUntilEnded(Cases[qEnvironmentVariableIntValue(ChildVar)]);
        return;
    }
    const QString smallSource = "C:\\DATA\\SMALL.TXT";
    {
        ASSERT_TRUE(QDir().mkpath(CHost("DATA")));
        // Written, not a hole: a copy skips the holes of a sparse file at once.
        QFile big(CHost("DATA/BIG.BIN"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'b');
        for (qint64 written = 0; written < BigSize; written += block.size())
            ASSERT_EQ(big.write(block), block.size());
    }
    AgeHostFile(CHost("DATA/BIG.BIN"));
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());

    for (size_t i = 0; i < std::size(Cases); ++i) {
        const SignalCase& c = Cases[i];
        SCOPED_TRACE(std::string(c.Name) +
                     (c.OlderCopy ? ", older copy at the target, " : ", no older copy, ") +
                     SmallName(c.Small) + ", exit code " + std::to_string(c.ExpectedCode));
        QDir(FHost("BACKUP")).removeRecursively();
        // Written again: marked as modified whatever the case before did.
        Source("DATA/SMALL.TXT", Pattern(3000));
        ASSERT_TRUE(ArchiveSet(smallSource));
        if (c.OlderCopy)
            WriteHostFile(FHost("BACKUP/DATA/BIG.BIN"), "the older whole copy");

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ChildVar, QString::number(i));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Started as from a desktop or a terminal: a test run in the background ignores
        // SIGINT, which the program would keep ignored.
        child.setChildProcessModifier([] {
            for (const int number : {SIGTERM, SIGINT, SIGHUP})
                std::signal(number, SIG_DFL);
        });
        child.start(QCoreApplication::applicationFilePath(), {filter});
        ASSERT_TRUE(child.waitForStarted(10000));
        const bool grown = WaitForGrownTemporary(child, FHost("BACKUP/DATA"), GrownSize);
        const bool frozen = grown && Freeze(child.processId());
        // Frozen with its temporary file still there: the signal comes in the middle of the copy.
        const QStringList during = Temporaries(F);
        if (frozen)
            ::kill(pid_t(child.processId()), c.Number);
        else
            child.kill();
        ::kill(pid_t(child.processId()), SIGCONT);
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        ASSERT_TRUE(grown) << "the copy's temporary file never grew\n" << output.constData();
        ASSERT_TRUE(frozen) << output.constData();
        ASSERT_EQ(during.size(), 1) << during.join(' ').toStdString();

        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
        EXPECT_EQ(child.exitCode(), c.ExpectedCode) << output.constData();
        EXPECT_TRUE(Temporaries(F).isEmpty()) << HostTree(F).join(' ').toStdString();
        if (c.OlderCopy)
            EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/BIG.BIN")), "the older whole copy");
        else
            EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP/DATA/BIG.BIN")));
        // The small file's copy was complete before the signal; only a flush that returned
        // before it clears its source's archive attribute. The large file stays modified.
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/SMALL.TXT")), Pattern(3000));
        EXPECT_EQ(ArchiveSet(smallSource), c.Small != SmallCopy::Flushed);
        EXPECT_TRUE(ArchiveSet("C:\\DATA\\BIG.BIN"));
    }
}
