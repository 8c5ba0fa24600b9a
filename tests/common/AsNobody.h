#pragma once
// Runs one routine of the running test binary as the ordinary user nobody, for checks
// that permission bits decide (root ignores them). The routine is a DISABLED_ test that
// the child runs alone; it passes its result back as its exit code and its output.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <pwd.h>
#include <unistd.h>

struct NobodyRun {
    bool Passed = false;
    QString Output;
};

// Empty when routines can run as nobody; otherwise why not, for a skip message.
inline QString WhyNotAsNobody() {
    if (::geteuid() != 0)
        return QString(); // already an ordinary user: the routine runs as this user
    if (::getpwnam("nobody") == nullptr)
        return "there is no user nobody";
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        return "setpriv is not installed";
    return QString();
}

// Gives a folder or file the test made to nobody, so that the child can work in it.
inline bool GiveToNobody(const QString& path) {
    const passwd* user = ::getpwnam("nobody");
    if (::geteuid() != 0)
        return true;
    return user != nullptr && ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0;
}

// The command that runs DISABLED_<suite>.<name> of this binary alone as nobody (as this
// user when it is no root), and its environment with the extra variables.
inline void NobodyCommand(const QString& disabledTest, const QProcessEnvironment& extra, QString& program,
                          QStringList& args, QProcessEnvironment& env) {
    env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("XDG_RUNTIME_DIR"); // root's own: nobody cannot use it
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    args = QStringList{"--gtest_also_run_disabled_tests", "--gtest_filter=" + disabledTest};
    program = QCoreApplication::applicationFilePath();
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("nobody");
        args = QStringList{"--reuid=" + QString::number(user->pw_uid),
                           "--regid=" + QString::number(user->pw_gid), "--clear-groups", "--", program} +
               args;
        program = QStandardPaths::findExecutable("setpriv");
    }
}

// Starts the routine as nobody in process (not waiting for it).
inline void StartAsNobody(QProcess& child, const QString& disabledTest,
                          const QProcessEnvironment& extra = {}) {
    QString program;
    QStringList args;
    QProcessEnvironment env;
    NobodyCommand(disabledTest, extra, program, args, env);
    child.setProcessEnvironment(env);
    child.start(program, args);
}

// Runs the routine as nobody to its end.
inline NobodyRun RunAsNobody(const QString& disabledTest, const QProcessEnvironment& extra = {}) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    StartAsNobody(child, disabledTest, extra);
    NobodyRun run;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.Output = QString::fromLocal8Bit(child.readAll());
    run.Passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                 run.Output.contains("[  PASSED  ] 1 test");
    return run;
}
