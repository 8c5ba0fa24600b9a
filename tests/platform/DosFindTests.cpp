// Directory searches: listings of folders and look-ups of one entry.
#include "DosByPath.h"
#include "DosTestSupport.h"
#include "base/Texts.h"
#include "platform/DosAttr.h"
#include "platform/DosFaults.h"
#include "platform/DosFind.h"
#include "platform/DosFolder.h"
#include "platform/DosNames.h"
#include "platform/HostFd.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct Listing {
    DosFindStatus First = DosFindStatus::Failed;
    DosFindStatus End = DosFindStatus::Failed; // what ended the listing
    std::vector<DosDirEntry> Entries;

    // The entry of a host name.
    const DosDirEntry* Named(const QString& name) const {
        for (const DosDirEntry& e : Entries)
            if (e.Name == DosNameFromHost(name.toUtf8()))
                return &e;
        return nullptr;
    }
    QStringList Names() const {
        QStringList names;
        for (const DosDirEntry& e : Entries)
            names << e.Name;
        return names;
    }
};

Listing List(const QString& pattern, int mask = faAnyFile) {
    Listing listing;
    DosFind find;
    DosDirEntry entry;
    DosFindStatus status = listing.First = find.FindFirst(pattern, mask, entry);
    while (status == DosFindStatus::Found) {
        listing.Entries.push_back(entry);
        status = find.FindNext(entry);
    }
    listing.End = status;
    return listing;
}

DosFileId HostId(const QString& hostPath) {
    struct stat st;
    stat(hostPath.toUtf8().constData(), &st);
    return DosFileId{quint64(st.st_dev), quint64(st.st_ino)};
}

void MakeSocket(const QString& hostPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, hostPath.toUtf8().constData(), sizeof addr.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << hostPath.toStdString();
    close(fd);
}

} // namespace

TEST_F(DosDriveC, AListingGivesDotsFirstThenEveryEntryInTheHostsOrder) {
    WriteHostFile(HostC("Dir/Alpha.txt"), "12345");
    WriteHostFile(HostC("Dir/.hidden"), "h");
    WriteHostFile(HostC("Dir/ReadOnly.txt"), "ro");
    QFile::setPermissions(HostC("Dir/ReadOnly.txt"), QFile::ReadOwner | QFile::ReadGroup);
    QDir().mkpath(HostC("Dir/Sub"));
    WriteHostFile(HostC("Dir/back\\slash.txt"), "b");
    WriteHostFile(HostC("Dir/at 10:30.txt"), "t");

    const Listing listing = List("C:\\DIR\\*.*");
    ASSERT_EQ(listing.First, DosFindStatus::Found);
    EXPECT_EQ(listing.End, DosFindStatus::NoMore);
    QStringList hostNames{".", ".."};
    for (const QString& name : HostEntries(HostC("Dir")))
        hostNames << DosNameFromHost(name.toUtf8());
    EXPECT_EQ(listing.Names(), hostNames);
    EXPECT_EQ(listing.Entries[0].Attr, faDirectory);
    EXPECT_EQ(listing.Entries[1].Attr, faDirectory);

    struct Expected {
        const char* Name;
        int Attr;
        qint64 Size;
    };
    const Expected expected[] = {
        {"Alpha.txt", faArchive, 5},
        {".hidden", faHidden | faArchive, 1},
        {"ReadOnly.txt", faReadOnly | faArchive, 2},
        {"Sub", faDirectory, 0},
        {"back\\slash.txt", faArchive, 1}, // the name's backslash and colon escaped
        {"at 10:30.txt", faArchive, 1},
    };
    for (const Expected& e : expected) {
        const DosDirEntry* entry = listing.Named(e.Name);
        ASSERT_NE(entry, nullptr) << e.Name;
        EXPECT_EQ(entry->Attr, e.Attr) << e.Name;
        EXPECT_EQ(entry->Size, e.Size) << e.Name;
        EXPECT_EQ(entry->Id, HostId(HostC(QString("Dir/") + e.Name))) << e.Name;
    }
}

