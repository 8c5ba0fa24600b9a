// Test entry point: a headless QApplication for every test executable.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

const char* const SharedTempVariable = "PELKANO_TESTS_TMPDIR";

// Every temporary folder of a test run lives in one folder that the outermost test
// process removes when it returns. Death-test children and the processes the tests start
// end with _exit and never clean up after themselves; they inherit this folder through
// TMPDIR, so nothing they leave outlives the run.
std::unique_ptr<QTemporaryDir> MakeSharedTemp() {
    if (!qEnvironmentVariableIsEmpty(SharedTempVariable))
        return nullptr; // started by a test process: its folder is already TMPDIR
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return nullptr;
    // Like /tmp: the checks that run as another user make their folders here too.
    ::chmod(QFile::encodeName(folder->path()).constData(), 01777);
    qputenv("TMPDIR", QFile::encodeName(folder->path()));
    qputenv(SharedTempVariable, QFile::encodeName(folder->path()));
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QTemporaryDir> sharedTemp = MakeSharedTemp();
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Pelkano");
    return RUN_ALL_TESTS();
}
