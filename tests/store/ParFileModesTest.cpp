// Saving over a parameter file the user may not write, or one that is a symbolic link:
// a read-only file is never replaced (the error box, the lines kept in memory); a link
// stays and the file it reaches gets the new lines. Root ignores permission bits, so the
// read-only cases run as the ordinary user nobody.
#include "AsNobody.h"
#include "base/TextList.h"
#include "platform/MsgBox.h"
#include "store/ParFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <TestSupport.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const FolderVariable = "PELKANO_TEST_PAR_FOLDER";
const char* const LivePidVariable = "PELKANO_TEST_LIVE_PID";
const char* const DeadPidVariable = "PELKANO_TEST_DEAD_PID";

TextList Lines(const QStringList& lines) {
    TextList list;
    list.Assign(lines);
    return list;
}

QStringList TemporariesIn(const QString& folder) {
    return QDir(folder).entryList({"*.tmp"}, QDir::Files | QDir::Hidden);
}

// The checks, run in a folder the running user owns: a 0444 or 0555 file is not
// replaced, a 0644 or 0600 one is.
void CheckReadOnlyFilesAreNotReplaced(const QString& folder) {
    const QString par = folder + "/PELKANO.PAR";
    const TextList changed = Lines({"@changed"});
    const struct {
        mode_t Mode;
        bool Replaced;
    } cases[] = {{0444, false}, {0555, false}, {0400, false}, {0644, true}, {0600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << c.Mode);
        QFile::remove(par);
        WriteHostFile(par, "@old\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(par).constData(), c.Mode), 0);
        MsgClearLog();
        MsgQueueAnswer(MsgAnswer::Ok); // the error box, if it comes, is answered
        EXPECT_EQ(SaveParFile(par, changed), c.Replaced);
        MsgClearAnswers();
        ::chmod(QFile::encodeName(par).constData(), 0600);
        EXPECT_EQ(ReadHostFile(par), c.Replaced ? QByteArray("@changed\r\n") : QByteArray("@old\r\n"));
        if (c.Replaced) {
            EXPECT_TRUE(MsgLog().isEmpty());
        } else {
            ASSERT_EQ(MsgLog().size(), 1);
            EXPECT_EQ(MsgLog()[0].Text, "Cannot create file " + par + ".");
            EXPECT_EQ(MsgLog()[0].Title, "Pelkano");
        }
        EXPECT_EQ(TemporariesIn(folder), QStringList());
    }
}

// Run as nobody by the test below.
TEST(DISABLED_ParFileAsUser, ReadOnlyFilesAreNotReplaced) {
    const QString folder = qEnvironmentVariable(FolderVariable);
    ASSERT_FALSE(folder.isEmpty());
    CheckReadOnlyFilesAreNotReplaced(folder);
    // A link that reaches a file the user may not write: refused just the same.
    const QString real = folder + "/real";
    ASSERT_TRUE(QDir().mkpath(real));
    WriteHostFile(real + "/PELKANO.PAR", "@old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(real + "/PELKANO.PAR").constData(), 0444), 0);
    const QString link = folder + "/LINKED.PAR";
    ASSERT_TRUE(QFile::link(real + "/PELKANO.PAR", link));
    MsgQueueAnswer(MsgAnswer::Ok);
    EXPECT_FALSE(SaveParFile(link, Lines({"@changed"})));
    MsgClearAnswers();
    EXPECT_EQ(ReadHostFile(real + "/PELKANO.PAR"), "@old\r\n");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// Run as nobody by the test below: a temporary of another user's live process (the
// test process, root) is kept although that process cannot be signalled; one of a
// process that no longer exists goes.
TEST(DISABLED_ParFileAsUser, AnotherUsersLiveTemporaryIsKept) {
    const QString folder = qEnvironmentVariable(FolderVariable);
    const QString livePid = qEnvironmentVariable(LivePidVariable);
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_FALSE(livePid.isEmpty());
    const QString live = folder + "/.PELKANO.PAR." + livePid + ".0.tmp";
    const QString dead = folder + "/.PELKANO.PAR." + qEnvironmentVariable(DeadPidVariable) + ".0.tmp";
    WriteHostFile(live, "a save under way");
    WriteHostFile(dead, "left by a killed save");
    EXPECT_TRUE(SaveParFile(folder + "/PELKANO.PAR", Lines({"@New"})));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_FALSE(QFileInfo::exists(dead));
}

} // namespace

TEST(ParFileModes, AsNobodyAnotherUsersLiveTemporaryIsKept) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty())
        GTEST_SKIP() << "cannot run as nobody: " << why.toStdString();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a process of another user: the suite does not run as root";
    QTemporaryDir folder;
    ASSERT_TRUE(GiveToNobody(folder.path()));
    QProcessEnvironment env;
    env.insert(FolderVariable, folder.path());
    env.insert(LivePidVariable, QString::number(::getpid()));
    // A pid the kernel never gives.
    const qint64 pidMax = ReadHostFile("/proc/sys/kernel/pid_max").trimmed().toLongLong();
    ASSERT_GT(pidMax, 1);
    env.insert(DeadPidVariable, QString::number(pidMax + 1));
    const NobodyRun run = RunAsNobody("DISABLED_ParFileAsUser.AnotherUsersLiveTemporaryIsKept", env);
    EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}

TEST(ParFileModes, AsNobodyAReadOnlyFileIsNeverReplaced) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty())
        GTEST_SKIP() << "cannot run as nobody: " << why.toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(GiveToNobody(folder.path()));
    QProcessEnvironment env;
    env.insert(FolderVariable, folder.path());
    const NobodyRun run = RunAsNobody("DISABLED_ParFileAsUser.ReadOnlyFilesAreNotReplaced", env);
    EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}

TEST(ParFileModes, ALinkedFileGetsTheNewLinesAndTheLinkStays) {
    QTemporaryDir exe;
    QTemporaryDir elsewhere;
    const QString par = exe.path() + "/PELKANO.PAR";
    const QString real = elsewhere.path() + "/kept/PELKANO.PAR";
    WriteHostFile(real, "@Old\r\n");
    ASSERT_TRUE(QFile::link(real, par));

    TextList parms;
    QStringList names;
    LoadParFile(par, parms, names);
    EXPECT_EQ(names, QStringList{"Old"});
    MsgClearLog();
    ASSERT_TRUE(SaveParFile(par, Lines({"@New"})));
    EXPECT_TRUE(MsgLog().isEmpty());
    EXPECT_TRUE(QFileInfo(par).isSymLink());
    EXPECT_EQ(ReadHostFile(real), "@New\r\n");
    // The next start reads what was saved.
    LoadParFile(par, parms, names);
    EXPECT_EQ(names, QStringList{"New"});
    EXPECT_EQ(TemporariesIn(exe.path()), QStringList());
    EXPECT_EQ(TemporariesIn(elsewhere.path() + "/kept"), QStringList());
}
