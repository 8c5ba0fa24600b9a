// Directory searches: listings of folders and look-ups of one entry.
#include "DosTestSupport.h"

#include <QDir>
#include <QFile>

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

    const DosDirEntry* Named(const QString& name) const {
        for (const DosDirEntry& e : Entries)
            if (e.Name == name)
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

    const Listing listing = List("C:\\DIR\\*.*");
    ASSERT_EQ(listing.First, DosFindStatus::Found);
    EXPECT_EQ(listing.End, DosFindStatus::NoMore);
    EXPECT_EQ(listing.Names(), QStringList({".", ".."}) + HostEntries(HostC("Dir")));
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
        {"back\\slash.txt", faArchive, 1}, // listed as it is; its copy fails later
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

// Links to folders are left out (no loops, no leaving the tree); a link to a file is
// that file; a link that reaches nothing is left out.
TEST_F(DosDriveC, SymbolicLinksToFoldersAndDanglingLinksAreLeftOut) {
    WriteHostFile(HostC("Dir/Target.txt"), "0123456789");
    const QString outside = QFileInfo(CFolder).absolutePath() + "/outside";
    QDir().mkpath(outside);
    QFile::link(outside, HostC("Dir/ToOutside"));
    QFile::link(HostC("Dir"), HostC("Dir/Loop"));
    QFile::link(HostC("Dir/Target.txt"), HostC("Dir/ToFile"));
    QFile::link(HostC("Dir/Nothing"), HostC("Dir/Dangling"));

    const Listing listing = List("C:\\DIR\\*.*");
    QStringList names = listing.Names().mid(2);
    names.sort();
    EXPECT_EQ(names, QStringList({"Target.txt", "ToFile"}));
    ASSERT_NE(listing.Named("ToFile"), nullptr);
    EXPECT_EQ(listing.Named("ToFile")->Size, 10);
    EXPECT_EQ(listing.Named("ToFile")->Attr, faArchive);
    EXPECT_EQ(listing.Named("ToFile")->Id, HostId(HostC("Dir/Target.txt")));
}

// FIFOs, sockets and devices are listed as files and never opened by the listing (a
// FIFO opened for reading would block it).
TEST_F(DosDriveC, SpecialFilesAreListedAsFilesWithoutBeingOpened) {
    QDir().mkpath(HostC("Odd"));
    ASSERT_EQ(mkfifo(HostC("Odd/Fifo").toUtf8().constData(), 0644), 0);
    MakeSocket(HostC("Odd/Sock"));
    const bool haveDevice = mknod(HostC("Odd/Null").toUtf8().constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    alarm(20); // a listing that blocks ends the test program instead of hanging
    const Listing listing = List("C:\\ODD\\*.*");
    alarm(0);
    for (const char* name : {"Fifo", "Sock", "Null"}) {
        if (QString(name) == "Null" && !haveDevice)
            continue;
        const DosDirEntry* entry = listing.Named(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->Attr & faDirectory, 0) << name;
        EXPECT_EQ(entry->Attr & faArchive, faArchive) << name;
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
    EXPECT_EQ(List("C:\\DIR\\LINKSUB").First, DosFindStatus::NoMore);
    EXPECT_EQ(List("C:\\NODIR\\REPORT.TXT").First, DosFindStatus::Failed);
    // The mask leaves out hidden entries and folders unless it asks for them.
    EXPECT_EQ(List("C:\\DIR\\.SECRET", 0).First, DosFindStatus::NoMore);
    EXPECT_EQ(List("C:\\DIR\\.SECRET", faHidden).First, DosFindStatus::Found);
    EXPECT_EQ(List("C:\\DIR\\SUB", 0).First, DosFindStatus::NoMore);
}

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
        QStringList got = List(QString("C:\\P\\") + c.Pattern, c.Mask).Names();
        QStringList want = c.Names;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.Pattern;
    }
}
