// Owners of host descriptors: each descriptor is closed exactly once, by whoever owns it.
#include "DosTestSupport.h"

#include "DosByPath.h"
#include "platform/DosAttr.h"
#include "platform/DosFaults.h"
#include "platform/DosFile.h"
#include "platform/DosFind.h"
#include "platform/DosFolder.h"
#include "platform/DosVolumeFlush.h"
#include "platform/HostFd.h"
#include "platform/HostFile.h"

#include <QDir>

#include <sys/stat.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// F_GETFD fails on a number that is not open and changes nothing on one that is. The kernel hands
// a closed number out again, so a test must ask before it opens anything else.
bool IsOpenFd(int fd) {
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

int OpenNull() {
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// The number of descriptors the process has open.
int OpenDescriptors() {
    // Each name in /proc/self/fd is a descriptor's number, and the leading dot leaves out "." and
    // "..". With 0, 1 and 2 open the listing sees 0 to 3, counts 4 and returns 3.
    int count = 0;
    HostDir dir(QByteArray("/proc/self/fd"));
    while (const dirent* e = dir.Next())
        count += e->d_name[0] != '.';
    return count - 1; // the listing's own
}

// Goes through the layer's ways of failing and succeeding once each.
void UseTheLayer(const QString& cFolder) {
    DosDirEntry entry;
    for (const char* pattern :
         {"C:\\DATA\\*.*", "C:\\MISSING\\*.*", "C:\\DATA\\A.TXT\\*.*", "C:\\DATA\\A.TXT"}) {
        DosFind find;
        find.FindFirst(pattern, faAnyFile, entry);
    }
    // Put back to -1 right after the one listing, so that the calls below and the next round start
    // from the same setting.
    DosFaultListFailAfter(1);
    DosFind().FindFirst("C:\\DATA\\*.*", faAnyFile, entry);
    DosFaultListFailAfter(-1);

    // One DosFile serves every call, so each opening meets whatever the previous one left in it.
    // Results are ignored because only the number of open descriptors matters to the caller.
    DosFile file;
    DosOpenSourceByPath(file, "C:\\DATA\\A.TXT");
    DosOpenSourceByPath(file, "C:\\DATA\\FIFO");
    DosOpenSourceByPath(file, "C:\\DATA\\MISSING.TXT");
    DosCreateByPath(file, "C:\\DATA\\SUB");
    DosCreateByPath(file, "C:\\DATA\\NEW.TXT");
    DosCreateTempByPath(file, "C:\\DATA\\SUB");
    DosCommitByPath(file, "C:\\DATA\\SUB", 0644); // a folder stands there
    DosCreateTempByPath(file, "C:\\DATA\\COPY.TXT");
    file.Write("copy", 4);
    DosCommitByPath(file, "C:\\DATA\\COPY.TXT", 0644);
    DosCreateTempByPath(file, "C:\\DATA\\LEFT.TXT"); // abandoned by the next opening

    DosFolder folder, child;
    DosOpenFolder("C:\\MISSING", folder);
    DosOpenFolder("C:\\DATA", folder);
    DosOpenSubFolder(folder, "A.TXT", DosMatch::Exact, child);
    DosOpenSubFolder(folder, "SUB", DosMatch::Exact, child);
    std::vector<DosDirEntry> entries;
    DosListFolder(child, entries);
    file.OpenSourceIn(folder, "A.TXT");
    // Neither closed nor committed: the temporary has to go when `file` leaves scope, before the
    // caller counts.
    file.CreateTempIn(child);

    DosFlushVolume("C:\\DATA");
    DosVolumeFlush flush;
    // Waited for, so that the flush is over before descriptors are counted.
    flush.Start("C:\\DATA");
    flush.Wait();

    QByteArray data;
    HostReadFile(cFolder + "/DATA/A.TXT", data);
    HostReadFile(cFolder + "/DATA/SUB", data);
    // SUB is a folder and cannot be replaced by a file; the next line takes the path that
    // succeeds.
    HostWriteFileAtomic(cFolder + "/DATA/SUB", "x");
    HostWriteFileAtomic(cFolder + "/DATA/PAR.TXT", "x");
}

} // namespace

TEST(HostFd, ClosesWhatItOwnsOnceAndHandsItOnOnlyByMoving) {
    int fd = OpenNull();
    {
        HostFd owner(fd);
        HostFd moved(std::move(owner));
        EXPECT_FALSE(owner.IsOpen());
        EXPECT_EQ(moved.Get(), fd);
        HostFd assigned;
        assigned = std::move(moved);
        EXPECT_FALSE(moved.IsOpen());
        EXPECT_TRUE(IsOpenFd(fd)) << "moving closes nothing";
    }
    EXPECT_FALSE(IsOpenFd(fd)) << "the last owner closes it";

    fd = OpenNull();
    // Opened while fd is still open, so the two numbers differ.
    const int other = OpenNull();
    {
        HostFd owner(fd);
        owner.Reset(other);
        EXPECT_FALSE(IsOpenFd(fd)) << "Reset closes the descriptor it held";
        EXPECT_EQ(owner.Release(), other);
        EXPECT_FALSE(owner.IsOpen());
    }
    EXPECT_TRUE(IsOpenFd(other)) << "a released descriptor is the caller's";
    close(other);

    HostFd closing(OpenNull());
    const int held = closing.Get();
    EXPECT_TRUE(closing.Close());
    EXPECT_FALSE(closing.IsOpen());
    EXPECT_FALSE(IsOpenFd(held));
    EXPECT_TRUE(closing.Close()) << "nothing held counts as closed";
}

TEST_F(DosDriveC, AListingOwnsItsFolderDescriptorAndOneThatCannotListClosesItAtOnce) {
    QDir().mkpath(HostC("Dir"));
    WriteHostFile(HostC("Dir/A.TXT"), "a");
    int fd = open(HostC("Dir").toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    {
        // The braces matter: with parentheses this would declare a function that takes a HostFd.
        HostDir dir{HostFd(fd)};
        ASSERT_TRUE(dir.IsOpen());
        EXPECT_EQ(dir.Fd(), fd);
        QStringList names;
        while (const dirent* e = dir.Next())
            names << QString::fromUtf8(e->d_name);
        // readdir returns null both at the end and on failure, so errno is what tells them apart.
        EXPECT_EQ(errno, 0) << "the end of a listing is no failure";
        names.sort();
        EXPECT_EQ(names, QStringList({".", "..", "A.TXT"}));
    }
    EXPECT_FALSE(IsOpenFd(fd));

    // /dev/null opens well but is no directory, so the listing has to refuse a valid descriptor
    // and still close it.
    fd = OpenNull();
    {
        HostDir notAFolder{HostFd(fd)};
        EXPECT_FALSE(notAFolder.IsOpen());
        EXPECT_EQ(notAFolder.Next(), nullptr);
    }
    EXPECT_FALSE(IsOpenFd(fd));
    EXPECT_FALSE(HostDir(QFile::encodeName(HostC("Missing"))).IsOpen());
}

TEST_F(DosDriveC, TheLayerLeavesNoDescriptorOpenWhetherItsCallsFailOrSucceed) {
    QDir().mkpath(HostC("DATA/SUB"));
    WriteHostFile(HostC("DATA/A.TXT"), "a");
    // Gives the layer an entry that exists but is no regular file.
    ASSERT_EQ(mkfifo(HostC("DATA/FIFO").toUtf8().constData(), 0644), 0);
    UseTheLayer(CFolder); // whatever is opened once for good (caches, threads) is opened now
    const int before = OpenDescriptors();
    // Three rounds make even a single lost descriptor per round show, as a count 3 too high.
    for (int round = 0; round < 3; ++round)
        UseTheLayer(CFolder);
    EXPECT_EQ(OpenDescriptors(), before);
}
