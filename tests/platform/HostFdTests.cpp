// Owners of host descriptors: each descriptor is closed exactly once, by whoever owns it.
#include "DosTestSupport.h"

#include "platform/HostFd.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

bool IsOpenFd(int fd) {
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

int OpenNull() {
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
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
        HostDir dir{HostFd(fd)};
        ASSERT_TRUE(dir.IsOpen());
        EXPECT_EQ(dir.Fd(), fd);
        QStringList names;
        while (const dirent* e = dir.Next())
            names << QString::fromUtf8(e->d_name);
        EXPECT_EQ(errno, 0) << "the end of a listing is no failure";
        names.sort();
        EXPECT_EQ(names, QStringList({".", "..", "A.TXT"}));
    }
    EXPECT_FALSE(IsOpenFd(fd));

    fd = OpenNull();
    {
        HostDir notAFolder{HostFd(fd)};
        EXPECT_FALSE(notAFolder.IsOpen());
        EXPECT_EQ(notAFolder.Next(), nullptr);
    }
    EXPECT_FALSE(IsOpenFd(fd));
    EXPECT_FALSE(HostDir(QFile::encodeName(HostC("Missing"))).IsOpen());
}
