// The immediate program end: exit code 0 at once, the pending temporary files of copies
// removed first, and the message-box log line kept on stderr.

#include "TestSupport.h"

#include "platform/HostFile.h"
#include "platform/MsgBox.h"
#include "platform/ProgramEnd.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// The death test's child runs the test body again from its start: the file made by the
// parent is handed over by name through the environment, so that both see the same one.
class PendingFile {
public:
    explicit PendingFile(const char* variable) : Variable(variable) {
        Path = qEnvironmentVariable(Variable);
        if (!Path.isEmpty())
            return; // the child: the parent's file
        Dir = std::make_unique<QTemporaryDir>();
        Path = Dir->path() + "/.A.TXT.1234.0.tmp";
        WriteHostFile(Path, "half a copy");
        qputenv(Variable, Path.toUtf8());
    }
    ~PendingFile() {
        if (Dir)
            qunsetenv(Variable);
    }
    QString Path;

private:
    const char* Variable;
    std::unique_ptr<QTemporaryDir> Dir;
};

// Registers a file as a copy does once it has made it.
int RegisterTemp(const QString& path) {
    if (!ProgramEndMakingTemp())
        return -1;
    return ProgramEndTempMade(QFile::encodeName(path));
}

} // namespace

TEST(ProgramEndDeathTest, RemovesThePendingTemporaryFileThenExitsWithZero) {
    PendingFile pending("PELKANO_TEST_PENDING_REMOVED");
    EXPECT_EXIT(
        {
            RegisterTemp(pending.Path);
            ProgramEnd();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(HostFileExists(pending.Path));
}

TEST(ProgramEndDeathTest, AClearedTemporaryFileIsLeftAlone) {
    PendingFile pending("PELKANO_TEST_PENDING_KEPT");
    EXPECT_EXIT(
        {
            const int slot = RegisterTemp(pending.Path);
            // The copy finished: its temporary file is the backup copy's new name.
            ProgramEndRemovePendingTemp(slot);
            ProgramEnd();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadHostFile(pending.Path), "half a copy");
}

// Copies run side by side: each one's temporary file is removed, and only a finished copy's
// place is given up.
TEST(ProgramEndDeathTest, EveryPendingFileOfCopiesSideBySideIsRemoved) {
    PendingFile first("PELKANO_TEST_PENDING_FIRST");
    PendingFile second("PELKANO_TEST_PENDING_SECOND");
    PendingFile third("PELKANO_TEST_PENDING_THIRD");
    EXPECT_EXIT(
        {
            const int firstSlot = RegisterTemp(first.Path);
            const int secondSlot = RegisterTemp(second.Path);
            if (firstSlot < 0 || secondSlot < 0 || firstSlot == secondSlot)
                ::_exit(3);
            ProgramEndRemovePendingTemp(secondSlot);
            // The place given up serves the next copy.
            RegisterTemp(third.Path);
            ProgramEnd();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(HostFileExists(first.Path));
    EXPECT_TRUE(HostFileExists(second.Path));
    EXPECT_FALSE(HostFileExists(third.Path));
}

// A copy thread that is creating its temporary file as the program ends: the end waits for
// it, then removes it; a copy that starts creating one afterwards is refused.
TEST(ProgramEndDeathTest, AFileBeingCreatedAsTheProgramEndsIsRemovedToo) {
    PendingFile pending("PELKANO_TEST_PENDING_BEING_MADE");
    const QString path = pending.Path;
    const QString late = pending.Path + ".late";
    EXPECT_EXIT(
        {
            std::atomic<bool> made = false;
            std::thread copy([&] {
                if (!ProgramEndMakingTemp())
                    ::_exit(3);
                WriteHostFile(path, "half a copy");
                made = true;
                // Registered only once the end has begun.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ProgramEndTempMade(QFile::encodeName(path));
                if (ProgramEndMakingTemp())
                    WriteHostFile(late, "made after the end");
            });
            while (!made)
                std::this_thread::yield();
            ProgramEnd();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(HostFileExists(path));
    EXPECT_FALSE(HostFileExists(late));
}

TEST(ProgramEndDeathTest, EndsWithZeroWhenNothingIsPending) {
    EXPECT_EXIT(ProgramEnd(), ::testing::ExitedWithCode(0), "");
}

TEST(ProgramEndDeathTest, TheBoxShownBeforeTheEndIsOnStderr) {
    EXPECT_EXIT(
        {
            MsgQueueAnswer(MsgAnswer::Ok);
            ShowMessage(MsgKind::Error, "Pelkano is already running.", MsgButtons::Ok);
            ProgramEnd();
        },
        ::testing::ExitedWithCode(0), "MsgBox: Error: Pelkano is already running\\.");
}
