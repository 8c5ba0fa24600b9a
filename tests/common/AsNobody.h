#pragma once
// Runs one routine of the running test binary as the ordinary user nobody, for checks
// that permission bits decide (root ignores them). The routine is a DISABLED_ test that
// the child runs alone; it passes its result back as its exit code and its output.
// Whatever program nobody starts is a copy in a folder made for it, so that the child
// needs nothing of the build folder and runs the same wherever the checkout lies (a
// checkout under a closed home folder is out of nobody's reach).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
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

// The program as nobody may start it: as root, a copy (a second name where the temporary
// folder is on the same disk) in a folder of the temporary folder that everyone may
// enter, made once per program and removed when the test process ends; the program itself
// for an ordinary user, who runs it as itself.
inline QString ProgramForNobody(const QString& program) {
    if (::geteuid() != 0)
        return program;
    static QTemporaryDir folder(QDir::tempPath() + "/pelkano-nobody-XXXXXX");
    static QHash<QString, QString> copies;
    if (const auto found = copies.constFind(program); found != copies.constEnd())
        return *found;
    const QString copy =
        folder.path() + "/" + QString::number(copies.size()) + "/" + QFileInfo(program).fileName();
    const QByteArray from = QFile::encodeName(program);
    const QByteArray to = QFile::encodeName(copy);
    if (!folder.isValid() || !QDir().mkpath(QFileInfo(copy).path()) ||
        ::chmod(QFile::encodeName(folder.path()).constData(), 0755) != 0 ||
        ::chmod(QFile::encodeName(QFileInfo(copy).path()).constData(), 0755) != 0 ||
        (::link(from.constData(), to.constData()) != 0 &&
         (!QFile::copy(program, copy) || ::chmod(to.constData(), 0755) != 0)))
        return program; // the child then fails, and says what it could not start
    copies.insert(program, copy);
    return copy;
}

// Starts program with args as nobody (as this user when it is no root).
inline void StartProgramAsNobody(QProcess& child, const QString& program, const QStringList& args) {
    const passwd* user = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    if (user == nullptr) {
        child.start(program, args);
        return;
    }
    child.start(QStandardPaths::findExecutable("setpriv"),
                QStringList{"--reuid=" + QString::number(user->pw_uid),
                            "--regid=" + QString::number(user->pw_gid), "--clear-groups", "--",
                            ProgramForNobody(program)} +
                    args);
}

// The environment of a routine run as nobody: this one, headless, with the extra variables.
inline QProcessEnvironment NobodyEnvironment(const QProcessEnvironment& extra) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("XDG_RUNTIME_DIR"); // root's own: nobody cannot use it
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    return env;
}

// Starts DISABLED_<suite>.<name> of this binary alone as nobody (as this user when it is
// no root), with the extra variables, not waiting for it.
inline void StartAsNobody(QProcess& child, const QString& disabledTest,
                          const QProcessEnvironment& extra = {}) {
    child.setProcessEnvironment(NobodyEnvironment(extra));
    StartProgramAsNobody(child, QCoreApplication::applicationFilePath(),
                         {"--gtest_also_run_disabled_tests", "--gtest_filter=" + disabledTest});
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
