// pelkano-run --restore where the trees are another user's: no folder of an in-place target
// reached through a link, restore paths that select no copy and --to folders inside the
// copies or a source refused, the program's temporaries neither saved nor restored, and the
// reasons of entries not restored. Run as root on trees of nobody, and as nobody.
#include "AsNobody.h"
#include "RunnerFixture.h"

#include "HoldingProcess.h"
#include "base/Texts.h"

#include <QFile>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray NotRestored(const QString& dosPath) {
    return (LangText("Non restauré: ", "Not restored: ") + dosPath + ": ").toUtf8();
}

bool IsLink(const QString& hostPath) {
    struct stat st {};
    return ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The id of a process that has ended (and been waited for): its temporaries are dead ones.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The names of a folder's entries as the host holds them, bytes that are no UTF-8 too.
QList<QByteArray> HostNames(const QString& folder) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// Every entry of a tree that is one of the program's temporaries.
QStringList Temporaries(const QString& folder) {
    QStringList found;
    for (const QString& entry : HostTree(folder))
        if (entry.section('/', -1).startsWith(".pelkano-"))
            found << entry;
    return found;
}

class PelkanoRunRestoreSafeLang : public RunnerFixture {
protected:
    // The procedure's runs are pelkano-run as nobody (the trees given to nobody first), or
    // as this user.
    bool AsNobody = false;

    // C:\TREE with a file and a sub-folder's file, saved once to F:\BACKUP.
    void SaveTree(const QString& tree = "TREE") {
        FreshDrives();
        Source(tree + "/A.TXT", "first");
        Source(tree + "/SUB/B.TXT", "second");
        WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\" + QString(tree).replace('/', '\\'), true, true}});
        const ToolRun saved = Run({"Daily"});
        ASSERT_EQ(saved.Code, 0) << saved.Out.constData() << saved.Err.constData();
        // The backup is nobody's once its trees are given to nobody: root's owner mark goes,
        // as a destination is taken over.
        if (AsNobody)
            QFile::remove(FHost("BACKUP/PELKANO.OWN"));
    }

    // Gives both drives' trees to nobody (as root), so that nobody owns what it works on.
    void GiveTreesToNobody() {
        const passwd* user = ::getpwnam("nobody");
        ASSERT_NE(user, nullptr);
        SetHostMode(Program + "..", 0755);
        for (const QString& root : {C, F}) {
            ASSERT_TRUE(GiveToNobody(root));
            for (const QString& entry : HostTree(root)) {
                // An entry nobody owns already is left alone: a change of owner is a change
                // of the file, which the next run saves again.
                const QByteArray host = QFile::encodeName(root + "/" + entry);
                struct stat st;
                ASSERT_EQ(::lstat(host.constData(), &st), 0);
                if (st.st_uid != user->pw_uid || st.st_gid != user->pw_gid) {
                    ASSERT_EQ(::lchown(host.constData(), user->pw_uid, user->pw_gid), 0);
                }
            }
        }
    }

    // pelkano-run as nobody when AsNobody is set (and this is root), else as this user.
    ToolRun RunAs(const QStringList& args) {
        if (!AsNobody || ::geteuid() != 0)
            return Run(args);
        GiveTreesToNobody();
        QProcess process;
        StartProgramAsNobody(process, PELKANO_RUN_EXE, QStringList{"--folder", Program} + args);
        if (!process.waitForStarted(10000))
            return ToolRun{};
        return WaitForTool(process);
    }

    // The users the tests of a table run as: this one, and nobody where it can be.
    QList<bool> Users() const {
        QList<bool> users{false};
        if (::geteuid() == 0 && WhyNotAsNobody().isEmpty())
            users << true;
        return users;
    }
};

} // namespace

