// Links and special files in the trees of real runs: a symbolic link is saved as a link
// with its own target text and never followed, whatever it leads to; an entry that changed
// kind between runs moves its copy aside as an entry; a link swapped in for a listed file is
// refused before anything is read; a file of several names whose copy failed under one of
// them stays marked as modified; sockets and FIFOs are left out.
#include "AsNobody.h"
#include "EngineSupport.h"
#include "engine/Walk.h"
#include "platform/DosFaults.h"
#include "platform/DosFind.h"
#include "platform/DosFolder.h"

#include <QDirIterator>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

bool IsLink(const QString& hostPath) {
    struct stat st {};
    return ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QByteArray LinkText(const QString& hostPath) {
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(hostPath).constData(), text, sizeof text);
    return n < 0 ? QByteArray("<not a link>") : QByteArray(text, int(n));
}

void MakeLink(const QByteArray& text, const QString& at) {
    QDir().mkpath(QFileInfo(at).path());
    ASSERT_EQ(::symlink(text.constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
}

// Removes whatever stands at a host path, a link itself and never what it leads to.
void RemoveEntry(const QString& hostPath) {
    if (IsLink(hostPath) || QFileInfo(hostPath).isFile())
        ASSERT_EQ(::unlink(QFile::encodeName(hostPath).constData()), 0);
    else
        ASSERT_TRUE(QDir(hostPath).removeRecursively());
}

// Whether anything wrote an archive stamp on the file itself.
bool HasArchiveStamp(const QString& hostPath) {
    char value[64];
    return ::lgetxattr(QFile::encodeName(hostPath).constData(), "user.pelkano.archive", value,
                       sizeof value) >= 0;
}

// The regular files below a host folder (links not followed), relative to it.
QStringList RegularFilesBelow(const QString& folder) {
    QStringList files;
    for (const QString& entry : HostTree(folder)) {
        struct stat st {};
        if (::lstat(QFile::encodeName(folder + "/" + entry).constData(), &st) == 0 && S_ISREG(st.st_mode))
            files << entry;
    }
    return files;
}

} // namespace

class LinkTest : public EngineTest {
public:
    using EngineTest::CHost;
    using EngineTest::Command;
    using EngineTest::FHost;
    using EngineTest::MapDrivesUnder;
    using EngineTest::Source;

    void RunAll(const QStringList& commands) {
        StartRun(Ctx);
        for (const QString& command : commands)
            RunCommand(Ctx, CommandOfLine(command));
    }
    QStringList Failed() const { return In.Strings(); }
    // Empty source and destination drives.
    void Fresh() {
        for (const QString& drive : {C, F}) {
            QDir(drive).removeRecursively();
            QDir().mkpath(drive);
        }
    }

    // Every kind of link, saved as itself by a run of modified files; nothing they lead to
    // is opened, copied or marked, and the next run finds them all saved.
    void SavesLinksOfEveryKindAsLinks() {
        QTemporaryDir outside;
        const QString secret = outside.path() + "/SECRET.TXT";
        const QString fifo = outside.path() + "/FIFO";
        WriteHostFile(secret, "secret");
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        Source("DATA/TARGETS/INSIDE.TXT", "inside");
        struct Case {
            const char* Name;
            QByteArray Text;
        };
        const Case cases[] = {
            {"TO_INSIDE", "../TARGETS/INSIDE.TXT"},
            {"TO_OUTSIDE", QFile::encodeName(secret)},
            {"TO_FOLDER", "../TARGETS"},
            {"TO_OUTSIDE_FOLDER", QFile::encodeName(outside.path())},
            {"DANGLING", "NOTHING/THERE"},
            {"TO_DEVICE", "/dev/zero"},
            {"TO_FIFO", QFile::encodeName(fifo)},
            {"TO_KMSG", "/proc/kmsg"},
            {"TO_ITSELF", "TO_ITSELF"},
            {".HIDDEN", "../TARGETS/INSIDE.TXT"},
        };
        qint64 textBytes = 0;
        for (const Case& c : cases) {
            MakeLink(c.Text, CHost(QString("DATA/LINKS/") + c.Name));
            textBytes += c.Text.size();
        }
        alarm(60); // a run that reads through a link to a FIFO or kmsg ends the test program
        RunAll({Command("C:\\DATA", true, true)});
        alarm(0);
        EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
        EXPECT_EQ(State.FileCount, 1 + qint64(std::size(cases)));
        EXPECT_EQ(State.TotalBytes, 6 + textBytes);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            const QString copy = FHost(QString("BACKUP/DATA/LINKS/") + c.Name);
            EXPECT_TRUE(IsLink(copy));
            EXPECT_EQ(LinkText(copy), c.Text);
        }
        // The file a link leads to is saved by its own name only.
        EXPECT_EQ(RegularFilesBelow(F), QStringList({"BACKUP/DATA/TARGETS/INSIDE.TXT"}));
        EXPECT_FALSE(ArchiveSet("C:\\DATA\\TARGETS\\INSIDE.TXT"));
        EXPECT_EQ(HostTree(outside.path()), QStringList({"FIFO", "SECRET.TXT"}));
        EXPECT_EQ(ReadHostFile(secret), "secret");
        EXPECT_FALSE(HasArchiveStamp(secret)) << "an attribute was written through a link";

        RunAll({Command("C:\\DATA", true, true)});
        EXPECT_TRUE(In.IsEmpty());
        EXPECT_EQ(State.FileCount, 0) << "links already saved count as not modified";
    }

    // Two names of one file, one of whose copies fails: the file stays marked as modified
    // whichever name fails and whenever the other one's attribute was cleared, and the next
    // run saves the name that failed.
    void KeepsAFileOfSeveralNamesModifiedWhileOneNameFails() {
        // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
        const DosFaultScope kept(DosFaultNoMoveAside, true);
        struct Case {
            const char* Name;
            const char* Blocked; // below the destination's copies of C:\DATA
            bool FlushAtOnce;    // the other name's attribute cleared before the failure
            bool TwoCommands;
        };
        const Case cases[] = {
            {"the first name walked fails", "H1", false, false},
            {"the second name fails once the first was cleared", "SUB/H2", true, false},
            {"the second name fails while the first waits for its flush", "SUB/H2", false, false},
            {"the names in two commands, the second fails", "SUB/H2", true, true},
            {"the names in two commands, the first fails", "H1", true, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            Fresh();
            Source("DATA/H1", "one file, two names");
            Source("DATA/OTHER.TXT", "other");
            QDir().mkpath(CHost("DATA/SUB"));
            ASSERT_EQ(::link(QFile::encodeName(CHost("DATA/H1")).constData(),
                             QFile::encodeName(CHost("DATA/SUB/H2")).constData()),
                      0);
            QDir().mkpath(FHost(QString("BACKUP/DATA/") + c.Blocked)); // a folder takes the copy's place
            Ctx.Pending.IntervalMs = c.FlushAtOnce ? 0 : 60000;
            Ctx.Pending.Background = !c.FlushAtOnce;
            const QStringList commands = c.TwoCommands ? QStringList{Command("C:\\DATA", false, true),
                                                                     Command("C:\\DATA\\SUB", false, true)}
                                                       : QStringList{Command("C:\\DATA", true, true)};
            RunAll(commands);
            const QString blocked = "C:\\DATA\\" + QString(c.Blocked).replace('/', '\\');
            EXPECT_EQ(Failed(), QStringList{blocked});
            EXPECT_TRUE(ArchiveSet("C:\\DATA\\H1"));
            EXPECT_TRUE(ArchiveSet("C:\\DATA\\SUB\\H2"));
            EXPECT_FALSE(ArchiveSet("C:\\DATA\\OTHER.TXT"));

            QDir(FHost(QString("BACKUP/DATA/") + c.Blocked)).removeRecursively();
            RunAll(commands);
            EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
            EXPECT_EQ(State.RunFileCount, 2) << "both names saved again";
            EXPECT_EQ(ReadHostFile(FHost(QString("BACKUP/DATA/") + c.Blocked)), "one file, two names");
            RunAll(commands);
            EXPECT_EQ(State.RunFileCount, 0);
            Ctx.Pending.IntervalMs = FlushIntervalMs;
            Ctx.Pending.Background = true;
        }
    }
};

TEST_F(LinkTest, LinksOfEveryKindAreSavedAsLinksAndNeverFollowed) {
    SavesLinksOfEveryKindAsLinks();
}

TEST_F(LinkTest, AFailedNameOfAFileOfSeveralNamesKeepsItModified) {
    KeepsAFileOfSeveralNamesModifiedWhileOneNameFails();
}

// A file of several names, modified: every name is saved, the attribute they share is
// cleared once all are copied, and the next run saves nothing. A flush that lands while
// another name is being copied (the copy threads make that the common case) must not make
// that copy look changed.
TEST_F(LinkTest, AFileOfSeveralNamesIsMarkedOnceAllItsNamesAreCopied) {
    struct Case {
        const char* Name;
        int Threads;
        int Names;
        qint64 Size;
    };
    const Case cases[] = {
        {"two names, a flush landing inside the second copy", 0, 2, 100000},
        {"eight names, a flush landing inside every later copy", 0, 8, 100000},
        {"eight names of a large file, copied side by side", 4, 8, qint64(8) << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        const QByteArray data = Pattern(c.Size);
        Source("DATA/N0", data);
        Source("DATA/ALONE.TXT", "alone");
        QStringList names{"DATA/N0"};
        for (int i = 1; i < c.Names; ++i) {
            names << QString("DATA/N%1").arg(i);
            ASSERT_EQ(::link(QFile::encodeName(CHost("DATA/N0")).constData(),
                             QFile::encodeName(CHost(names.back())).constData()),
                      0);
        }
        AgeHostFile(CHost("DATA/N0"));
        const DosFaultScope threads(SetRunCopyThreads, c.Threads);
        Ctx.Pending.IntervalMs = 0;
        {
            // On the run's own thread, the flush of the names copied so far lands from a
            // step inside the next copy, once its source is open and its temporary made, as
            // it does beside the copy threads.
            bool flushing = false;
            const QString copies = FHost("BACKUP/DATA");
            const AtEveryRunStep landFlushes([&] {
                if (c.Threads != 0 || flushing ||
                    QDir(copies).entryList({".pelkano-*"}, QDir::Files | QDir::Hidden).isEmpty())
                    return;
                flushing = true;
                FlushPendingClears(Ctx.Pending);
                flushing = false;
            });
            RunAll({Command("C:\\DATA", true, true)});
        }
        EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
        EXPECT_EQ(State.RunFileCount, c.Names + 1);
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(ReadHostFile(FHost("BACKUP/" + name)) == data) << "the copy holds the file";
            EXPECT_FALSE(ArchiveSet("C:\\" + QString(name).replace('/', '\\')));
        }
        RunAll({Command("C:\\DATA", true, true)});
        EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
        EXPECT_EQ(State.RunFileCount, 0) << "nothing changed";
        Ctx.Pending.IntervalMs = FlushIntervalMs;
    }
}

// The tree the run once lost files in: each of two folders holds a link to the other's
// file of the same name. Every run of modified files saves exactly what changed.
TEST_F(LinkTest, OnlyModifiedSavesALinkWhenTheDestinationLacksTheSameLink) {
    Source("DOC/liblzma5/THANKS", "thanks");
    MakeLink("../liblzma5/THANKS", CHost("DOC/liblzma-dev/THANKS"));
    Source("DOC/liblzma-dev/NEWS", "news");
    MakeLink("../liblzma-dev/NEWS", CHost("DOC/liblzma5/NEWS"));
    const QString link = FHost("BACKUP/DOC/liblzma-dev/THANKS");
    struct Step {
        const char* Name;
        std::function<void()> Change;
        bool SaveAll;
        bool Simulate;
        qint64 Saved;
        QByteArray Text; // the link's copy afterwards
    };
    const Step steps[] = {
        {"first run", [] {}, false, false, 4, "../liblzma5/THANKS"},
        {"nothing changed", [] {}, false, false, 0, "../liblzma5/THANKS"},
        {"the link leads elsewhere",
         [this] {
             RemoveEntry(CHost("DOC/liblzma-dev/THANKS"));
             MakeLink("../liblzma5/NEWS", CHost("DOC/liblzma-dev/THANKS"));
         },
         false, true, 1, "../liblzma5/THANKS"}, // counted by a simulation, which changes nothing
        {"saved once it leads elsewhere", [] {}, false, false, 1, "../liblzma5/NEWS"},
        {"its copy removed", [&] { RemoveEntry(link); }, false, false, 1, "../liblzma5/NEWS"},
        {"a file put in its copy's place",
         [&] {
             RemoveEntry(link);
             WriteHostFile(link, "not a link");
         },
         false, false, 1, "../liblzma5/NEWS"},
        {"save all files", [] {}, true, false, 4, "../liblzma5/NEWS"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        s.Change();
        State.OptSaveAll = s.SaveAll;
        State.OptSimulate = s.Simulate;
        RunAll({Command("C:\\DOC", true, true)});
        EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
        EXPECT_EQ(State.FileCount, s.Saved);
        EXPECT_TRUE(IsLink(link));
        EXPECT_EQ(LinkText(link), s.Text);
        // Each file is saved under its own name: neither is ever passed over through the
        // other folder's link.
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DOC/liblzma5/THANKS")), "thanks");
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DOC/liblzma-dev/NEWS")), "news");
        EXPECT_EQ(LinkText(FHost("BACKUP/DOC/liblzma5/NEWS")), "../liblzma-dev/NEWS");
        EXPECT_FALSE(ArchiveSet("C:\\DOC\\liblzma5\\THANKS"));
    }
}

namespace {

enum class Kind { File, Link, Folder, LinkToOutside };

struct KindChange {
    Kind Before;
    Kind After;
};

} // namespace

// An entry that changed kind between two runs: its copy is moved aside as an entry, a link in
// the destination itself and never what it leads to, and the copy is what the entry is now.
TEST_F(LinkTest, AnEntryThatChangedKindReplacesItsCopyAsAnEntry) {
    const KindChange cases[] = {
        {Kind::Link, Kind::File},          {Kind::File, Kind::Link},
        {Kind::Link, Kind::Folder},        {Kind::Folder, Kind::Link},
        {Kind::Link, Kind::Link},          {Kind::LinkToOutside, Kind::Folder},
        {Kind::LinkToOutside, Kind::File}, {Kind::Folder, Kind::LinkToOutside},
    };
    QTemporaryDir outside;
    WriteHostFile(outside.path() + "/OUTSIDE.TXT", "outside");
    WriteHostFile(outside.path() + "/X/IN.TXT", "outside, as the folder's file");
    const auto make = [&](Kind kind, int version) {
        const QString at = CHost("DATA/X");
        const QByteArray v = QByteArray::number(version);
        switch (kind) {
        case Kind::File:
            Source("DATA/X", "file v" + v);
            break;
        case Kind::Link:
            MakeLink("target v" + v, at);
            break;
        case Kind::Folder:
            Source("DATA/X/IN.TXT", "in v" + v);
            Source("DATA/X/DEEP/MORE.TXT", "more v" + v);
            break;
        case Kind::LinkToOutside:
            MakeLink(QFile::encodeName(outside.path() + (version == 1 ? "/X" : "/OUTSIDE.TXT")), at);
            break;
        }
    };
    const auto check = [&](Kind kind, int version) {
        const QString copy = FHost("BACKUP/DATA/X");
        const QByteArray v = QByteArray::number(version);
        switch (kind) {
        case Kind::File:
            EXPECT_FALSE(IsLink(copy));
            EXPECT_EQ(ReadHostFile(copy), "file v" + v);
            break;
        case Kind::Link:
            EXPECT_EQ(LinkText(copy), "target v" + v);
            break;
        case Kind::Folder:
            EXPECT_FALSE(IsLink(copy));
            EXPECT_EQ(HostTree(copy), QStringList({"DEEP", "DEEP/MORE.TXT", "IN.TXT"}));
            EXPECT_EQ(ReadHostFile(copy + "/IN.TXT"), "in v" + v);
            break;
        case Kind::LinkToOutside:
            EXPECT_EQ(LinkText(copy),
                      QFile::encodeName(outside.path() + (version == 1 ? "/X" : "/OUTSIDE.TXT")));
            break;
        }
    };
    for (const KindChange& c : cases) {
        SCOPED_TRACE(QString("from kind %1 to kind %2").arg(int(c.Before)).arg(int(c.After)).toStdString());
        Fresh();
        make(c.Before, 1);
        RunAll({Command("C:\\DATA", true, true)});
        ASSERT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
        check(c.Before, 1);
        RemoveEntry(CHost("DATA/X"));
        make(c.After, 2);
        RunAll({Command("C:\\DATA", true, true)});
        EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
        check(c.After, 2);
        EXPECT_EQ(HostTree(outside.path()), QStringList({"OUTSIDE.TXT", "X", "X/IN.TXT"}));
        EXPECT_EQ(ReadHostFile(outside.path() + "/OUTSIDE.TXT"), "outside");
        EXPECT_EQ(ReadHostFile(outside.path() + "/X/IN.TXT"), "outside, as the folder's file");
    }
}

// A link, FIFO or device put in place of a file between the listing and the copy is
// refused before anything is read from it; the review's retry saves a link as a link.
TEST_F(LinkTest, ALinkOrFifoSwappedInForAListedFileIsRefused) {
    QTemporaryDir outside;
    const QString secret = outside.path() + "/SECRET.TXT";
    const QString fifo = outside.path() + "/FIFO";
    WriteHostFile(secret, "secret of another user");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    struct Case {
        const char* Name;
        std::function<void(const QString& at)> Plant;
        int Error;
        bool RetrySaves; // as a link
    };
    const Case cases[] = {
        {"a link to another user's file", [&](const QString& at) { MakeLink(QFile::encodeName(secret), at); },
         ELOOP, true},
        {"a link to a FIFO", [&](const QString& at) { MakeLink(QFile::encodeName(fifo), at); }, ELOOP, true},
        {"a link to a terminal", [](const QString& at) { MakeLink("/dev/tty", at); }, ELOOP, true},
        {"a FIFO", [](const QString& at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0644), 0); },
         ENXIO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Source("DATA/ONE.BIN", Pattern(2 << 20));
        Source("DATA/TWO.BIN", Pattern(2 << 20, 'b'));
        // The file the walk copies second is swapped while the first is copied.
        DosFolder data;
        std::vector<DosDirEntry> listed;
        ASSERT_TRUE(DosOpenFolder("C:\\DATA", data));
        ASSERT_TRUE(DosListFolder(data, listed));
        ASSERT_EQ(listed.size(), 2u);
        const QString victim = listed[1].Name;
        {
            RewriteDuringCopy swap(FHost("BACKUP/DATA"), [&] {
                RemoveEntry(CHost("DATA/" + victim));
                c.Plant(CHost("DATA/" + victim));
            });
            alarm(60); // a copy that reads the FIFO or the terminal ends the test program
            RunAll({Command("C:\\DATA", false, false)});
            alarm(0);
            ASSERT_TRUE(swap.Done);
        }
        ASSERT_EQ(Failed(), QStringList{"C:\\DATA\\" + victim});
        EXPECT_EQ(Reasons().value(0), (TFailReason{TFailCause::System, c.Error}))
            << std::strerror(Reasons().value(0).Error);
        EXPECT_EQ(RegularFilesBelow(F), QStringList{"BACKUP/DATA/" + listed[0].Name});
        EXPECT_FALSE(HasArchiveStamp(secret));

        RetryDiscarded(Ctx);
        EXPECT_EQ(In.IsEmpty(), c.RetrySaves);
        EXPECT_EQ(IsLink(FHost("BACKUP/DATA/" + victim)), c.RetrySaves);
        if (c.RetrySaves) {
            EXPECT_EQ(LinkText(FHost("BACKUP/DATA/" + victim)), LinkText(CHost("DATA/" + victim)));
        }
        EXPECT_EQ(ReadHostFile(secret), "secret of another user");
    }
}

// A destination that cannot hold links: the link goes to the review with that reason, and
// its retry saves it once the destination can.
TEST_F(LinkTest, ALinkTheDestinationCannotHoldGoesToTheReviewWithItsReason) {
    Source("DATA/A.TXT", "a");
    MakeLink("A.TXT", CHost("DATA/LINK"));
    {
        const DosFaultScope noLinks(DosFaultNoLinks, true);
        RunAll({Command("C:\\DATA", false, true)});
        ASSERT_EQ(Failed(), QStringList{"C:\\DATA\\LINK"});
        EXPECT_EQ(Reasons().value(0), (TFailReason{TFailCause::NoLinks, EPERM}));
        EXPECT_EQ(State.FileCount, 1);
        RetryDiscarded(Ctx);
        ASSERT_EQ(Failed(), QStringList{"C:\\DATA\\LINK"});
        EXPECT_EQ(Reasons().value(0).Cause, TFailCause::NoLinks);
    }
    EXPECT_EQ(HostTree(FHost("BACKUP/DATA")), QStringList{"A.TXT"}) << "no temporary left";
    RetryDiscarded(Ctx);
    EXPECT_TRUE(In.IsEmpty());
    EXPECT_EQ(LinkText(FHost("BACKUP/DATA/LINK")), "A.TXT");
    EXPECT_EQ(State.RunFileCount, 2);
}

// A folder of the destination that holds copies this run made from other sources is not
// removed for a link of the same path (two commands whose sources share a path below
// their drives), nor a link this run saved for a folder.
TEST_F(LinkTest, ALinkNeverReplacesCopiesOfThisRunFromOtherSources) {
    const QString d = Drives.Map('D');
    struct Case {
        const char* Name;
        bool LinkFirst;
    };
    for (const Case& c : {Case{"the folder saved first", false}, Case{"the link saved first", true}}) {
        SCOPED_TRACE(c.Name);
        Fresh();
        QDir(d).removeRecursively();
        QDir().mkpath(d);
        Source("DATA/X/IN.TXT", "a file of drive C:");
        MakeLink("elsewhere", d + "/DATA/X");
        const QString folderCommand = Command("C:\\DATA", true, false);
        const QString linkCommand = Command("D:\\DATA", true, false);
        RunAll(c.LinkFirst ? QStringList{linkCommand, folderCommand}
                           : QStringList{folderCommand, linkCommand});
        EXPECT_EQ(Failed(), QStringList{c.LinkFirst ? "C:\\DATA\\X\\IN.TXT" : "D:\\DATA\\X"});
        if (c.LinkFirst)
            EXPECT_EQ(LinkText(FHost("BACKUP/DATA/X")), "elsewhere");
        else
            EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/X/IN.TXT")), "a file of drive C:");
    }
}

// ---- As an ordinary user, where the permission bits of the trees count

namespace {

const char* const NobodyRoot = "PELKANO_TEST_LINKS_ROOT";

} // namespace

// Run only as the ordinary user, by the test below, over folders it was given.
TEST_F(LinkTest, DISABLED_AsOrdinaryUser) {
    const QString root = qEnvironmentVariable(NobodyRoot);
    ASSERT_FALSE(root.isEmpty());
    MapDrivesUnder(root);
    SavesLinksOfEveryKindAsLinks();
    Fresh();
    KeepsAFileOfSeveralNamesModifiedWhileOneNameFails();
}

TEST(LinksAsNobody, LinksAndFilesOfSeveralNamesAsAnOrdinaryUser) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir root;
    ASSERT_TRUE(GiveToNobody(root.path()));
    QProcessEnvironment extra;
    extra.insert(NobodyRoot, root.path());
    const NobodyRun run = RunAsNobody("LinkTest.DISABLED_AsOrdinaryUser", extra);
    EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}
