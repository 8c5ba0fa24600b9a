// Copies of sparse files keep the holes of their sources: the same bytes, the same size, no
// more room taken; the full-disk failure and the change check still hold across the holes.
#include "EngineSupport.h"
#include "FileOpsByPath.h"
#include "engine/FileOps.h"
#include "engine/Walk.h"
#include "platform/DosAttr.h"
#include "platform/DosFaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file of `size` bytes whose only data are the given runs; the rest is holes.
struct DataRun {
    qint64 At;
    qint64 Length;
};

void WriteSparse(const QString& hostPath, qint64 size, const std::vector<DataRun>& runs) {
    QDir().mkpath(QFileInfo(hostPath).path());
    const int fd = ::open(QFile::encodeName(hostPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    for (const DataRun& run : runs) {
        const QByteArray bytes = Pattern(run.Length, char('a' + run.At % 17));
        ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), run.At), bytes.size());
    }
    ::close(fd);
    AgeHostFile(hostPath);
}

// The room a file takes on its disk.
qint64 Allocated(const QString& hostPath) {
    struct stat st {};
    return ::stat(QFile::encodeName(hostPath).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

qint64 SizeOf(const QString& hostPath) {
    return QFileInfo(hostPath).size();
}

class SparseCopyTest : public EngineTest {
protected:
    // Whether the temporary folders' file system keeps holes at all.
    bool HolesKept() {
        WriteSparse(CHost("PROBE.BIN"), 1 << 20, {});
        const bool kept = Allocated(CHost("PROBE.BIN")) < (1 << 20);
        QFile::remove(CHost("PROBE.BIN"));
        return kept;
    }
};

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

} // namespace

TEST_F(SparseCopyTest, CopiesKeepTheHolesOfTheirSourcesByteForByte) {
    if (!HolesKept())
        GTEST_SKIP() << "the temporary folders' file system keeps no holes";
    const struct {
        const char* Name;
        qint64 Size;
        std::vector<DataRun> Runs;
    } cases[] = {
        {"data, then a hole to the end", 1 * MiB, {{0, 4 * KiB}}},
        {"a hole, then data to the end", 1 * MiB + 4 * KiB, {{1 * MiB, 4 * KiB}}},
        {"holes between runs of data", 2 * MiB + 10, {{0, 12 * KiB}, {256 * KiB, 20000}, {2 * MiB, 10}}},
        {"nothing but a hole", 8 * MiB, {}},
        {"runs of odd lengths", 300003, {{0, 5000}, {64 * KiB, 8193}, {300000, 3}}},
        {"dense", 3 * 8192 + 5, {{0, 3 * 8192 + 5}}},
        {"empty", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(C).removeRecursively();
        QDir(F).removeRecursively();
        QDir().mkpath(C);
        QDir().mkpath(F);
        WriteSparse(CHost("DATA/S.BIN"), c.Size, c.Runs);
        StartRun(Ctx);
        RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", false, false)));
        EXPECT_TRUE(In.IsEmpty());
        EXPECT_EQ(State.TotalBytes, c.Size);
        const QString copy = FHost("BACKUP/DATA/S.BIN");
        EXPECT_EQ(SizeOf(copy), c.Size);
        EXPECT_TRUE(ReadHostFile(copy) == ReadHostFile(CHost("DATA/S.BIN"))) << "the same bytes";
        EXPECT_LE(Allocated(copy), Allocated(CHost("DATA/S.BIN")));
        EXPECT_FALSE(ArchiveSet("C:\\DATA\\S.BIN"));
    }
}

// A full disk and a source written during its copy still fail the copy when the source has
// holes: no partial file, the older copy kept.
TEST_F(SparseCopyTest, AFullDiskOrAChangeDuringTheCopyStillFailsIt) {
    ForceDirs("F:\\BACKUP\\");
    const qint64 size = 4 * MiB;
    const std::vector<DataRun> runs = {{0, 64 * KiB}, {3 * MiB, 64 * KiB}};
    const struct {
        const char* Name;
        qint64 DiskFullAfter; // -1: room enough
        bool Rewrite;
    } cases[] = {
        {"room for the first run only", 64 * KiB + 100, false},
        {"room for the holes alone", 0, false},
        {"appended to during its copy", -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteSparse(CHost("LIVE.BIN"), size, runs);
        WriteHostFile(FHost("BACKUP/LIVE.BIN"), "older copy");
        std::unique_ptr<RewriteDuringCopy> rewrite;
        if (c.Rewrite)
            rewrite = std::make_unique<RewriteDuringCopy>(FHost("BACKUP"), [this] {
                QFile f(CHost("LIVE.BIN"));
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write("more");
            });
        const DosFaultScope full(DosFaultDiskFullAfter, c.DiskFullAfter);
        DosFileStamp copied;
        EXPECT_FALSE(CopyFileExact("C:\\LIVE.BIN", "F:\\BACKUP\\LIVE.BIN", copied));
        if (rewrite) {
            EXPECT_TRUE(rewrite->Done);
        }
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/LIVE.BIN")), "older copy");
        EXPECT_EQ(HostTree(FHost("BACKUP")), QStringList{"LIVE.BIN"});
    }
    // With room enough, the same source is copied whole.
    WriteSparse(CHost("LIVE.BIN"), size, runs);
    DosFileStamp copied;
    EXPECT_TRUE(CopyFileExact("C:\\LIVE.BIN", "F:\\BACKUP\\LIVE.BIN", copied));
    EXPECT_EQ(copied.Size, size);
    EXPECT_TRUE(ReadHostFile(FHost("BACKUP/LIVE.BIN")) == ReadHostFile(CHost("LIVE.BIN")));
}
