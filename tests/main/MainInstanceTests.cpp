// A second instance: while a real first process of the program runs, the check keyed on
// the same executable shows its error box and ends, without reading the parameter file;
// the first process goes on untouched.
#include "MainFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gmock/gmock.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

namespace {

// The death test's child runs the test again from the start: this variable tells it the
// first instance already runs, and which executable it is.
constexpr const char* FirstInstanceVar = "PELKANO_TEST_FIRST_INSTANCE";

// Watches a file for opens.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) {
        Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (Fd >= 0)
            inotify_add_watch(Fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (Fd >= 0)
            close(Fd);
    }
    bool IsValid() const { return Fd >= 0; }
    // Whether the file was opened (within timeoutMs), consuming the events seen.
    bool WasOpened(int timeoutMs) {
        pollfd p{Fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        bool opened = false;
        ssize_t n;
        while ((n = read(Fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                opened = opened || (e->mask & IN_OPEN) != 0;
                at += sizeof(inotify_event) + e->len;
            }
        }
        return opened;
    }

private:
    int Fd = -1;
};

} // namespace

TEST_F(MainWindowTest, SecondInstanceShowsErrorAndEndsWithoutReadingTheFile) {
    // Empty in this process; in the death test's child, the first instance's executable.
    QString exe = qEnvironmentVariable(FirstInstanceVar);
    const bool isChild = !exe.isEmpty();
    QProcess first;
    std::unique_ptr<OpenWatch> watch;
    if (!isChild) {
        // The first instance: a copy of the real executable in a folder of its own, with
        // its own parameter file.
        exe = Folder.path() + "/pelkano";
        ASSERT_TRUE(QFile::copy(PELKANO_EXE, exe));
        WriteParFile(TwoProcedures());
        watch = std::make_unique<OpenWatch>(ParPath());
        ASSERT_TRUE(watch->IsValid());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(exe, {});
        ASSERT_TRUE(first.waitForStarted(10000));
        // The program reads its parameter file only once it holds the instance lock.
        ASSERT_TRUE(watch->WasOpened(30000)) << "the first instance never read its parameter file";
        qputenv(FirstInstanceVar, exe.toLocal8Bit());
    }

    EXPECT_EXIT(
        {
            ExeDir = QFileInfo(exe).absolutePath() + "/";
            ParFileName = ExeDir + "PELKANO.PAR";
            TfrmMain::InstanceKey = exe;
            MsgQueueAnswer(MsgAnswer::Ok);
            TfrmMain second;
        },
        ExitedWithCode(0), HasSubstr("Pelkano is already running."));

    qunsetenv(FirstInstanceVar);
    EXPECT_FALSE(watch->WasOpened(0)) << "the second instance opened the parameter file";
    EXPECT_FALSE(first.waitForFinished(500)) << "the first instance ended";
    EXPECT_EQ(first.state(), QProcess::Running);
    QFile par(ParPath());
    ASSERT_TRUE(par.open(QIODevice::ReadOnly));
    EXPECT_EQ(par.readAll(), TwoProcedures());
    first.kill();
    first.waitForFinished(10000);
}
