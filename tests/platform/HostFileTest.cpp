// Whole-file access beside the executable: reading (missing versus failed), atomic
// replacement that never leaves a half-written file, copying, and the executable's path.

#include "TestSupport.h"

#include "platform/HostFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the whole-file functions on a throwaway folder and then checks the disk by other means: the
// test helpers, Qt and plain system calls. A typical test prepares entries under Dir, makes one
// call on PELKANO.PAR, then compares the contents, the permission bits and the full listing, so
// that a stray temporary fails it as surely as wrong data. HostFileMounted mounts a tiny file
// system over the same folder, which lets the path helpers work there unchanged. The HostExe tests
// need no fixture; the last of them starts this same binary again under other paths and reads what
// HostExeChild prints.
class HostFileTest : public ::testing::Test {
protected:
    // Created with the fixture, before SetUp runs, and removed with its contents when the fixture
    // is destroyed, after TearDown.
    QTemporaryDir Dir;
    QString Path(const QString& name) const { return Dir.path() + "/" + name; }
    // Every entry of the folder, hidden ones included: nothing must be left behind.
    QStringList Entries() const {
        // Hidden is needed because the temporaries begin with a dot, and System because Qt lists
        // pipes and dangling links only with it. Sorting by name lets the result be compared with
        // a fixed list.
        return QDir(Dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    static mode_t ModeOf(const QString& path) {
        // Zeroed first, so a path that cannot be reached gives mode 0 instead of stack garbage.
        // stat follows links, so for a link these are the bits of the file it reaches.
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        // Drops the file type and keeps the permission, set-id and sticky bits.
        return st.st_mode & 07777;
    }
};

} // namespace

TEST_F(HostFileTest, ReadTellsMissingFromFailed) {
    WriteHostFile(Path("PELKANO.PAR"), "@line\r\n&line\r\n");
    WriteHostFile(Path("EMPTY.PAR"), "");
    WriteHostFile(Path("plain"), "x");
    ASSERT_TRUE(QDir(Dir.path()).mkdir("ADIR.PAR"));
    // The pipe has no writer, so a plain blocking open for reading would hang the test instead of
    // failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("FIFO.PAR")).constData(), 0644), 0);

    struct Case {
        const char* Name;
        HostReadResult Expected;
        QByteArray Data;
    };
    const Case cases[] = {
        {"PELKANO.PAR", HostReadResult::Read, "@line\r\n&line\r\n"},
        {"EMPTY.PAR", HostReadResult::Read, ""},
        {"NONE.PAR", HostReadResult::Missing, ""},
        {"plain/INSIDE.PAR", HostReadResult::Missing, ""}, // under a file: cannot exist
        {"ADIR.PAR", HostReadResult::Failed, ""},          // a directory in its place
        {"FIFO.PAR", HostReadResult::Failed, ""},          // would block: never opened
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that a read replaces the buffer instead of appending to it,
        // and that a missing or failed read empties it.
        QByteArray data = "left over";
        EXPECT_EQ(HostReadFile(Path(c.Name), data), c.Expected) << c.Name;
        EXPECT_EQ(data, c.Data) << c.Name;
    }
}

TEST_F(HostFileTest, ReadsAFileLargerThanOneBuffer) {
    QByteArray big(300000, 'a');
    // A digit stands at every 1000th byte, for example '2' at 12000 because 12 % 10 is 2. Blocks
    // joined in the wrong order would then show, which they would not in a run of equal letters.
    for (int i = 0; i < big.size(); i += 1000)
        big[i] = char('0' + (i / 1000) % 10);
    WriteHostFile(Path("BIG"), big);
    QByteArray data;
    ASSERT_EQ(HostReadFile(Path("BIG"), data), HostReadResult::Read);
    EXPECT_EQ(data, big);
}

TEST_F(HostFileTest, AtomicWriteCreatesOrReplacesAndLeavesNoTemporary) {
    ASSERT_TRUE(HostWriteFileAtomic(Path("PELKANO.PAR"), "first"));
    EXPECT_EQ(ReadHostFile(Path("PELKANO.PAR")), "first");

    ASSERT_TRUE(HostWriteFileAtomic(Path("PELKANO.PAR"), "second, longer than the first"));
    EXPECT_EQ(ReadHostFile(Path("PELKANO.PAR")), "second, longer than the first");
    // Going from long to empty catches a write that reuses the old file without cutting it: the
    // old tail would still be there.
    ASSERT_TRUE(HostWriteFileAtomic(Path("PELKANO.PAR"), ""));
    EXPECT_EQ(ReadHostFile(Path("PELKANO.PAR")), "");
    EXPECT_EQ(Entries(), QStringList{"PELKANO.PAR"});
}

TEST_F(HostFileTest, ANewFileGetsWhatTheUmaskAllows) {
    const struct {
        mode_t Umask;
        // The expected bits are 0666 with the umask's bits taken away: 022 leaves 0644, and 0
        // leaves 0666.
        mode_t Expected;
    } cases[] = {{077, 0600}, {022, 0644}, {002, 0664}, {0, 0666}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.Umask);
        // The file must be new in each round; an existing one would pass on its own bits and the
        // umask would have no say.
        QFile::remove(Path("PELKANO.PAR"));
        // The umask belongs to the whole process. The result is kept in a variable and the umask
        // put back before the ASSERT, which would otherwise leave the test with the changed umask
        // in force.
        const mode_t saved = ::umask(c.Umask);
        const bool written = HostWriteFileAtomic(Path("PELKANO.PAR"), "new");
        ::umask(saved);
        ASSERT_TRUE(written);
        EXPECT_EQ(ModeOf(Path("PELKANO.PAR")), c.Expected);
        // A replaced file keeps its bits whatever the umask.
        ::umask(0777);
        // Under this umask a newly created file gets no permission bits at all, so the old mode
        // can only come back if it is set explicitly. EXPECT does not return on failure, so the
        // umask is restored either way.
        EXPECT_TRUE(HostWriteFileAtomic(Path("PELKANO.PAR"), "again"));
        ::umask(saved);
        EXPECT_EQ(ModeOf(Path("PELKANO.PAR")), c.Expected);
    }
}