TEST_F(DosDriveC, AnEmptyFolderGivesOnlyItsDotsAndTheRootToo) {
    QDir().mkpath(HostC("Empty"));
    Listing listing = List("C:\\empty\\*.*");
    EXPECT_EQ(listing.Names(), QStringList({".", ".."}));
    EXPECT_EQ(listing.End, DosFindStatus::NoMore);
    listing = List("C:\\*.*");
    EXPECT_EQ(listing.Names(), QStringList({".", "..", "Empty"}));
}

TEST_F(DosDriveC, SizesAreSixtyFourBit) {
    const QString big = HostC("Big.bin");
    WriteHostFile(big, "");
    ASSERT_EQ(truncate(big.toUtf8().constData(), 5'000'000'123LL), 0);
    const Listing listing = List("C:\\*.*");
    ASSERT_NE(listing.Named("Big.bin"), nullptr);
    EXPECT_EQ(listing.Named("Big.bin")->Size, 5'000'000'123LL);
    EXPECT_EQ(List("C:\\BIG.BIN").Entries.at(0).Size, 5'000'000'123LL);
}

TEST_F(DosDriveC, ListingsThatCannotBeMadeFailDistinctlyFromTheirEnd) {
    WriteHostFile(HostC("File.txt"), "f");
    QDir().mkpath(HostC("Full"));
    for (int i = 0; i < 5; ++i)
        WriteHostFile(HostC("Full/F%1").arg(i), "x");
    EXPECT_EQ(List("C:\\MISSING\\*.*").First, DosFindStatus::Failed);
    EXPECT_EQ(List("C:\\FILE.TXT\\*.*").First, DosFindStatus::Failed);
    EXPECT_EQ(List("C:\\A/B\\*.*").First, DosFindStatus::Failed);

    // A folder whose reading breaks part-way fails as a whole.
    Listing broken;
    {
        const DosFaultScope breaks(DosFaultListFailAfter, 3);
        broken = List("C:\\FULL\\*.*");
    }
    EXPECT_EQ(broken.First, DosFindStatus::Failed);
    EXPECT_TRUE(broken.Entries.empty());
    EXPECT_EQ(List("C:\\FULL\\*.*").Entries.size(), 7u);
}

// A symbolic link is listed as itself, never followed, whatever it reaches (a file, a folder
// inside or outside the tree, itself, nothing): its size is the length of its target text,
// its identity its own, and it always counts as modified.
TEST_F(DosDriveC, SymbolicLinksAreListedAsLinksNeverFollowed) {
    WriteHostFile(HostC("Dir/Target.txt"), "0123456789");
    const QString outside = QFileInfo(CFolder).absolutePath() + "/outside";
    QDir().mkpath(outside);
    struct Case {
        const char* Name;
        QString Target;
    };
    const Case cases[] = {
        {"ToOutside", outside},     // a folder outside the tree
        {"Loop", HostC("Dir")},     // the folder that holds it
        {"ToFile", "Target.txt"},   // a file beside it, by a relative text
        {"Dangling", "../Nothing"}, // nothing
        {"ToDevice", "/dev/null"},  // a device
        {".Hidden", HostC("Dir/Target.txt")},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(QFile::link(c.Target, HostC(QString("Dir/") + c.Name))) << c.Name;
    DosFileStamp saved;
    ASSERT_TRUE(DosGetStamp("C:\\DIR\\TARGET.TXT", saved));
    DosClearArchive("C:\\DIR\\TARGET.TXT", saved); // what a link reaches tells nothing of the link

    const Listing listing = List("C:\\DIR\\*.*");
    ASSERT_EQ(listing.Entries.size(), std::size(cases) + 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const DosDirEntry* entry = listing.Named(c.Name);
        ASSERT_NE(entry, nullptr);
        const QByteArray text = QFile::encodeName(c.Target);
        EXPECT_TRUE(entry->Link);
        EXPECT_FALSE(entry->Regular);
        EXPECT_EQ(entry->LinkTarget, text);
        EXPECT_EQ(entry->Size, text.size());
        EXPECT_EQ(entry->Attr, faArchive | (c.Name[0] == '.' ? faHidden : 0));
        struct stat st;
        ASSERT_EQ(lstat(HostC(QString("Dir/") + c.Name).toUtf8().constData(), &st), 0);
        EXPECT_EQ(entry->Id, (DosFileId{quint64(st.st_dev), quint64(st.st_ino)}));
        // A search for the one path finds the link itself too.
        const Listing one = List(QString("C:\\DIR\\") + c.Name);
        ASSERT_EQ(one.Entries.size(), 1u);
        EXPECT_TRUE(one.Entries[0].Link);
        EXPECT_EQ(one.Entries[0].LinkTarget, text);
    }
    ASSERT_NE(listing.Named("Target.txt"), nullptr);
    EXPECT_EQ(listing.Named("Target.txt")->Attr, 0);
    EXPECT_FALSE(listing.Named("Target.txt")->Link);
}

// Sockets, FIFOs and devices are left out of listings and never opened (a FIFO opened for
// reading would block the listing).
TEST_F(DosDriveC, SpecialFilesAreLeftOutOfListingsWithoutBeingOpened) {
    QDir().mkpath(HostC("Odd"));
    WriteHostFile(HostC("Odd/Plain.txt"), "p");
    ASSERT_EQ(mkfifo(HostC("Odd/Fifo").toUtf8().constData(), 0644), 0);
    MakeSocket(HostC("Odd/Sock"));
    const bool haveDevice = mknod(HostC("Odd/Null").toUtf8().constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    alarm(20); // a listing that blocks ends the test program instead of hanging
    const Listing listing = List("C:\\ODD\\*.*");
    std::vector<DosDirEntry> held;
    DosFolder folder;
    ASSERT_TRUE(DosOpenFolder("C:\\ODD", folder));
    ASSERT_TRUE(DosListFolder(folder, held));
    alarm(0);
    EXPECT_EQ(listing.Names(), QStringList({".", "..", "Plain.txt"}));
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].Name, "Plain.txt");
    for (const char* name : {"FIFO", "SOCK", "NULL"}) {
        if (QString(name) == "NULL" && !haveDevice)
            continue;
        EXPECT_EQ(List(QString("C:\\ODD\\") + name).First, DosFindStatus::NoMore) << name;
    }
}

TEST_F(DosDriveC, APlainPathFindsThatOneEntry) {
    WriteHostFile(HostC("Dir/Report.Txt"), "abc");
    QDir().mkpath(HostC("Dir/Sub"));
    WriteHostFile(HostC("Dir/.Secret"), "s");
    QFile::link(HostC("Dir/Sub"), HostC("Dir/LinkSub"));

    Listing one = List("C:\\DIR\\REPORT.TXT");
    ASSERT_EQ(one.First, DosFindStatus::Found);
    ASSERT_EQ(one.Entries.size(), 1u);
    EXPECT_EQ(one.Entries[0].Name, "Report.Txt");
    EXPECT_EQ(one.Entries[0].Size, 3);
    EXPECT_EQ(one.End, DosFindStatus::NoMore);

    EXPECT_EQ(List("C:\\DIR\\SUB").Entries.at(0).Attr, faDirectory);
    EXPECT_EQ(List("C:\\DIR\\NOPE.TXT").First, DosFindStatus::NoMore);
    EXPECT_TRUE(List("C:\\DIR\\LINKSUB").Entries.at(0).Link); // the link itself, not its folder
    EXPECT_EQ(List("C:\\NODIR\\REPORT.TXT").First, DosFindStatus::Failed);
    // The mask leaves out hidden entries and folders unless it asks for them.
    EXPECT_EQ(List("C:\\DIR\\.SECRET", 0).First, DosFindStatus::NoMore);
    EXPECT_EQ(List("C:\\DIR\\.SECRET", faHidden).First, DosFindStatus::Found);
    EXPECT_EQ(List("C:\\DIR\\SUB", 0).First, DosFindStatus::NoMore);
}

namespace {

bool Glob(const QChar* p, const QChar* pEnd, const QChar* n, const QChar* nEnd) {
    while (p != pEnd) {
        if (*p == '*') {
            for (const QChar* rest = n;; ++rest) {
                if (Glob(p + 1, pEnd, rest, nEnd))
                    return true;
                if (rest == nEnd)
                    return false;
            }
        }
        if (n == nEnd || (*p != '?' && *p != *n))
            return false;
        ++p;
        ++n;
    }
    return n == nEnd;
}

// DOS wildcard matching, a-z folded, for the patterns the tests ask of a full listing; "*.*" and "X*.*" also
// match names without a dot.
bool MatchesPattern(const QString& pattern, const QString& name) {
    if (pattern == "*.*" || pattern == "*")
        return true;
    const QString p = UpperAZ(pattern);
    const QString n = UpperAZ(name);
    if (Glob(p.constData(), p.constData() + p.size(), n.constData(), n.constData() + n.size()))
        return true;
    return p.endsWith(".*") && !n.contains('.') &&
           Glob(p.constData(), p.constData() + p.size() - 2, n.constData(), n.constData() + n.size());
}

} // namespace

// The layer lists whole folders ("*.*"); the masks select among its entries, and the
// patterns of DOS searches are matched here on the names it gives.
TEST_F(DosDriveC, PatternsAndMasksSelectEntries) {
    for (const char* name : {"A.TXT", "b.txt", "C.DOC", "NODOT", ".hid.txt"})
        WriteHostFile(HostC(QString("P/") + name), "x");
    QDir().mkpath(HostC("P/Sub.txt"));
    struct Case {
        const char* Pattern;
        int Mask;
        QStringList Names;
    };
    const Case cases[] = {
        {"*.TXT", faAnyFile, {"A.TXT", "b.txt", ".hid.txt", "Sub.txt"}},
        {"*.txt", faArchive, {"A.TXT", "b.txt"}},
        {"?.*", faArchive, {"A.TXT", "b.txt", "C.DOC"}},
        {"NO*.*", faArchive, {"NODOT"}},
        {"*.*", faDirectory, {".", "..", "A.TXT", "b.txt", "C.DOC", "NODOT", "Sub.txt"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const QString& name : List("C:\\P\\*.*", c.Mask).Names())
            if (MatchesPattern(c.Pattern, name))
                got << name;
        QStringList want = c.Names;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.Pattern;
    }
}

// ---- Listings of held folders, whose entries' status is taken on several threads

namespace {

// The kinds of entry a mixed folder holds, each made `Rounds` times with its number
// after the prefix, and the attribute byte each is listed with (-1: left out).
constexpr int Rounds = 40;
struct Kind {
    const char* Prefix;
    int Attr;
};
const Kind Kinds[] = {
    {"New", faArchive},             // never saved
    {"Saved", 0},                   // saved since: its archive stamp holds
    {".hid", faHidden | faArchive}, // hidden
    {"RO", faReadOnly},             // read-only, saved
    {"Sub", faDirectory},           // a folder
    {"ToNew", faArchive},           // a link to a file never saved: a link, never followed
    {"ToSaved", faArchive},         // a link to a saved file: a link has no stamp of its own
    {"ToSub", faArchive},           // a link to a folder
    {"Dangling", faArchive},        // a link to nothing
    {"Fifo", -1},                   // left out, never opened
    {"Raw\xff\xfe", faArchive},     // bytes that are not UTF-8
};

const Kind& KindOf(const QByteArray& name) {
    const Kind* best = nullptr;
    for (const Kind& k : Kinds)
        if (name.startsWith(k.Prefix) && (best == nullptr || qstrlen(k.Prefix) > qstrlen(best->Prefix)))
            best = &k;
    return *best;
}

// One entry as text, so that listings compare field by field with a readable difference.
std::string Shown(const DosDirEntry& e) {
    return QString("%1 attr %2 size %3 id %4:%5%6")
        .arg(DosReadablePath(e.Name))
        .arg(e.Attr)
        .arg(e.Size)
        .arg(e.Id.Dev)
        .arg(e.Id.Ino)
        .arg(QString(e.Regular ? " regular" : "") + (e.ManyNames ? " many names" : "") +
             (e.Link ? " link to " + QString::fromUtf8(e.LinkTarget) : ""))
        .toStdString();
}

std::vector<std::string> Shown(const std::vector<DosDirEntry>& entries) {
    std::vector<std::string> shown;
    for (const DosDirEntry& e : entries)
        shown.push_back(Shown(e));
    return shown;
}

// The pooled threads that help listings, by the name they run under.
int WorkThreads() {
    int count = 0;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (ReadHostFile("/proc/self/task/" + task + "/comm").trimmed() == "pelkano-list")
            ++count;
    return count;
}

class DosHeldListing : public DosDriveC {
protected:
    // Makes C:\<dir> with every kind of entry; returns its host path.
    QByteArray MakeMixed(const QString& dir) {
        const QByteArray folder = HostC(dir).toUtf8();
        QDir().mkpath(HostC(dir));
        for (int i = 0; i < Rounds; ++i) {
            const auto host = [&](const char* prefix) {
                return folder + "/" + prefix + QByteArray::number(i);
            };
            const auto dos = [&](const char* prefix) {
                return "C:\\" + dir + "\\" + prefix + QString::number(i);
            };
            WriteHostFile(host("New"), QByteArray(i, 'n'));
            WriteHostFile(host("Saved"), QByteArray(i + 1, 's'));
            WriteHostFile(host(".hid"), "h");
            WriteHostFile(host("RO"), "ro");
            chmod(host("RO").constData(), 0444); // before the stamp, which a change of bits undoes
            for (const char* saved : {"Saved", "RO"}) {
                DosFileStamp stamp;
                EXPECT_TRUE(DosGetStamp(dos(saved), stamp)) << saved << i;
                DosClearArchive(dos(saved), stamp);
            }
            QDir().mkpath(QString::fromUtf8(host("Sub")));
            EXPECT_EQ(symlink(host("New").constData(), host("ToNew").constData()), 0);
            EXPECT_EQ(symlink(host("Saved").constData(), host("ToSaved").constData()), 0);
            EXPECT_EQ(symlink(host("Sub").constData(), host("ToSub").constData()), 0);
            EXPECT_EQ(symlink(host("Nothing").constData(), host("Dangling").constData()), 0);
            EXPECT_EQ(mkfifo(host("Fifo").constData(), 0644), 0);
            const int fd = open(host("Raw\xff\xfe").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            EXPECT_GE(fd, 0);
            close(fd);
        }
        return folder;
    }

    // The listing the walk makes of C:\<dir>.
    std::vector<DosDirEntry> ListHeld(const QString& dir, const std::function<void()>& eachEntry = {}) {
        DosFolder folder;
        std::vector<DosDirEntry> entries;
        EXPECT_TRUE(DosOpenFolder("C:\\" + dir, folder)) << dir.toStdString();
        EXPECT_TRUE(DosListFolder(folder, entries, eachEntry)) << dir.toStdString();
        return entries;
    }

    // The entries a mixed folder must list, in the host's order, built from what each kind
    // was made to be and what the host says of it.
    static std::vector<DosDirEntry> Expected(const QByteArray& folder) {
        std::vector<DosDirEntry> entries;
        HostDir dir(folder);
        while (const dirent* d = dir.Next()) {
            const QByteArray name(d->d_name);
            if (name == "." || name == ".." || KindOf(name).Attr < 0)
                continue;
            struct stat st;
            EXPECT_EQ(lstat((folder + "/" + name).constData(), &st), 0) << name.constData();
            DosDirEntry e;
            e.Name = DosNameFromHost(name);
            e.Attr = KindOf(name).Attr;
            e.Size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
            e.Id = DosFileId{quint64(st.st_dev), quint64(st.st_ino)};
            e.Regular = S_ISREG(st.st_mode);
            e.ManyNames = e.Regular && st.st_nlink > 1;
            e.Link = S_ISLNK(st.st_mode);
            if (e.Link) {
                char text[4096];
                const ssize_t n = readlink((folder + "/" + name).constData(), text, sizeof text);
                EXPECT_GT(n, 0) << name.constData();
                e.LinkTarget = QByteArray(text, int(qMax<ssize_t>(n, 0)));
            }
            entries.push_back(e);
        }
        return entries;
    }
};

} // namespace

TEST_F(DosHeldListing, ListsEveryKindOfEntryAsTheHostReadsThemOnEveryThreadAlike) {
    const QByteArray folder = MakeMixed("Mixed");
    const std::vector<DosDirEntry> expected = Expected(folder);
    ASSERT_EQ(expected.size(), size_t(Rounds) * (std::size(Kinds) - 1));

    const std::vector<DosDirEntry> shared = ListHeld("Mixed");
    std::vector<DosDirEntry> alone;
    {
        const DosFaultScope oneThread(DosFaultListOnOneThread, true);
        alone = ListHeld("Mixed");
    }
    EXPECT_EQ(Shown(shared), Shown(expected));
    EXPECT_EQ(Shown(shared), Shown(alone));
    const int hardware = int(std::thread::hardware_concurrency());
    if (hardware > 1) {
        EXPECT_GE(WorkThreads(), 1) << "the listing was helped";
        // Seven helpers at most, and never more than the other processors.
        EXPECT_LE(WorkThreads(), std::min(7, hardware - 1));
    }
}

// The caller's callback keeps its window alive: it runs for every name read and while the
// status is taken, always on the calling thread, and a listing made from inside it (a
// window's event) lists as well as any other.
TEST_F(DosHeldListing, TheCallbackRunsForEveryEntryOnTheCallingThreadOnly) {
    const QByteArray folder = MakeMixed("Mixed");
    const QByteArray other = MakeMixed("Other");
    const size_t names = size_t(Rounds) * std::size(Kinds);
    const std::thread::id caller = std::this_thread::get_id();
    size_t calls = 0;
    size_t elsewhere = 0;
    std::vector<DosDirEntry> inside;
    const std::vector<DosDirEntry> listed = ListHeld("Mixed", [&] {
        ++calls;
        if (std::this_thread::get_id() != caller)
            ++elsewhere;
        if (calls == names + 1) // the first call once the names are read
            inside = ListHeld("Other");
    });
    EXPECT_GE(calls, names + 1);
    EXPECT_EQ(elsewhere, 0u);
    EXPECT_EQ(Shown(listed), Shown(Expected(folder)));
    EXPECT_EQ(Shown(inside), Shown(Expected(other)));
}

// Entries that go while the names are read are left out; a link whose file went stays a
// link.
TEST_F(DosHeldListing, EntriesRemovedAfterTheirNamesWereReadAreLeftOut) {
    const QByteArray folder = MakeMixed("Mixed");
    const std::vector<DosDirEntry> before = ListHeld("Mixed");
    const size_t names = size_t(Rounds) * std::size(Kinds);
    size_t calls = 0;
    const std::vector<DosDirEntry> listed = ListHeld("Mixed", [&] {
        if (++calls != names)
            return; // the last name is read: none of their status is taken yet
        for (int i = 0; i < Rounds; i += 2) {
            EXPECT_EQ(unlink((folder + "/New" + QByteArray::number(i)).constData()), 0);
            EXPECT_EQ(rmdir((folder + "/Sub" + QByteArray::number(i)).constData()), 0);
        }
    });
    QStringList removed;
    for (int i = 0; i < Rounds; i += 2)
        removed << QString("New%1").arg(i) << QString("Sub%1").arg(i);
    std::vector<DosDirEntry> left;
    for (const DosDirEntry& e : before)
        if (!removed.contains(e.Name))
            left.push_back(e);
    EXPECT_EQ(before.size() - left.size(), size_t(Rounds));
    EXPECT_EQ(Shown(listed), Shown(left));
}
