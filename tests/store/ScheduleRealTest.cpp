// A timer made on a real user systemd, one of the test's own (its runtime and configuration
// folders fresh ones), where this machine can start one; a stated skip where it cannot.
#include "FakeProgramFolder.h"
#include "FakeUserSession.h"
#include "TestSupport.h"
#include "store/Schedule.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A user manager on private folders, ended with the test. The calls of RunSystemctl reach
// it alone: systemctl --user finds its manager through XDG_RUNTIME_DIR.
class PrivateUserManager {
public:
    PrivateUserManager() {
        Saved = qgetenv("XDG_RUNTIME_DIR");
        SavedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        const QString systemd =
            QStandardPaths::findExecutable("systemd", {"/lib/systemd", "/usr/lib/systemd"});
        if (systemd.isEmpty() || QStandardPaths::findExecutable("systemctl").isEmpty()) {
            Why = "systemd is not installed";
            return;
        }
        Manager.setProcessChannelMode(QProcess::MergedChannels);
        Manager.start(systemd, {"--user"});
        if (!Manager.waitForStarted(5000)) {
            Why = "systemd --user cannot be started";
            return;
        }
        const bool up = QTest::qWaitFor(
            [this] {
                return Manager.state() != QProcess::Running ||
                       QFile::exists(Runtime.path() + "/systemd/private");
            },
            10000);
        if (!up || Manager.state() != QProcess::Running) {
            Manager.waitForFinished(2000);
            Why = "systemd --user ends at once here (exit code " + QString::number(Manager.exitCode()) +
                  "): " + QString::fromUtf8(Manager.readAll()).trimmed();
        }
    }
    ~PrivateUserManager() {
        if (Manager.state() == QProcess::Running) {
            Manager.terminate();
            if (!Manager.waitForFinished(10000))
                Manager.kill();
            Manager.waitForFinished(5000);
        }
        qputenv("XDG_RUNTIME_DIR", Saved);
        if (!SavedBus.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", SavedBus);
    }
    PrivateUserManager(const PrivateUserManager&) = delete;
    PrivateUserManager& operator=(const PrivateUserManager&) = delete;
    QString Why; // empty when the manager runs

private:
    QTemporaryDir Runtime;
    QProcess Manager;
    QByteArray Saved, SavedBus;
};

TEST(ScheduleRealManager, ATimerIsMadeEnabledAndRemovedOnARealUserSystemd) {
    FakeUserSession folders;
    SystemctlSetRunner({}); // the real systemctl, to the manager below
    PrivateUserManager manager;
    if (!manager.Why.isEmpty())
        GTEST_SKIP() << "no user systemd of the test's own: " << manager.Why.toStdString();
    const QString name = "My backup $USER 100%";
    const FakeProgramFolder program("copy of $HOME 50% ;");
    QString error;
    ASSERT_TRUE(ApplySchedule(name, program.Folder, {TScheduleKind::Weekly, 3, QTime(4, 5)}, error))
        << error.toStdString();
    TScheduleState state = ReadScheduleState(name);
    EXPECT_TRUE(state.UserManager);
    EXPECT_TRUE(state.On);
    EXPECT_EQ(state.Schedule, (TSchedule{TScheduleKind::Weekly, 3, QTime(4, 5)}));
    EXPECT_TRUE(state.NextRun.startsWith("Wed ")) << state.NextRun.toStdString();
    // The service the timer starts runs the pelkano-run beside the program, on its folder.
    const TSystemctlResult started =
        RunSystemctl({"start", "--", "pelkano-run@" + UnitInstanceName(name) + ".service"});
    EXPECT_EQ(started.Code, 0) << started.Err.toStdString();
    EXPECT_EQ(QString::fromUtf8(ReadHostFile(program.Folder + "args")).split('\n', Qt::SkipEmptyParts),
              (QStringList{"--folder", program.Folder, "--wait", "7200", "--notify", "--", name}));
    ASSERT_TRUE(ApplySchedule(name, program.Folder, {}, error)) << error.toStdString();
    state = ReadScheduleState(name);
    EXPECT_FALSE(state.On);
    EXPECT_EQ(state.Schedule.Kind, TScheduleKind::Off);
}

} // namespace
