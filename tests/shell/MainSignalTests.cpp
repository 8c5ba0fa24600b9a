// Logging out, kill and Ctrl+C while the real program waits at its main window: it ends as
// Quit does, with code 0 and its parameter file as it was, not killed by the signal.
#include "MainFixture.h"
#include "OpenWatch.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <string>

#include <sys/types.h>

namespace {

// Whether the process's main thread is asleep in the event loop's wait. Where the kernel
// does not say where it sleeps, asleep at all.
bool WaitingForEvents(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0 || end + 2 >= line.size() || line[end + 2] != 'S')
        return false;
    QFile wchan(QString("/proc/%1/wchan").arg(pid));
    const QByteArray where = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray();
    return where.isEmpty() || where == "0" || where.contains("poll");
}

} // namespace

TEST_F(MainWindowTest, ASignalAtTheIdleMainWindowEndsTheProgramWithZero) {
    const QString exe = Folder.path() + "/pelkano";
    ASSERT_TRUE(QFile::copy(PELKANO_EXE, exe));
    WriteParFile(TwoProcedures());
    for (const auto& [name, number] :
         {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
        SCOPED_TRACE(name);
        OpenWatch watch(ParPath());
        ASSERT_TRUE(watch.IsValid());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        // Started as from a desktop or a terminal, with the signals' default actions.
        program.setChildProcessModifier([] {
            for (const int n : {SIGTERM, SIGINT, SIGHUP})
                std::signal(n, SIG_DFL);
        });
        program.start(exe, {});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(watch.WasOpened(30000)) << "the program never read its parameter file";
        // Once its window is up it sleeps in the event loop, a handful of samples in a row.
        QElapsedTimer clock;
        clock.start();
        for (int asleep = 0; asleep < 5 && clock.elapsed() < 30000; QThread::msleep(20))
            asleep = WaitingForEvents(program.processId()) ? asleep + 1 : 0;
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().constData();

        ASSERT_EQ(::kill(pid_t(program.processId()), number), 0);
        ASSERT_TRUE(program.waitForFinished(10000)) << "the program did not end";
        const QByteArray output = program.readAll();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.constData();
        EXPECT_EQ(program.exitCode(), 0) << output.constData();
        QFile par(ParPath());
        ASSERT_TRUE(par.open(QIODevice::ReadOnly));
        EXPECT_EQ(par.readAll(), TwoProcedures());
    }
}
