// pelkano-run over another user's files: run as root, the copies keep their owners and a
// restore gives them back (nobody's private file comes back nobody's and private, replaced
// or not); run as that user, its own files and folders come back as they were. Empty folders
// are saved, restored and checked as folders.
#include "AsNobody.h"
#include "RunnerFixture.h"

#include "base/Texts.h"

#include <QFile>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Owner {
    uid_t Uid = 0;
    gid_t Gid = 0;
    bool operator==(const Owner&) const = default;
};

void PrintTo(const Owner& owner, std::ostream* os) {
    *os << owner.Uid << ":" << owner.Gid;
}

Owner OwnerOf(const QString& hostPath) {
    struct stat st {};
    ::lstat(QFile::encodeName(hostPath).constData(), &st);
    return {st.st_uid, st.st_gid};
}

// The command that runs `args` as nobody.
QStringList AsNobody(const QStringList& args) {
    const passwd* user = ::getpwnam("nobody");
    return QStringList{"--reuid=" + QString::number(user->pw_uid), "--regid=" + QString::number(user->pw_gid),
                       "--clear-groups", "--"} +
           args;
}

class PelkanoRunOwnersLang : public RunnerFixture {
protected:
    // C:\HOME, nobody's: a private file, a private folder with a file, a mail folder whose
    // new/ is empty, saved by the procedure Home to F:\BACKUP.
    void MakeHome() {
        FreshDrives();
        Source("HOME/SECRET.TXT", "nobody's secret");
        Source("HOME/SUB/B.TXT", "inside");
        QDir().mkpath(CHost("HOME/MAIL/new"));
        SetHostMode(CHost("HOME/SECRET.TXT"), 0600);
        SetHostMode(CHost("HOME/SUB"), 0700);
        SetHostMode(CHost("HOME/MAIL/new"), 0750);
        WriteProcedure("Home", "F:\\BACKUP", {{"C:\\HOME", true, true}});
    }
    // Gives a drive's folder and all in it to nobody, and lets nobody reach it.
    void GiveDriveToNobody(const QString& root) {
        SetHostMode(Program + "..", 0755);
        const passwd* user = ::getpwnam("nobody");
        ASSERT_TRUE(GiveToNobody(root));
        for (const QString& entry : HostTree(root))
            ASSERT_EQ(::lchown(QFile::encodeName(root + "/" + entry).constData(), user->pw_uid, user->pw_gid),
                      0);
    }
    void RemoveHome() {
        QFile::remove(CHost("HOME/SECRET.TXT"));
        QDir(CHost("HOME/SUB")).removeRecursively();
        QDir(CHost("HOME/MAIL")).removeRecursively();
    }
    ToolRun RunAsNobody(const QStringList& args) {
        QProcess process;
        StartProgramAsNobody(process, PELKANO_RUN_EXE, QStringList{"--folder", Program} + args);
        EXPECT_TRUE(process.waitForStarted(10000));
        return WaitForTool(process);
    }
    // Whether nobody may append to a file.
    bool NobodyMayWrite(const QString& hostPath) {
        QProcess process;
        process.start(QStandardPaths::findExecutable("setpriv"),
                      AsNobody({"/bin/sh", "-c", "printf more >> \"$0\"", hostPath}));
        return process.waitForFinished(20000) && process.exitCode() == 0;
    }
};

} // namespace

