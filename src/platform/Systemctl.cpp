// systemctl --user started as a process of its own, or the runner a test put in its place.
#include "platform/Systemctl.h"

#include <QProcess>

namespace {

// A user manager that does not answer within this time counts as one that does not run.
constexpr int SystemctlTimeoutMs = 15000;

TSystemctlRunner& Runner() {
    static TSystemctlRunner runner;
    return runner;
}

TSystemctlResult RunRealSystemctl(const QStringList& args) {
    TSystemctlResult result;
    QProcess process;
    // No pager and no question on a terminal: the answer is read, never shown.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SYSTEMD_PAGER", "");
    env.insert("SYSTEMD_COLORS", "0");
    process.setProcessEnvironment(env);
    process.start("systemctl", QStringList{"--user", "--no-ask-password"} + args);
    if (!process.waitForStarted(SystemctlTimeoutMs))
        return result;
    if (!process.waitForFinished(SystemctlTimeoutMs)) {
        process.kill();
        process.waitForFinished(SystemctlTimeoutMs);
        return result;
    }
    result.Started = process.exitStatus() == QProcess::NormalExit;
    result.Code = process.exitCode();
    result.Out = process.readAllStandardOutput();
    result.Err = process.readAllStandardError();
    return result;
}

} // namespace

TSystemctlResult RunSystemctl(const QStringList& args) {
    if (Runner())
        return Runner()(args);
    return RunRealSystemctl(args);
}

void SystemctlSetRunner(TSystemctlRunner runner) {
    Runner() = std::move(runner);
}