// Root restores in place a tree of nobody, who has swapped one of its folders for a link to
// a folder only root may write: nothing is created or replaced there, and every entry below
// the link is listed as not restored, a link standing in the way.
TEST_F(PelkanoRunRestoreSafeLang, AnInPlaceRestoreAsRootWritesNothingThroughALinkSwappedIn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root restoring the tree of another user";
    if (!WhyNotAsNobody().isEmpty())
        GTEST_SKIP() << "cannot hand the tree to nobody: " << WhyNotAsNobody().toStdString();
    const struct {
        const char* Swapped;   // below C:, the folder nobody swaps for the link
        const char* FirstLost; // the first entry not restored
    } cases[] = {
        {"HOME", "C:\\HOME\\TREE\\A.TXT"},
        {"HOME/TREE", "C:\\HOME\\TREE\\A.TXT"},
        {"HOME/TREE/SUB", "C:\\HOME\\TREE\\SUB\\B.TXT"},
    };
    QTemporaryDir secretDir;
    const QString secret = secretDir.path() + "/etc";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Swapped);
        SaveTree("HOME/TREE");
        GiveTreesToNobody();
        QDir(secret).removeRecursively();
        QDir().mkpath(secret);
        SetHostMode(secret, 0700);
        WriteHostFile(secret + "/A.TXT", "root's own");
        const quint64 inode = HostInode(secret + "/A.TXT");
        // What nobody may do in its own folders: move one away, put a link in its place.
        const QString swapped = CHost(c.Swapped);
        ASSERT_TRUE(QDir().rename(swapped, swapped + ".old"));
        ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(swapped).constData()),
                  0);

        const ToolRun run = Run({"--restore", "Daily", "--replace"});
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, 1) << run.Out.constData() << run.Err.constData();
        EXPECT_EQ(HostTree(secret), QStringList{"A.TXT"});
        EXPECT_EQ(ReadHostFile(secret + "/A.TXT"), "root's own");
        EXPECT_EQ(HostInode(secret + "/A.TXT"), inode);
        EXPECT_TRUE(IsLink(swapped));
        EXPECT_TRUE(run.Out.contains(NotRestored(c.FirstLost))) << run.Out.constData();
        EXPECT_TRUE(run.Out.contains(
            LangText("un lien symbolique est en travers du chemin", "a symbolic link stands in the way")
                .toUtf8()))
            << run.Out.constData();
    }
}

// A restore path that selects no copy is refused before anything is done, naming it; a name
// holding a colon, a backslash or a byte that is no UTF-8, typed as pelkano-run prints it,
// selects that name alone.
TEST_F(PelkanoRunRestoreSafeLang, APathThatSelectsNoCopyIsRefusedAndAPrintedNameSelectsIt) {
    const QByteArray odd[] = {"a:b", "a\\b", "x\xFFy"};
    const struct {
        const char* Typed;
        int Code;
        int Restored; // the index in odd of the only file restored, or -1
    } cases[] = {
        {"C:\\TREE\\typo", 2, -1},   {"C:\\TREE\\*.TXT", 2, -1}, {"C:\\TREE\\SUB\\A.TXT", 2, -1},
        {"C:\\TREE\\a:b", 0, 0},     {"C:\\TREE\\a%5Cb", 0, 1},  {"C:\\TREE\\x\\xFFy", 0, 2},
        {"c:\\tree\\x\\xffy", 0, 2},
    };
    for (const bool nobody : Users()) {
        AsNobody = nobody;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Typed) + (nobody ? " as nobody" : ""));
            FreshDrives();
            Source("TREE/A.TXT", "first");
            for (const QByteArray& name : odd)
                ::close(::open(QFile::encodeName(CHost("TREE/")).append(name).constData(),
                               O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\TREE", true, false}});
            const ToolRun saved = RunAs({"Daily"});
            ASSERT_EQ(saved.Code, 0) << saved.Out.constData() << saved.Err.constData();
            for (const QByteArray& name : odd)
                ASSERT_EQ(::unlink(QFile::encodeName(CHost("TREE/")).append(name).constData()), 0);
            QFile::remove(CHost("TREE/A.TXT"));

            const ToolRun run = RunAs({"--restore", "Daily", QString::fromUtf8(c.Typed)});
            ASSERT_TRUE(run.Ended);
            EXPECT_EQ(run.Code, c.Code) << run.Out.constData() << run.Err.constData();
            if (c.Code == 2) {
                EXPECT_EQ(run.Err, (LangText("pelkano-run: aucune copie ne correspond à ",
                                             "pelkano-run: no copy matches ") +
                                    QString::fromUtf8(c.Typed) + "\n")
                                       .toUtf8());
            }
            QList<QByteArray> expected;
            if (c.Restored >= 0)
                expected << odd[c.Restored];
            EXPECT_EQ(HostNames(CHost("TREE")), expected);
        }
    }
}

