// Test entry point of every test executable, built once per kind of application: the
// layers below the controls get a QCoreApplication, the controls a headless QApplication,
// the dialogs a QApplication with the message windows, and the shell one with the
// program's title too.
#if PELKANO_TEST_APP >= 2
#include "dialogs/MessageWindows.h"
#endif
#if PELKANO_TEST_APP >= 3
#include "shell/AppTitle.h"
#endif

#if PELKANO_TEST_APP >= 1
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <ftw.h>
#include <sys/stat.h>

namespace {

const char* const SharedTempVariable = "PELKANO_TESTS_TMPDIR";

// Every temporary folder of a test run lives in one folder that the outermost test
// process removes when it returns. Death-test children and the processes the tests start
// end with _exit and never clean up after themselves; they inherit this folder through
// TMPDIR, so nothing they leave outlives the run.
class SharedTemp {
public:
    explicit SharedTemp(const QByteArray& path) : Path(path) {}
    ~SharedTemp() { RemoveTree(Path); }
    SharedTemp(const SharedTemp&) = delete;
    SharedTemp& operator=(const SharedTemp&) = delete;

private:
    // Removes a tree whatever its names (bytes that are no UTF-8 included) and modes.
    static void RemoveTree(const QByteArray& path) {
        const auto openUp = [](const char* entry, const struct stat* st, int kind, FTW*) {
            if (kind == FTW_D || kind == FTW_DNR)
                ::chmod(entry, (st->st_mode & 07777) | S_IRWXU);
            return 0;
        };
        const auto removeEntry = [](const char* entry, const struct stat*, int, FTW*) {
            std::remove(entry);
            return 0;
        };
        ::nftw(path.constData(), openUp, 32, FTW_PHYS);
        ::nftw(path.constData(), removeEntry, 32, FTW_PHYS | FTW_DEPTH);
    }

    QByteArray Path;
};

std::unique_ptr<SharedTemp> MakeSharedTemp() {
    if (!qEnvironmentVariableIsEmpty(SharedTempVariable))
        return nullptr; // started by a test process: its folder is already TMPDIR
    QTemporaryDir folder;
    if (!folder.isValid())
        return nullptr;
    folder.setAutoRemove(false);
    const QByteArray path = QFile::encodeName(folder.path());
    // Like /tmp: the checks that run as another user make their folders here too.
    ::chmod(path.constData(), 01777);
    qputenv("TMPDIR", path);
    qputenv(SharedTempVariable, path);
    // The user's configuration and state folders (a schedule's units, the record of a
    // run) are the test run's own too: no test writes the real ones.
    qputenv("XDG_CONFIG_HOME", path + "/config");
    qputenv("XDG_STATE_HOME", path + "/state");
    return std::make_unique<SharedTemp>(path);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<SharedTemp> sharedTemp = MakeSharedTemp();
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestApplication app(argc, argv);
#if PELKANO_TEST_APP >= 3
    SetApplicationTitle();
#else
    // The title of the platform's boxes, as the program's start-up names the application.
    QCoreApplication::setApplicationName(QStringLiteral("Pelkano"));
#endif
#if PELKANO_TEST_APP >= 2
    InstallMessageWindows();
#endif
    return RUN_ALL_TESTS();
}
