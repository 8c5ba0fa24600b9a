// The previous-instance lock, against real second processes: this test binary run again
// on the holder routine below, which takes the lock and keeps it until its input closes.

#include "platform/Instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

const char* const KeyVariable = "PELKANO_TEST_INSTANCE_KEY";

// Run only as the second process: reports whether it found another instance, then
// holds whatever it took until its input closes, and ends without unlocking, as a
// crashed program would.
TEST(DISABLED_InstanceHolder, HoldUntilInputCloses) {
    const QString key = qEnvironmentVariable(KeyVariable);
    ASSERT_FALSE(key.isEmpty());
    std::cout << (PreviousInstanceRunning(key) ? "HOLDER: busy" : "HOLDER: held") << std::endl;
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    ::_exit(0);
}

class Holder {
public:
    explicit Holder(const QString& key) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(KeyVariable, key);
        Process.setProcessEnvironment(env);
        Process.start(QCoreApplication::applicationFilePath(),
                      {"--gtest_also_run_disabled_tests",
                       "--gtest_filter=DISABLED_InstanceHolder.HoldUntilInputCloses"});
    }
    ~Holder() {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(5000);
        }
    }
    // "held" or "busy", once the holder has asked.
    QString Report() {
        QString seen;
        while (Process.waitForReadyRead(10000) || Process.canReadLine()) {
            while (Process.canReadLine()) {
                const QString line = QString::fromUtf8(Process.readLine()).trimmed();
                if (line.startsWith("HOLDER: "))
                    return line.mid(8);
            }
        }
        return "no report";
    }
    // Ends the holder the hard way: its lock file stays behind with a dead process id.
    void Kill() {
        Process.kill();
        Process.waitForFinished(5000);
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
    }
    // A path of an executable of our own, so that every test has its own lock.
    static QString NewExecutablePath() {
        return "/opt/pelkano-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/pelkano";
    }
    QStringList LockFiles() const {
        return QDir(Runtime.path()).entryList({"*.lock"}, QDir::Files | QDir::Hidden);
    }
    QTemporaryDir Runtime;
    QByteArray Saved;
};

} // namespace

TEST_F(InstanceLock, ALiveHolderOfTheSameExecutableIsAnotherInstance) {
    const QString exe = NewExecutablePath();
    Holder holder(exe);
    ASSERT_EQ(holder.Report(), "held");
    // The lock lies in the user's runtime folder.
    EXPECT_EQ(LockFiles().size(), 1);
    EXPECT_TRUE(PreviousInstanceRunning(exe));
    EXPECT_TRUE(PreviousInstanceRunning(exe));
}

TEST_F(InstanceLock, AnotherExecutableIsNoOtherInstance) {
    Holder holder(NewExecutablePath());
    ASSERT_EQ(holder.Report(), "held");
    EXPECT_FALSE(PreviousInstanceRunning(NewExecutablePath()));
    EXPECT_EQ(LockFiles().size(), 2);
}

TEST_F(InstanceLock, TheLockOfADeadHolderIsReclaimed) {
    const QString exe = NewExecutablePath();
    {
        Holder holder(exe);
        ASSERT_EQ(holder.Report(), "held");
        holder.Kill();
    }
    ASSERT_EQ(LockFiles().size(), 1) << "the dead holder's lock should still lie there";
    EXPECT_FALSE(PreviousInstanceRunning(exe));
    // Reclaimed, and now ours: a later process finds this one running.
    Holder later(exe);
    EXPECT_EQ(later.Report(), "busy");
}

TEST_F(InstanceLock, TheFirstInstanceKeepsItsLockForItsWholeLife) {
    const QString exe = NewExecutablePath();
    ASSERT_FALSE(PreviousInstanceRunning(exe));
    for (int i = 0; i < 2; ++i) {
        Holder second(exe);
        EXPECT_EQ(second.Report(), "busy") << "second process " << i;
    }
}