// --to naming a folder of the copies, or of a source, is refused: compared as host folders,
// so that a link or another spelling of the same folder is refused too.
TEST_F(PelkanoRunRestoreSafeLang, ToInsideTheCopiesOrASourceIsRefused) {
    QTemporaryDir elsewhere;
    const QString link = elsewhere.path() + "/to-copies";
    for (const bool nobody : Users()) {
        AsNobody = nobody;
        const struct {
            const char* Name;
            QString To;
            QByteArray Says;
        } cases[] = {
            {"the destination directory", FHost("BACKUP"), "--to"},
            {"a folder of the copies", FHost("BACKUP/TREE/SUB"), "--to"},
            {"a link to a folder of the copies", link, "--to"},
            {"the source directory", CHost("TREE"), "--to"},
            {"a folder of a source", CHost("TREE/SUB"), "--to"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (nobody ? " as nobody" : ""));
            SaveTree();
            QFile::remove(link);
            ASSERT_EQ(::symlink(QFile::encodeName(FHost("BACKUP/TREE")).constData(),
                                QFile::encodeName(link).constData()),
                      0);
            QFile::remove(CHost("TREE/A.TXT"));
            const QStringList sources = HostTree(C);
            const QStringList copies = HostTree(F);
            const ToolRun run = RunAs({"--restore", "Daily", "--to", c.To});
            ASSERT_TRUE(run.Ended);
            EXPECT_EQ(run.Code, 2) << run.Out.constData() << run.Err.constData();
            EXPECT_TRUE(run.Err.contains(c.Says)) << run.Err.constData();
            EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.constData();
            EXPECT_EQ(HostTree(C), sources);
            EXPECT_EQ(HostTree(F), copies);
        }
    }
}

// A restore killed in the middle leaves its temporary in the source folder: the next run
// neither saves it nor does --verify --extra list it, a restore leaves it out, and a
// restore that writes into that folder removes it; another live process's is kept.
TEST_F(PelkanoRunRestoreSafeLang, ALeftTemporaryIsNeverSavedAndTheNextRestoreSweepsIt) {
    for (const bool nobody : Users()) {
        AsNobody = nobody;
        SCOPED_TRACE(nobody ? "as nobody" : "as this user");
        QProcess live;
        live.start("sleep", {"60"});
        ASSERT_TRUE(live.waitForStarted(10000));
        const QString dead = ".pelkano-" + QString::number(EndedProcess()) + "-1.tmp";
        const QString alive = ".pelkano-" + QString::number(live.processId()) + "-1.tmp";
        SaveTree();
        // Given to nobody, the sources changed owner: saved again as nobody's files.
        if (nobody) {
            ASSERT_EQ(RunAs({"Daily"}).Code, 0);
        }
        WriteHostFile(CHost("TREE/") + dead, QByteArray(100000, 'd'));
        WriteHostFile(CHost("TREE/") + alive, "under way");
        WriteHostFile(FHost("BACKUP/TREE/SUB/") + dead, "left in the copies");
        WriteHostFile(CHost("TREE/NEW.TXT"), "new");

        const ToolRun saved = RunAs({"Daily"});
        EXPECT_EQ(saved.Code, 0) << saved.Out.constData() << saved.Err.constData();
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/TREE/NEW.TXT")), "new");
        EXPECT_EQ(Temporaries(F), QStringList{"BACKUP/TREE/SUB/" + dead});

        const ToolRun verify = RunAs({"--verify", "--extra", "Daily"});
        EXPECT_EQ(verify.Code, 0) << verify.Out.constData() << verify.Err.constData();
        EXPECT_FALSE(verify.Out.contains(".pelkano-")) << verify.Out.constData();

        // The restore writes A.TXT into C:\TREE: the dead temporary goes, the live one stays.
        QFile::remove(CHost("TREE/A.TXT"));
        const ToolRun restored = RunAs({"--restore", "Daily"});
        EXPECT_EQ(restored.Code, 0) << restored.Out.constData() << restored.Err.constData();
        EXPECT_EQ(ReadHostFile(CHost("TREE/A.TXT")), "first");
        EXPECT_EQ(Temporaries(C), QStringList{"TREE/" + alive});
        live.kill();
        live.waitForFinished(5000);
    }
}

