// The previous-instance lock on the program folder, against real second processes: this
// test binary run again on the holder routine below, which asks for the folder and keeps
// what it took until its input closes.

#include "platform/Instance.h"
#include "AsNobody.h"
#include "Printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const FolderVariable = "PELKANO_TEST_INSTANCE_FOLDER";
const QString HolderTest = "DISABLED_InstanceHolder.HoldUntilInputCloses";

// Run only as the second process: reports whether it found another instance, then holds
// whatever it took until its input closes, and ends without unlocking, as a crashed
// program would.
TEST(DISABLED_InstanceHolder, HoldUntilInputCloses) {
    const QString folder = qEnvironmentVariable(FolderVariable);
    ASSERT_FALSE(folder.isEmpty());
    std::cout << (PreviousInstanceRunning(folder) ? "HOLDER: busy" : "HOLDER: runs") << std::endl;
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    ::_exit(0);
}

class Holder {
public:
    // A holder of folder, run as this user or as nobody, with its own runtime folder
    // when one is given.
    explicit Holder(const QString& folder, bool asNobody = false, const QString& runtimeDir = QString()) {
        QProcessEnvironment env;
        env.insert(FolderVariable, folder);
        if (asNobody) {
            StartAsNobody(Process, HolderTest, env);
            return;
        }
        QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
        all.insert(FolderVariable, folder);
        if (!runtimeDir.isEmpty())
            all.insert("XDG_RUNTIME_DIR", runtimeDir);
        Process.setProcessEnvironment(all);
        Process.start(QCoreApplication::applicationFilePath(),
                      {"--gtest_also_run_disabled_tests", "--gtest_filter=" + HolderTest});
    }
    ~Holder() { Kill(); }
    // "runs" or "busy", once the holder has asked.
    QString Report() {
        while (Process.waitForReadyRead(10000) || Process.canReadLine()) {
            while (Process.canReadLine()) {
                const QString line = QString::fromUtf8(Process.readLine()).trimmed();
                if (line.startsWith("HOLDER: "))
                    return line.mid(8);
            }
        }
        return "no report: " + QString::fromLocal8Bit(Process.readAllStandardError());
    }
    // Ends the holder the hard way, as a crash would.
    void Kill() {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(5000);
        }
    }

private:
    QProcess Process;
};

class InstanceLock : public ::testing::Test {
protected:
    void SetUp() override {
        Saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
    }
    void TearDown() override {
        if (Saved.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", Saved);
        // The lock is the folder itself: no file anywhere, the runtime folder included.
        EXPECT_EQ(EntriesOf(Runtime.path()), QStringList());
        EXPECT_EQ(EntriesOf(Program.path()), QStringList());
    }
    static QStringList EntriesOf(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QTemporaryDir Runtime;
    QTemporaryDir Program; // the program folder of the test
    QTemporaryDir Others;  // links and other folders
    QByteArray Saved;
};

} // namespace

TEST_F(InstanceLock, EveryPathOfALiveHoldersFolderIsAnotherInstance) {
    const QString link = Others.path() + "/link";
    ASSERT_TRUE(QFile::link(Program.path(), link));
    Holder holder(Program.path());
    ASSERT_EQ(holder.Report(), "runs");
    for (const QString& path : {Program.path(), Program.path() + "/", link, link + "/."}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(PreviousInstanceRunning(path));
    }
    // The same folder with another runtime folder: still the same instance.
    QTemporaryDir otherRuntime;
    Holder second(Program.path(), false, otherRuntime.path());
    EXPECT_EQ(second.Report(), "busy");
    ASSERT_TRUE(QFile::remove(link));
}

TEST_F(InstanceLock, AnotherFolderIsNoOtherInstance) {
    Holder holder(Program.path());
    ASSERT_EQ(holder.Report(), "runs");
    EXPECT_FALSE(PreviousInstanceRunning(Others.path()));
}

TEST_F(InstanceLock, TheKernelReleasesTheLockOfAKilledHolder) {
    {
        Holder holder(Program.path());
        ASSERT_EQ(holder.Report(), "runs");
        holder.Kill();
    }
    EXPECT_FALSE(PreviousInstanceRunning(Program.path()));
    // Now ours: a later process finds this one running.
    Holder later(Program.path());
    EXPECT_EQ(later.Report(), "busy");
}

TEST_F(InstanceLock, TheFirstInstanceKeepsItsLockForItsWholeLife) {
    ASSERT_FALSE(PreviousInstanceRunning(Program.path()));
    // Asking again from the same process is no other instance.
    EXPECT_FALSE(PreviousInstanceRunning(Program.path()));
    for (int i = 0; i < 2; ++i) {
        Holder second(Program.path());
        EXPECT_EQ(second.Report(), "busy") << "second process " << i;
    }
}

TEST_F(InstanceLock, AFolderThatCannotBeLockedLetsTheProgramRun) {
    const QString file = Others.path() + "/file";
    QFile(file).open(QIODevice::WriteOnly);
    for (const QString& path : {Others.path() + "/missing", file}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(PreviousInstanceRunning(path));
    }
}

// As an ordinary user: a holder that is another user still makes a second instance, and a
// program folder the user cannot read lets the program run (nothing to lock).
TEST_F(InstanceLock, AsNobodyTheLockHoldsAcrossUsersAndAnUnreadableFolderRuns) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty())
        GTEST_SKIP() << "cannot run as nobody: " << why.toStdString();
    ASSERT_TRUE(GiveToNobody(Program.path()));
    {
        Holder nobody(Program.path(), true);
        ASSERT_EQ(nobody.Report(), "runs");
        EXPECT_TRUE(PreviousInstanceRunning(Program.path()));
    }
    // A folder of root's, closed to others: nobody cannot open it, and runs.
    ASSERT_EQ(::chmod(QFile::encodeName(Others.path()).constData(), 0700), 0);
    if (::geteuid() == 0) {
        Holder closed(Others.path(), true);
        EXPECT_EQ(closed.Report(), "runs");
    }
}