// A parameter file that is a symbolic link: the file the link reaches gets the new
// contents, in its own folder, and the link stays a link.
TEST_F(HostFileTest, ALinkedFileIsReplacedWhereTheLinkLeads) {
    ASSERT_TRUE(QDir(Dir.path()).mkpath("real/deeper"));
    struct Case {
        const char* Name;
        const char* LinkTarget; // as written in the link
        const char* Reached;    // the file it reaches, under Dir
        bool Exists;
    };
    const Case cases[] = {
        {"relative", "real/deeper/P1", "real/deeper/P1", true},
        {"absolute", "", "real/P2", true}, // the absolute path of Reached
        {"link to a link", "hop", "real/P3", true},
        {"dangling", "real/NEW", "real/NEW", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString link = Path("PELKANO.PAR");
        // Removing a link deletes the link and not what it reaches. It has to go before the next
        // round, since symlink fails on a name already taken.
        QFile::remove(link);
        QFile::remove(Path("hop"));
        QString target = *c.LinkTarget ? QString(c.LinkTarget) : Path(c.Reached);
        // Builds a chain of two links, PELKANO.PAR to hop to real/P3. Stopping after the first
        // link would replace hop and leave real/P3 with its old contents.
        if (QString(c.LinkTarget) == "hop") {
            ASSERT_EQ(::symlink("real/P3", QFile::encodeName(Path("hop")).constData()), 0);
        }
        // In the dangling case nothing is written here, so the save itself has to create real/NEW.
        if (c.Exists)
            WriteHostFile(Path(c.Reached), "old");
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);

        ASSERT_TRUE(HostWriteFileAtomic(link, "new"));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // readlink adds no terminating zero; the zeroed buffer and the size less one supply it.
        char written[4096] = {};
        ASSERT_GT(::readlink(QFile::encodeName(link).constData(), written, sizeof written - 1), 0);
        EXPECT_EQ(QFile::decodeName(written), target) << "the link itself is unchanged";
        EXPECT_EQ(ReadHostFile(Path(c.Reached)), "new");
        // No temporary anywhere: neither beside the link nor beside the file reached.
        for (const QString& folder : {Dir.path(), Path("real"), Path("real/deeper")}) {
            const QStringList temps = QDir(folder).entryList({"*.tmp"}, QDir::Files | QDir::Hidden);
            EXPECT_EQ(temps, QStringList()) << folder.toStdString();
        }
    }
}