// Why an entry is not restored, each in its own words: a target another program holds open
// for writing, a FIFO where the file belongs, a folder of copies replaced by a link.
TEST_F(PelkanoRunRestoreSafeLang, EachEntryNotRestoredSaysItsOwnReason) {
    QTemporaryDir elsewhere;
    WriteHostFile(elsewhere.path() + "/B.TXT", "not a copy");
    for (const bool nobody : Users()) {
        AsNobody = nobody;
        FreshDrives();
        Source("TREE/A.TXT", "first");
        Source("TREE/C.TXT", "third");
        Source("OTHER/E.TXT", "fourth");
        WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\TREE", true, true}, {"C:\\OTHER", true, true}});
        const ToolRun saved = RunAs({"Daily"});
        ASSERT_EQ(saved.Code, 0) << saved.Out.constData() << saved.Err.constData();
        WriteHostFile(CHost("TREE/A.TXT"), "edited");
        QFile::remove(CHost("TREE/C.TXT"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(CHost("TREE/C.TXT")).constData(), 0644), 0);
        QDir(CHost("OTHER")).removeRecursively();
        QDir(FHost("BACKUP/OTHER")).removeRecursively();
        ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                            QFile::encodeName(FHost("BACKUP/OTHER")).constData()),
                  0);
        if (nobody)
            GiveTreesToNobody();
        WriterHolding writer(CHost("TREE/A.TXT"));
        ASSERT_TRUE(writer.Ready);

        SCOPED_TRACE(nobody ? "as nobody" : "as this user");
        const ToolRun run = RunAs({"--restore", "Daily", "--replace"});
        writer.Release();
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, 1) << run.Out.constData() << run.Err.constData();
        const QByteArray lines[] = {
            NotRestored("C:\\TREE\\A.TXT") + LangText("ouvert en écriture par un autre programme",
                                                      "held open for writing by another program")
                                                 .toUtf8(),
            NotRestored("C:\\TREE\\C.TXT") +
                LangText("pas un fichier ordinaire (tube, socket ou périphérique)",
                         "not a regular file (a pipe, socket or device)")
                    .toUtf8(),
            NotRestored("F:\\BACKUP\\OTHER\\") +
                LangText("le dossier des copies est un lien symbolique (non suivi)",
                         "the folder of the copies is a symbolic link (not followed)")
                    .toUtf8(),
        };
        for (const QByteArray& line : lines)
            EXPECT_TRUE(run.Out.contains(line + '\n')) << line.constData() << "\n" << run.Out.constData();
        EXPECT_EQ(ReadHostFile(CHost("TREE/A.TXT")), "edited");
        EXPECT_FALSE(QFileInfo::exists(CHost("OTHER")));
    }
}
