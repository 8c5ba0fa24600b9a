// The program folder in other users' hands: the folder, PELKANO.PAR, dosdevices/ and the
// drive table's links must belong to the user running or to root, and none may be
// writable by everyone.
#include "AsNobody.h"
#include "DosTestSupport.h"
#include "platform/DosPath.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carries the three folder paths, joined by newlines, from the test running as root to the one it
// starts as nobody.
const char* const FoldersVariable = "PELKANO_TEST_PROGRAM_FOLDERS";
constexpr uid_t OtherUser = 12345; // a user that is neither root nor nobody

// Falls back to 65534 when the user database has no entry of that name, so the tests still have a
// uid that is not root's.
uid_t NobodyUid() {
    const passwd* user = ::getpwnam("nobody");
    return user != nullptr ? user->pw_uid : 65534;
}

// Gives an entry (a link itself, not what it names) to another user.
void GiveTo(const QString& path, uid_t uid) {
    // A gid of -1 leaves the group as it is. A failed ASSERT_EQ returns from this helper only: the
    // failure is recorded, but the caller carries on.
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, gid_t(-1)), 0) << path.toStdString();
}

// Unlike GiveTo, this follows a link and changes what it names. The mode is set exactly, whatever
// the umask.
void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// A program folder as the launcher prepares one, under a folder of its own: PELKANO.PAR,
// dosdevices/ with c: linked to a drive folder, and a share \\SERVER\SHARE.
class ProgramFolder : public ::testing::Test {
protected:
    // Also called by hand before every case of the table below, so it must find no Program left
    // over: QFile::link does not replace an existing entry. Drive may already exist. The modes are
    // set explicitly because those of newly made folders and files depend on the umask.
    void SetUp() override {
        ASSERT_TRUE(Root.isValid());
        Program = Root.path() + "/prog";
        Drive = Root.path() + "/drive";
        WriteHostFile(Program + "/PELKANO.PAR", "@Daily\r\n");
        ASSERT_TRUE(QDir().mkpath(Program + "/dosdevices/unc/SERVER"));
        ASSERT_TRUE(QDir().mkpath(Drive));
        ASSERT_TRUE(QFile::link(Drive, Program + "/dosdevices/c:"));
        ASSERT_TRUE(QFile::link(Drive, Program + "/dosdevices/unc/SERVER/SHARE"));
        for (const QString& folder : {Program, Program + "/dosdevices", Program + "/dosdevices/unc",
                                      Program + "/dosdevices/unc/SERVER"})
            SetMode(folder, 0755);
        SetMode(Program + "/PELKANO.PAR", 0644);
    }

    QTemporaryDir Root;
    // Both are kept without a trailing slash; the calls under test get one added.
    QString Program, Drive;
};

} // namespace

