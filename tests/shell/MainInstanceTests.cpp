// A second instance: while a real first process of the program runs on a program folder,
// a start on the same folder shows its error box and ends, without reading the parameter
// file, whatever name or environment the first was started with; the first process goes
// on untouched.
#include "MainFixture.h"
#include "OpenWatch.h"
#include "shell/StartUp.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <unistd.h>

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

namespace {

// The death test's child runs the test again from the start: this variable tells it the
// first instance already runs, and which executable it is.
constexpr const char* FirstInstanceVar = "PELKANO_TEST_FIRST_INSTANCE";

} // namespace

// How the first instance was started: under which name in the program folder, and in
// which environment. The second instance is the same folder every time.
struct FirstStart {
    const char* Case;
    const char* ExeName; // the name the first instance is started as
    bool HardLink;       // that name is a hard link to a copy named pelkano
    bool OwnRuntimeDir;  // the first instance has a runtime folder of its own
};

void PrintTo(const FirstStart& start, std::ostream* os) {
    *os << start.Case;
}

class SecondInstanceTest : public MainWindowTest, public ::testing::WithParamInterface<FirstStart> {};

TEST_P(SecondInstanceTest, ShowsErrorAndEndsWithoutReadingTheFile) {
    const FirstStart start = GetParam();
    // Empty in this process; in the death test's child, the first instance's folder.
    QString folder = qEnvironmentVariable(FirstInstanceVar);
    const bool isChild = !folder.isEmpty();
    QProcess first;
    QTemporaryDir runtime;
    std::unique_ptr<OpenWatch> watch;
    if (!isChild) {
        // The first instance: the real executable in a folder of its own, with its own
        // parameter file.
        folder = Folder.path();
        const QString copy = folder + "/pelkano";
        ASSERT_TRUE(QFile::copy(PELKANO_EXE, copy));
        QString exe = folder + "/" + start.ExeName;
        if (start.HardLink) {
            ASSERT_EQ(::link(QFile::encodeName(copy).constData(), QFile::encodeName(exe).constData()), 0);
        } else if (exe != copy) {
            ASSERT_TRUE(QFile::rename(copy, exe));
        }
        WriteParFile(TwoProcedures());
        watch = std::make_unique<OpenWatch>(ParPath());
        ASSERT_TRUE(watch->IsValid());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (start.OwnRuntimeDir)
            env.insert("XDG_RUNTIME_DIR", runtime.path());
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(exe, {});
        ASSERT_TRUE(first.waitForStarted(10000));
        // The program reads its parameter file only once it holds the instance lock.
        ASSERT_TRUE(watch->WasOpened(30000)) << "the first instance never read its parameter file";
        qputenv(FirstInstanceVar, QFile::encodeName(folder));
    }

    EXPECT_EXIT(
        {
            ExeDir = folder + "/";
            ParFileName = ExeDir + "PELKANO.PAR";
            MsgQueueAnswer(MsgAnswer::Ok);
            TfrmMain second;
            RunUntilProgramEnd(second);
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
    // The lock is the folder itself: nothing is left beside the program or in the
    // runtime folder.
    EXPECT_EQ(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll("PELKANO.PAR");
    left.removeAll("pelkano");
    left.removeAll(start.ExeName);
    EXPECT_EQ(left, QStringList());
}

INSTANTIATE_TEST_SUITE_P(FirstStarts, SecondInstanceTest,
                         ::testing::Values(FirstStart{"SameName", "pelkano", false, false},
                                           FirstStart{"CopyUnderAnotherName", "backup-tool", false, false},
                                           FirstStart{"HardLink", "pk", true, false},
                                           FirstStart{"OtherRuntimeFolder", "pelkano", false, true}),
                         [](const ::testing::TestParamInfo<FirstStart>& instance) {
                             return std::string(instance.param.Case);
                         });