// Temporary files of killed saves: those of dead processes go at the next save, those of
// live processes and everything else stay.
TEST_F(HostFileTest, ASaveRemovesOnlyTheTemporariesOfDeadProcesses) {
    // A child that has ended and been reaped: its pid names no process.
    const pid_t child = ::fork();
    // _exit ends the child at once, without running the exit handlers or flushing the output
    // buffers it copied from the test process.
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    // Until it is reaped, an ended child still holds its pid and would look alive to a check by
    // signal.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const qint64 dead = child;
    QProcess sleeping;
    sleeping.start("sleep", {"60"});
    ASSERT_TRUE(sleeping.waitForStarted(10000));
    const qint64 live = sleeping.processId();
    ASSERT_GT(live, 0);
    // A pid the kernel never gives.
    const qint64 gone = QByteArray(ReadHostFile("/proc/sys/kernel/pid_max")).trimmed().toLongLong() + 1;
    ASSERT_GT(gone, 1);
    struct Case {
        QString Name;
        bool Kept;
    };
    // A removable name is a dot, the saved file's name, a pid, a counter and ".tmp". The last four
    // cases each break one part of it: a letter before the pid, no counter, another file's name,
    // no leading dot. They use a pid that cannot be alive, so only the name can save them.
    const QList<Case> cases = {
        {QString(".PELKANO.PAR.%1.0.tmp").arg(dead), false},
        {QString(".PELKANO.PAR.%1.7.tmp").arg(gone), false},
        {QString(".PELKANO.PAR.%1.0.tmp").arg(live), true},
        {QString(".PELKANO.PAR.%1.3.tmp").arg(qint64(::getpid())), true},
        {QString(".PELKANO.PAR.x%1.0.tmp").arg(gone), true},
        {QString(".PELKANO.PAR.%1.tmp").arg(gone), true},
        {QString(".OTHER.PAR.%1.0.tmp").arg(gone), true},
        {QString("PELKANO.PAR.%1.0.tmp").arg(gone), true},
    };
    for (const Case& c : cases)
        WriteHostFile(Path(c.Name), "left by a killed save");
    // The name fits the pattern and its pid is dead, so only being a directory keeps it.
    const QString deadFolder = QString(".PELKANO.PAR.%1.1.tmp").arg(gone);
    ASSERT_TRUE(QDir(Dir.path()).mkdir(deadFolder));
    WriteHostFile(Path("PELKANO.PAR"), "old");

    ASSERT_TRUE(HostWriteFileAtomic(Path("PELKANO.PAR"), "new"));
    EXPECT_EQ(ReadHostFile(Path("PELKANO.PAR")), "new");
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(Path(c.Name)), c.Kept) << c.Name.toStdString();
    EXPECT_TRUE(QFileInfo(Path(deadFolder)).isDir()) << "only files are removed";
    sleeping.kill();
    sleeping.waitForFinished(5000);
}

TEST_F(HostFileTest, AtomicWriteKeepsTheFilesPermissionBits) {
    // 0755 is the telling case: a new file starts from 0666 and never has execute bits, so they
    // must come from the file replaced.
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
        WriteHostFile(Path("PELKANO.PAR"), "old");
        ASSERT_EQ(::chmod(QFile::encodeName(Path("PELKANO.PAR")).constData(), mode), 0);
        ASSERT_TRUE(HostWriteFileAtomic(Path("PELKANO.PAR"), "new"));
        EXPECT_EQ(ModeOf(Path("PELKANO.PAR")), mode) << std::oct << mode;
    }
}

TEST_F(HostFileTest, AtomicWriteOverADirectoryFailsAndRemovesItsTemporary) {
    ASSERT_TRUE(QDir(Dir.path()).mkpath("PELKANO.PAR/inside"));
    EXPECT_FALSE(HostWriteFileAtomic(Path("PELKANO.PAR"), "data"));
    EXPECT_TRUE(QFileInfo(Path("PELKANO.PAR/inside")).isDir());
    EXPECT_EQ(Entries(), QStringList{"PELKANO.PAR"});
}

// A pipe, or a link to one (as a link to a device would be), is never replaced by a
// regular file: the write fails and the entry stays what it was.
TEST_F(HostFileTest, AtomicWriteOverSomethingElseThanAFileFailsAndLeavesIt) {
    const QString pipe = Path("PIPE");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(pipe, Path("LINKED.PAR")));
    for (const char* name : {"PIPE", "LINKED.PAR"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(HostWriteFileAtomic(Path(name), "data"));
        // Looks at the pipe itself in both rounds, so a write through LINKED.PAR that replaced its
        // target would be noticed.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        EXPECT_EQ(Entries(), QStringList({"LINKED.PAR", "PIPE"}));
    }
}