TEST_F(ProgramFolder, AFolderOfOthersIsNamedWithWhatIsWrong) {
    const uid_t nobody = NobodyUid();
    const QString elsewhere = Root.path() + "/elsewhere.par";
    const QString realProgram = Root.path() + "/real";
    struct Case {
        const char* Name;
        std::function<void()> Change;
        QString Fault; // relative to the program folder ("." for itself), or absolute
        // Compared only when a fault is expected, so its value in the faultless cases has no
        // effect.
        bool OtherOwner;
    } cases[] = {
        {"the folder as prepared", [] {}, "", false},
        {"folders and file a group may write",
         [&] {
             // Only the write bit for others counts as open to everyone: 0770, 0660 and 0775 lack
             // it, while 0757 further down has it without group write.
             SetMode(Program, 0770);
             SetMode(Program + "/PELKANO.PAR", 0660);
             SetMode(Program + "/dosdevices", 0775);
         },
         "", false},
        {"a drive's own folder open to everyone", [&] { SetMode(Drive, 0777); }, "", false},
        {"no parameter file, no drive table",
         [&] {
             // Neither entry has to exist: their absence is no fault, and the drive table then
             // maps Z: alone.
             QFile::remove(Program + "/PELKANO.PAR");
             QDir(Program + "/dosdevices").removeRecursively();
         },
         "", false},
        {"the folder of another user", [&] { GiveTo(Program, nobody); }, ".", true},
        {"the folder writable by everyone", [&] { SetMode(Program, 0777); }, ".", false},
        {"the folder writable by everyone, sticky", [&] { SetMode(Program, 01777); }, ".", false},
        {"the parameter file of another user", [&] { GiveTo(Program + "/PELKANO.PAR", nobody); },
         "PELKANO.PAR", true},
        {"the parameter file writable by everyone", [&] { SetMode(Program + "/PELKANO.PAR", 0666); },
         "PELKANO.PAR", false},
        {"a link of another user as the parameter file",
         [&] {
             QFile::remove(Program + "/PELKANO.PAR");
             WriteHostFile(elsewhere, "@Daily\r\n");
             ASSERT_TRUE(QFile::link(elsewhere, Program + "/PELKANO.PAR"));
             // Only the link changes hands; the file it names stays with the user running. The
             // fault must therefore name the link.
             GiveTo(Program + "/PELKANO.PAR", nobody);
         },
         "PELKANO.PAR", true},
        {"a link to a file of another user",
         [&] {
             QFile::remove(Program + "/PELKANO.PAR");
             WriteHostFile(elsewhere, "@Daily\r\n");
             // The reverse of the case above: the link is the runner's own and its target is not,
             // so the fault is the target's absolute path.
             GiveTo(elsewhere, nobody);
             ASSERT_TRUE(QFile::link(elsewhere, Program + "/PELKANO.PAR"));
         },
         elsewhere, true},
        {"dosdevices of another user", [&] { GiveTo(Program + "/dosdevices", nobody); }, "dosdevices", true},
        {"dosdevices writable by everyone", [&] { SetMode(Program + "/dosdevices", 0777); }, "dosdevices",
         false},
        {"a drive link of another user", [&] { GiveTo(Program + "/dosdevices/c:", nobody); },
         "dosdevices/c:", true},
        {"unc writable by everyone", [&] { SetMode(Program + "/dosdevices/unc", 0757); }, "dosdevices/unc",
         false},
        {"a server folder of another user", [&] { GiveTo(Program + "/dosdevices/unc/SERVER", nobody); },
         "dosdevices/unc/SERVER", true},
        {"a share link of another user", [&] { GiveTo(Program + "/dosdevices/unc/SERVER/SHARE", nobody); },
         "dosdevices/unc/SERVER/SHARE", true},
        {"the folder reached through a link, of another user",
         [&] {
             // The folder moves aside and a link takes its name, so the check is handed a path
             // whose real folder lies elsewhere, and must name that one.
             ASSERT_TRUE(QDir().rename(Program, realProgram));
             ASSERT_TRUE(QFile::link(realProgram, Program));
             GiveTo(realProgram, nobody);
         },
         realProgram, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Takes Program away if a case left it as a link. On a real folder this fails without
        // harm, and the next line removes the tree.
        QFile::remove(Program);
        QDir(Program).removeRecursively();
        QDir(realProgram).removeRecursively();
        QFile::remove(elsewhere);
        // Drive is not rebuilt between cases, so the 0777 that one of them gives it has to be
        // undone here.
        SetMode(Drive, 0755);
        SetUp();
        c.Change();
        const ProgramFolderFault fault = CheckProgramFolder(Program + "/");
        // The empty string is tested first because the third test reads the first character.
        // "dosdevices/c:" becomes Program + "/dosdevices/c:", "." becomes Program itself, and an
        // absolute path is resolved through any links, which needs the file to exist, hence after
        // Change.
        const QString expected = c.Fault.isEmpty()   ? QString()
                                 : c.Fault == "."    ? Program
                                 : c.Fault[0] == '/' ? QFileInfo(c.Fault).canonicalFilePath()
                                                     : Program + "/" + c.Fault;
        EXPECT_EQ(fault.Path, expected);
        if (!expected.isEmpty()) {
            EXPECT_EQ(fault.OtherOwner, c.OtherOwner);
        }
        // Its drive table maps nothing but Z: then; otherwise C: too.
        DosInitDrives(Program + "/");
        // A faultless folder still gives "Z" when its dosdevices is gone, as in the case that
        // removes it.
        EXPECT_EQ(DosMappedDrives(),
                  expected.isEmpty() && QFileInfo::exists(Program + "/dosdevices") ? "CZ" : "Z");
    }
}

// Run only as nobody, by the test below: a folder of root's and one of its own pass, one
// of another user does not.
TEST(ProgramFolderAsUser, DISABLED_RootAndTheUserRunningAreTrusted) {
    // Without the variable, split yields a single empty entry, so the size check stops the test
    // before any folder is indexed.
    const QStringList folders = qEnvironmentVariable(FoldersVariable).split('\n');
    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(CheckProgramFolder(folders[0]).Path, "") << "root's";
    EXPECT_EQ(CheckProgramFolder(folders[1]).Path, "") << "the user's own";
    const ProgramFolderFault other = CheckProgramFolder(folders[2]);
    // The path handed in ends with a slash and the reported one does not, so one character is cut
    // off.
    EXPECT_EQ(other.Path, QString(folders[2]).chopped(1));
    EXPECT_TRUE(other.OtherOwner);
}

TEST_F(ProgramFolder, AsNobodyRootAndTheUserRunningAreTrusted) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty())
        GTEST_SKIP() << "cannot run as nobody: " << why.toStdString();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs folders of other users: the suite does not run as root";
    // QTemporaryDir makes its folder accessible to its owner alone; nobody has to pass through it
    // to reach the folders below.
    SetMode(Root.path(), 0755);
    QStringList folders;
    // The order is a contract with the test above, which reads the folders by index: root's,
    // nobody's, then the third user's.
    for (const uid_t owner : {uid_t(0), NobodyUid(), OtherUser}) {
        const QString folder = Root.path() + "/of" + QString::number(owner);
        WriteHostFile(folder + "/PELKANO.PAR", "@Daily\r\n");
        ASSERT_TRUE(QDir().mkpath(folder + "/dosdevices"));
        SetMode(folder, 0755);
        // Ownership does not spread to the contents, so each entry is handed over by itself, once
        // everything has been created.
        for (const QString& entry : {folder, folder + "/PELKANO.PAR", folder + "/dosdevices"})
            GiveTo(entry, owner);
        folders << folder + "/";
    }
    QProcessEnvironment env;
    env.insert(FoldersVariable, folders.join('\n'));
    // The filter must match the suite and test name above exactly, DISABLED_ prefix included.
    const NobodyRun run = RunAsNobody("ProgramFolderAsUser.DISABLED_RootAndTheUserRunningAreTrusted", env);
    EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}