TEST_F(PelkanoRunOwnersLang, AsRootNobodysFilesAndFoldersComeBackNobodys) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty() || ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to nobody and nobody to check them: "
                     << (why.isEmpty() ? "not root" : why.toStdString());
    MakeHome();
    GiveDriveToNobody(C);
    const passwd* user = ::getpwnam("nobody");
    const Owner nobody{user->pw_uid, user->pw_gid};
    const ToolRun saved = Run({"Home"});
    ASSERT_EQ(saved.Code, 0) << saved.Out.constData() << saved.Err.constData();
    EXPECT_EQ(OwnerOf(FHost("BACKUP/HOME/SECRET.TXT")), nobody);

    RemoveHome();
    const ToolRun restored = Run({"--restore", "Home"});
    ASSERT_EQ(restored.Code, 0) << restored.Out.constData() << restored.Err.constData();
    const struct {
        const char* Path;
        int Mode;
    } entries[] = {{"HOME/SECRET.TXT", 0600},
                   {"HOME/SUB", 0700},
                   {"HOME/SUB/B.TXT", 0644},
                   {"HOME/MAIL", 0755},
                   {"HOME/MAIL/new", 0750}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.Path);
        EXPECT_EQ(OwnerOf(CHost(e.Path)), nobody);
        EXPECT_EQ(HostMode(CHost(e.Path)), e.Mode);
    }
    EXPECT_EQ(ReadHostFile(CHost("HOME/SECRET.TXT")), "nobody's secret");

    // nobody's own file, replaced by its copy, stays nobody's own to write.
    WriteHostFile(CHost("HOME/SECRET.TXT"), "edited");
    const ToolRun replaced = Run({"--restore", "Home", "--replace"});
    ASSERT_EQ(replaced.Code, 0) << replaced.Out.constData() << replaced.Err.constData();
    EXPECT_EQ(ReadHostFile(CHost("HOME/SECRET.TXT")), "nobody's secret");
    EXPECT_EQ(OwnerOf(CHost("HOME/SECRET.TXT")), nobody);
    EXPECT_EQ(HostMode(CHost("HOME/SECRET.TXT")), 0600);
    EXPECT_TRUE(NobodyMayWrite(CHost("HOME/SECRET.TXT")));
}

// Run as nobody over its own tree, nothing is another's: the copies and the restored entries
// are its own with their bits, its empty folder included.
TEST_F(PelkanoRunOwnersLang, AsNobodyItsOwnFilesAndEmptyFoldersComeBackAsTheyWere) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty() || ::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the trees to nobody: "
                     << (why.isEmpty() ? "not root" : why.toStdString());
    MakeHome();
    GiveDriveToNobody(C);
    GiveDriveToNobody(F);
    const passwd* user = ::getpwnam("nobody");
    const Owner nobody{user->pw_uid, user->pw_gid};
    const ToolRun saved = RunAsNobody({"Home"});
    ASSERT_EQ(saved.Code, 0) << saved.Out.constData() << saved.Err.constData();
    EXPECT_EQ(OwnerOf(FHost("BACKUP/HOME/SECRET.TXT")), nobody);
    EXPECT_EQ(HostMode(FHost("BACKUP/HOME/SECRET.TXT")), 0600);
    EXPECT_EQ(HostMode(FHost("BACKUP/HOME/MAIL/new")), 0750);

    RemoveHome();
    const ToolRun restored = RunAsNobody({"--restore", "Home"});
    ASSERT_EQ(restored.Code, 0) << restored.Out.constData() << restored.Err.constData();
    for (const char* path : {"HOME/SECRET.TXT", "HOME/SUB", "HOME/SUB/B.TXT", "HOME/MAIL/new"})
        EXPECT_EQ(OwnerOf(CHost(path)), nobody) << path;
    EXPECT_EQ(HostMode(CHost("HOME/SECRET.TXT")), 0600);
    EXPECT_EQ(HostMode(CHost("HOME/SUB")), 0700);
    EXPECT_EQ(HostMode(CHost("HOME/MAIL/new")), 0750);
}

// The check tells a folder that holds no file and has no copy folder, on a line of its own.
TEST_F(PelkanoRunOwnersLang, TheCheckTellsAMissingCopyFolder) {
    MakeHome();
    const ToolRun saved = Run({"Home"});
    ASSERT_EQ(saved.Code, 0) << saved.Out.constData() << saved.Err.constData();
    EXPECT_TRUE(QFileInfo(FHost("BACKUP/HOME/MAIL/new")).isDir());
    const ToolRun same = Run({"--verify", "Home"});
    EXPECT_EQ(same.Code, 0) << same.Out.constData();

    QDir(FHost("BACKUP/HOME/MAIL/new")).removeRecursively();
    const ToolRun checked = Run({"--verify", "Home"});
    EXPECT_EQ(checked.Code, 1) << checked.Out.constData();
    EXPECT_TRUE(checked.Out.contains(
        (LangText("Dossier absent: ", "Missing folder: ") + "C:\\HOME\\MAIL\\new\\").toUtf8()))
        << checked.Out.constData();
}