TEST_F(HostFileTest, AtomicWriteIntoAMissingFolderFails) {
    EXPECT_FALSE(HostWriteFileAtomic(Path("NOFOLDER/PELKANO.PAR"), "data"));
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(HostFileTest, AtomicWriteStepsOverAnyNameAlreadyTakenForItsTemporary) {
    // What an earlier crash could have left: the first temporary names, taken by a
    // file and by a directory. Neither is reused nor touched.
    const QString prefix = Path(".PELKANO.PAR.%1.").arg(qint64(::getpid()));
    WriteHostFile(prefix + "0.tmp", "stale");
    ASSERT_TRUE(QDir().mkdir(prefix + "1.tmp"));
    WriteHostFile(Path("PELKANO.PAR"), "old");

    ASSERT_TRUE(HostWriteFileAtomic(Path("PELKANO.PAR"), "new"));
    EXPECT_EQ(ReadHostFile(Path("PELKANO.PAR")), "new");
    EXPECT_EQ(ReadHostFile(prefix + "0.tmp"), "stale");
    EXPECT_TRUE(QFileInfo(prefix + "1.tmp").isDir());
    // The saved file and the two entries placed above; the temporary actually used is gone.
    EXPECT_EQ(Entries().size(), 3);
}

// A small file system of our own, so that "disk full" and "read-only" hold for root.
class HostFileMounted : public HostFileTest {
protected:
    void SetUp() override {
        // Mounting takes privileges that an ordinary user usually lacks, so the test is skipped
        // there, not failed.
        if (::mount("tmpfs", QFile::encodeName(Dir.path()).constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small file system here";
        Mounted = true;
    }
    void TearDown() override {
        // Must come before Dir is destroyed, because a folder that is still a mount point cannot
        // be removed. MNT_DETACH takes the mount out of the tree even while something holds it
        // open.
        if (Mounted)
            ::umount2(QFile::encodeName(Dir.path()).constData(), MNT_DETACH);
    }
    // TearDown runs even after SetUp has skipped the test; this keeps it from unmounting what was
    // never mounted.
    bool Mounted = false;
};

TEST_F(HostFileMounted, AFullDiskLeavesThePreviousFileWhole) {
    WriteHostFile(Path("PELKANO.PAR"), "the procedures");
    // 256 KiB into a 64 KiB file system cannot fit, so the new contents fail before they may take
    // the old file's place.
    EXPECT_FALSE(HostWriteFileAtomic(Path("PELKANO.PAR"), QByteArray(256 * 1024, 'x')));
    EXPECT_EQ(ReadHostFile(Path("PELKANO.PAR")), "the procedures");
    EXPECT_EQ(Entries(), QStringList{"PELKANO.PAR"});
}

TEST_F(HostFileMounted, AReadOnlyFolderLeavesThePreviousFileWhole) {
    WriteHostFile(Path("PELKANO.PAR"), "the procedures");
    // The file has to be written before this remount. A remount ignores the source and type, hence
    // the null pointers.
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(Dir.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                      "size=64k"),
              0);
    EXPECT_FALSE(HostWriteFileAtomic(Path("PELKANO.PAR"), "changed"));
    EXPECT_FALSE(HostCopyFile(Path("PELKANO.PAR"), Path("PELKANO.BAK")));
    EXPECT_EQ(ReadHostFile(Path("PELKANO.PAR")), "the procedures");
    EXPECT_EQ(Entries(), QStringList{"PELKANO.PAR"});
}

TEST_F(HostFileTest, CopyKeepsContentsAndPermissionBits) {
    // The length is given because of the zero byte: without it the array would end after the first
    // byte. The two escapes and seven letters make 9.
    WriteHostFile(Path("PELKANO.PAR"), QByteArray("\xff\x00garbled", 9));
    ASSERT_EQ(::chmod(QFile::encodeName(Path("PELKANO.PAR")).constData(), 0600), 0);
    WriteHostFile(Path("PELKANO.BAK"), "an older copy");

    ASSERT_TRUE(HostCopyFile(Path("PELKANO.PAR"), Path("PELKANO.BAK")));
    EXPECT_EQ(ReadHostFile(Path("PELKANO.BAK")), QByteArray("\xff\x00garbled", 9));
    EXPECT_EQ(ModeOf(Path("PELKANO.BAK")), mode_t(0600));
    EXPECT_EQ(ReadHostFile(Path("PELKANO.PAR")), QByteArray("\xff\x00garbled", 9));
}

TEST_F(HostFileTest, CopyFailsWithoutASourceOrOntoADirectory) {
    // The second check makes sure that a failed copy does not leave an empty target behind.
    EXPECT_FALSE(HostCopyFile(Path("NONE"), Path("COPY")));
    EXPECT_FALSE(HostFileExists(Path("COPY")));

    WriteHostFile(Path("SOURCE"), "data");
    ASSERT_TRUE(QDir(Dir.path()).mkpath("COPY/inside"));
    EXPECT_FALSE(HostCopyFile(Path("SOURCE"), Path("COPY")));
    EXPECT_TRUE(QFileInfo(Path("COPY/inside")).isDir());
    EXPECT_EQ(Entries(), QStringList({"COPY", "SOURCE"}));
}

TEST_F(HostFileTest, ExistsForFilesAndFolders) {
    WriteHostFile(Path("FILE"), "");
    ASSERT_TRUE(QDir(Dir.path()).mkdir("FOLDER"));
    EXPECT_TRUE(HostFileExists(Path("FILE")));
    EXPECT_TRUE(HostFileExists(Path("FOLDER")));
    EXPECT_FALSE(HostFileExists(Path("NONE")));
}

TEST(HostExe, PathIsTheRunningBinaryAndItsFolderEndsWithASlash) {
    const QString exe = HostExePath();
    EXPECT_EQ(exe, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    const QString dir = HostExeDir();
    EXPECT_TRUE(dir.endsWith('/'));
    // The folder keeps the path the program was started by, while HostExePath has its links
    // resolved, so the two are compared only after resolving.
    EXPECT_EQ(QFileInfo(dir + QFileInfo(exe).fileName()).canonicalFilePath(), exe);
}

// Run only by HostExe.FolderIsThatOfThePathStartedAs, in a process of its own: prints the
// folder this process sees as its own.
TEST(HostExeChild, DISABLED_PrintsItsFolder) {
    // The marker lets the parent test find this line among the test framework's own output.
    std::printf("EXEDIR=%s\n", HostExeDir().toUtf8().constData());
}

TEST(HostExe, FolderIsThatOfThePathStartedAs) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString top = root.path();
    ASSERT_TRUE(QDir(top).mkpath("home/.local/share/pelkano"));
    ASSERT_TRUE(QDir(top).mkpath("copy"));
    ASSERT_TRUE(QDir(top).mkpath("real"));
    const QString user = top + "/home/.local/share/pelkano/";
    ASSERT_TRUE(QFile::link(self, user + "pelkano"));
    ASSERT_TRUE(QFile::copy(self, top + "/copy/pelkano"));
    ASSERT_TRUE(QFile::link(top + "/home", top + "/linkedhome"));
    // A hard link cannot cross file systems, so it is made to the copy inside root and not to the
    // running binary, which may be on another one.
    ASSERT_EQ(::link(QFile::encodeName(top + "/copy/pelkano").constData(),
                     QFile::encodeName(top + "/real/hard").constData()),
              0);

    struct Case {
        const char* Name;
        QString WorkingDir;
        QString StartedAs;
        QString Expected;
    };
    // The expected folder is the one named on starting, made absolute and without "." parts, but
    // with its links left as they are: the per-user link gives the link's folder, not the
    // binary's, and linkedhome stays in the path.
    const Case cases[] = {
        {"a link in the per-user folder", "/", user + "pelkano", user},
        {"the same link, relative", user, "./pelkano", user},
        {"relative through sub-folders", top, "home/./.local/share/pelkano/pelkano", user},
        {"a folder reached through a linked folder", "/", top + "/linkedhome/.local/share/pelkano/pelkano",
         top + "/linkedhome/.local/share/pelkano/"},
        {"a copy", "/", top + "/copy/pelkano", top + "/copy/"},
        {"a hard link of the copy", top + "/real", "./hard", top + "/real/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The "sh" after the script becomes $0, so the working folder is $1 and the program $2;
        // passed this way, they need no quoting of their own. The filter limits the child to the
        // one printing test, which keeps it from starting further children.
        QProcess child;
        // The shell starts the program exactly as named (exec keeps the path given).
        child.start("/bin/sh", {"-c",
                                "cd \"$1\" && exec \"$2\" --gtest_also_run_disabled_tests "
                                "--gtest_filter=HostExeChild.DISABLED_PrintsItsFolder",
                                "sh", c.WorkingDir, c.StartedAs});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const qsizetype at = out.indexOf("EXEDIR=");
        ASSERT_GE(at, 0) << out.toStdString();
        // Skips the 7 characters of "EXEDIR=" and takes the rest of that line.
        EXPECT_EQ(out.mid(at + 7).section('\n', 0, 0), c.Expected);
    }
}
