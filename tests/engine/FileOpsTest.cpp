// The file primitives: directory creation, sizes, attributes and the copy.
#include "engine/FileOps.h"
#include "DosByPath.h"
#include "EngineSupport.h"
#include "FileOpsByPath.h"
#include "RunSteps.h"
#include "base/RunState.h"
#include "platform/DosAttr.h"
#include "platform/DosFaults.h"
#include "platform/ProgramEnd.h"

#include <cstdio>
#include <functional>

#include <sys/stat.h>

using ::testing::ExitedWithCode;
using FileOpsTest = EngineTest;

// The result is checked on the host side, so the letter case counts: a path typed as
// Other\Mixed\Case must give folders spelled that way. The cases also fix that the last part of
// the path becomes a folder with or without a closing backslash.
TEST_F(FileOpsTest, ForceDirsCreatesEveryMissingLevel) {
    QString deep = "F:\\DEEP";
    QString deepHost = "DEEP";
    // The loop builds the DOS path and its host counterpart side by side. Neither DEEP nor L0 to
    // L29 is there yet, so a single call has to make 31 nested folders.
    for (int level = 0; level < 30; ++level) {
        deep += "\\L" + QString::number(level);
        deepHost += "/L" + QString::number(level);
    }
    struct Case {
        QString Path;
        QString HostFolder;
    };
    const Case cases[] = {
        {"F:\\BACKUP\\DATA\\", "BACKUP/DATA"},
        {"F:\\Other\\Mixed\\Case", "Other/Mixed/Case"},
        {deep + "\\", deepHost},
    };
    for (const Case& c : cases) {
        ForceDirs(c.Path);
        EXPECT_TRUE(QFileInfo(FHost(c.HostFolder)).isDir()) << c.Path.toStdString();
    }
    // Existing levels and a drive root are no error, and change nothing.
    const QStringList before = HostTree(F);
    ForceDirs("F:\\BACKUP\\DATA\\");
    ForceDirs("F:\\");
    EXPECT_EQ(HostTree(F), before);
}

// DATA is a file, so SUB can have no place under it. ForceDirs gives this caller no result to
// test; what counts is that the file in the way is neither replaced nor altered, and a caller
// learns of the trouble only when it uses the folder.
TEST_F(FileOpsTest, ForceDirsStopsQuietlyAtAFileInThePath) {
    WriteHostFile(FHost("BACKUP/DATA"), "a file, not a folder");
    ForceDirs("F:\\BACKUP\\DATA\\SUB\\");
    EXPECT_TRUE(QFileInfo(FHost("BACKUP/DATA")).isFile());
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA")), "a file, not a folder");
}

TEST_F(FileOpsTest, SizesAndAttributesOfEntries) {
    Source("DATA/EMPTY.TXT", "");
    Source("DATA/A.TXT", Pattern(8193));
    EXPECT_EQ(FileSizeOf("C:\\DATA\\EMPTY.TXT"), 0);
    EXPECT_EQ(FileSizeOf("C:\\DATA\\A.TXT"), 8193);
    EXPECT_EQ(FileSizeOf("c:\\data\\a.txt"), 8193);
    // Zero is a true size, as EMPTY.TXT shows, so a size that cannot be read is -1. A caller that
    // adds sizes up must sort out the negative value first.
    EXPECT_EQ(FileSizeOf("C:\\DATA\\MISSING.TXT"), -1);
    EXPECT_EQ(FileSizeOf("Q:\\A.TXT"), -1);

    // A path whose attributes cannot be read passes the directory test.
    EXPECT_TRUE(HasAttr("C:\\DATA", faDirectory));
    // A true answer is therefore no proof that the entry exists; a caller that depends on that has
    // to find it out by other means.
    EXPECT_TRUE(HasAttr("C:\\DATA\\MISSING", faDirectory));
    EXPECT_FALSE(HasAttr("C:\\DATA\\A.TXT", faDirectory));
    EXPECT_TRUE(HasAttr("C:\\DATA\\A.TXT", faArchive));
}

TEST_F(FileOpsTest, ClearArchiveBitUntilTheFileIsWrittenAgain) {
    const QString a = Source("A.TXT", "first");
    ASSERT_TRUE(ArchiveSet(a));
    ClearArchiveBit(a);
    EXPECT_FALSE(ArchiveSet(a));
    AgeHostFile(CHost("A.TXT"));
    WriteHostFile(CHost("A.TXT"), "second");
    EXPECT_TRUE(ArchiveSet(a));
    ClearArchiveBit("C:\\MISSING.TXT"); // ignored
}

TEST_F(FileOpsTest, CopiesWholeFilesAcrossBufferBoundaries) {
    ForceDirs("F:\\BACKUP\\");
    constexpr qint64 Piece = CopyPieceSize;
    // Copied in the kernel, and through a buffer as between file systems that cannot.
    for (const bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "in the kernel" : "through a buffer");
        const DosFaultScope buffered(DosFaultNoKernelCopy, !kernel);
        // The sizes lie on and to either side of 8192 bytes and of one copy piece, where a loop
        // that is off by one would drop or repeat bytes. The second pass begins with size 0 over
        // the copy of 2 * Piece + 77 bytes left by the first, so a tail left from a longer copy
        // would show.
        const qint64 sizes[] = {
            0,         1,     8191,      8192,          8193, 3 * 8192 + 5, 200000, 256 * 1024 + 1,
            Piece - 1, Piece, Piece + 1, 2 * Piece + 77};
        for (const qint64 size : sizes) {
            // The letter changes with the size, so neighbouring sizes differ in content as well as
            // in length: 8192 % 7 is 2 and gives 'c', 8193 gives 'd'.
            const QByteArray bytes = Pattern(size, char('a' + size % 7));
            const QString src = Source("SIZES.BIN", bytes);
            ASSERT_TRUE(CopyFileTo(src, "F:\\BACKUP")) << size;
            EXPECT_EQ(ReadHostFile(FHost("BACKUP/SIZES.BIN")), bytes) << size;
        }
    }
    EXPECT_EQ(HostTree(FHost("BACKUP")), QStringList{"SIZES.BIN"}) << "no temporary file is left";
}

// A large file is copied in large pieces, and the run still takes a step after each of
// them, so that a signal or a held run acts within a piece's time.
TEST_F(FileOpsTest, ALargeCopyTakesAStepAfterEachPieceOfAMebibyte) {
    ForceDirs("F:\\BACKUP\\");
    // Eight full pieces and a last one of 5 bytes make nine, so the short final piece has to count
    // as a step too.
    constexpr qint64 Size = 8 * CopyPieceSize + 5;
    const QString src = Source("LARGE.BIN", Pattern(Size));
    for (const bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "in the kernel" : "through a buffer");
        const DosFaultScope buffered(DosFaultNoKernelCopy, !kernel);
        int steps = 0;
        {
            // The counter lives in a block of its own, so that it covers the copy alone and is
            // gone before the files are read back and the next pass starts.
            const AtEveryRunStep count([&] { ++steps; });
            ASSERT_TRUE(CopyFileTo(src, "F:\\BACKUP"));
        }
        EXPECT_GE(steps, 9) << "a step after each of the nine pieces";
        // The upper limit leaves some room for steps other than the nine. Pieces of 8192 bytes
        // would take 1025 steps for this file, far beyond it.
        EXPECT_LE(steps, 16) << "pieces of a mebibyte, not of a few kilobytes";
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/LARGE.BIN")), ReadHostFile(CHost("LARGE.BIN")));
    }
}

// The target's meaning depends on what is there already: an existing folder receives the source's
// own name, an existing file is itself the copy's place, and a missing last part is read as a
// folder.
TEST_F(FileOpsTest, TargetIsADirectoryAFileOrAMissingFolder) {
    const QString src = Source("DATA/A.TXT", "new contents");
    ForceDirs("F:\\BACKUP\\");
    WriteHostFile(FHost("OLD.TXT"), "old contents");
    struct Case {
        const char* Target;
        bool Ok;
        const char* Written; // host path holding the copy afterwards
    };
    const Case cases[] = {
        {"F:\\BACKUP", true, "BACKUP/A.TXT"}, // a directory: the source's name inside it
        {"F:\\BACKUP\\", true, "BACKUP/A.TXT"}, {"F:\\", true, "A.TXT"}, // a drive root
        {"F:\\OLD.TXT", true, "OLD.TXT"},                                // an existing file: replaced
        {"F:\\NOWHERE", false, nullptr}, // taken as a directory that cannot hold the file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CopyFileTo(src, c.Target), c.Ok) << c.Target;
        if (c.Written) {
            EXPECT_EQ(ReadHostFile(FHost(c.Written)), "new contents") << c.Target;
        }
    }
    // The failed copy must not make the folder it missed, nor a file of that name. Making folders
    // is left to ForceDirs, which callers run first.
    EXPECT_FALSE(QFileInfo::exists(FHost("NOWHERE")));
}

// The copy's mode is the source's mode with 0200 added: 0444 becomes 0644 and 0111 becomes 0311.
// Without that bit a copy of a read-only file could not be replaced the next time, since a
// read-only target makes the copy fail.
TEST_F(FileOpsTest, CopyTakesTheSourcePermissionsWithTheOwnerWriteBit) {
    ForceDirs("F:\\BACKUP\\");
    const struct {
        int Source;
        int Copy;
    } cases[] = {{0640, 0640}, {0444, 0644}, {0400, 0600}, {0755, 0755}, {0604, 0604}, {0111, 0311}};
    for (const auto& c : cases) {
        const QString src = Source("MODE.TXT", "x");
        SetHostMode(CHost("MODE.TXT"), c.Source);
        ASSERT_TRUE(CopyFileTo(src, "F:\\BACKUP")) << std::oct << c.Source;
        EXPECT_EQ(HostMode(FHost("BACKUP/MODE.TXT")), c.Copy) << std::oct << c.Source;
        // Writable again, because the next case writes its source under the same name.
        SetHostMode(CHost("MODE.TXT"), 0644);
    }
}

TEST_F(FileOpsTest, FailedCopiesLeaveTheOlderCopyAsItWas) {
    ForceDirs("F:\\BACKUP\\");
    const QByteArray older = "older copy";
    struct Case {
        const char* Name;
        int TargetMode;
        qint64 DiskFullAfter; // -1: room enough
    };
    const QString src = Source("A.TXT", Pattern(30000));
    // The source has 30000 bytes, so a limit of 10000 stops the copy after a part of it is
    // written, and a limit of 0 before anything is. The read-only case has room enough and fails
    // by the target's mode alone.
    const Case cases[] = {
        {"read-only target", 0444, -1},
        {"disk full part-way", 0644, 10000},
        {"disk full at once", 0644, 0},
    };
    for (const bool kernel : {true, false}) {
        const DosFaultScope buffered(DosFaultNoKernelCopy, !kernel);
        for (const Case& c : cases) {
            SCOPED_TRACE(kernel ? "in the kernel" : "through a buffer");
            // Written anew for each case, so that every check starts from a known older copy and
            // not from what the case before it left.
            WriteHostFile(FHost("BACKUP/A.TXT"), older);
            SetHostMode(FHost("BACKUP/A.TXT"), c.TargetMode);
            {
                const DosFaultScope full(DosFaultDiskFullAfter, c.DiskFullAfter);
                EXPECT_FALSE(CopyFileTo(src, "F:\\BACKUP")) << c.Name;
            }
            EXPECT_EQ(ReadHostFile(FHost("BACKUP/A.TXT")), older) << c.Name;
            EXPECT_EQ(HostTree(FHost("BACKUP")), QStringList{"A.TXT"}) << c.Name << ": no partial file";
            // The read-only case would otherwise keep the next round from writing its older copy.
            SetHostMode(FHost("BACKUP/A.TXT"), 0644);
        }
    }
    // Room enough for the file and nothing more: the copy is made, and the room it did not
    // need is left for the next one.
    for (const bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "in the kernel" : "through a buffer");
        const DosFaultScope buffered(DosFaultNoKernelCopy, !kernel);
        // The limit equals the source's size and covers all copies made while this scope lives:
        // A.TXT uses up the 30000 bytes, and the five bytes of SMALL.TXT then find no room.
        const DosFaultScope full(DosFaultDiskFullAfter, 30000);
        EXPECT_TRUE(CopyFileTo(src, "F:\\BACKUP"));
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/A.TXT")), ReadHostFile(CHost("A.TXT")));
        const QString small = Source("SMALL.TXT", "after");
        EXPECT_FALSE(CopyFileTo(small, "F:\\BACKUP")) << "the disk is full";
        QFile::remove(CHost("SMALL.TXT"));
    }
}

TEST_F(FileOpsTest, SourceHeldOpenForWritingFailsUntilItIsClosed) {
    ForceDirs("F:\\BACKUP\\");
    const QString src = Source("HELD.TXT", "being written");
    WriteHostFile(FHost("BACKUP/HELD.TXT"), "older copy");
    WriterHolding holder(CHost("HELD.TXT"));
    // The copy may only be tried once the writer really has the file open; before that it could
    // succeed and the test would say nothing.
    ASSERT_TRUE(holder.Ready);

    EXPECT_FALSE(CopyFileTo(src, "F:\\BACKUP"));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/HELD.TXT")), "older copy");
    EXPECT_EQ(FileSizeOf(src), 13) << "the size is read without opening the file";

    holder.Release();
    // The same call now succeeds, so the earlier refusal left nothing behind that blocks a later
    // try.
    EXPECT_TRUE(CopyFileTo(src, "F:\\BACKUP"));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/HELD.TXT")), "being written");
}

// Opening a FIFO for reading normally waits until some process opens it for writing. None does
// here, so a copy that opened its source in the plain way would hang instead of failing.
TEST_F(FileOpsTest, FifoSourceFailsWithoutBlocking) {
    ForceDirs("F:\\BACKUP\\");
    ASSERT_EQ(::mkfifo(QFile::encodeName(CHost("PIPE")).constData(), 0644), 0);
    EXPECT_FALSE(CopyFileTo("C:\\PIPE", "F:\\BACKUP"));
    EXPECT_TRUE(HostTree(FHost("BACKUP")).isEmpty());
}

TEST_F(FileOpsTest, SourceRewrittenDuringItsCopyFails) {
    ForceDirs("F:\\BACKUP\\");
    struct Case {
        const char* Name;
        QByteArray NewContents;
    };
    // The original has 41060 bytes. The second case writes exactly as many, so a comparison of
    // sizes alone would miss that change.
    const QByteArray original = Pattern(5 * 8192 + 100);
    const Case cases[] = {
        {"grown", original + "more"},
        {"same size", Pattern(original.size(), 'k')},
        {"shrunk", "short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString src = Source("LIVE.DAT", original);
        AgeHostFile(CHost("LIVE.DAT"));
        WriteHostFile(FHost("BACKUP/LIVE.DAT"), "older copy");
        // Set up before the copy starts, as the rewriting has to happen while the copy is being
        // made in BACKUP.
        RewriteDuringCopy rewrite(FHost("BACKUP"), [&] {
            QFile f(CHost("LIVE.DAT"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Opening for reading and writing keeps the old contents, so the shorter text needs
            // the file emptied first; otherwise it would only overwrite the first five bytes and
            // the size would stay the same.
            if (c.NewContents.size() < original.size())
                f.resize(0);
            f.write(c.NewContents);
        });
        DosFileStamp copied;
        EXPECT_FALSE(CopyFileExact(src, "F:\\BACKUP\\LIVE.DAT", copied)) << c.Name;
        // Proves that the rewriting took place. Without this, a copy that failed for another
        // reason would pass as well.
        EXPECT_TRUE(rewrite.Done) << c.Name;
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/LIVE.DAT")), "older copy") << c.Name;
        EXPECT_EQ(HostTree(FHost("BACKUP")), QStringList{"LIVE.DAT"}) << c.Name;
    }
}

TEST_F(FileOpsTest, CopyReportsTheStateItCopied) {
    const QString src = Source("A.TXT", Pattern(12345));
    DosFileStamp before;
    ASSERT_TRUE(DosGetStamp(src, before));
    ForceDirs("F:\\BACKUP\\");
    DosFileStamp copied;
    ASSERT_TRUE(CopyFileExact(src, "F:\\BACKUP\\A.TXT", copied));
    // Nothing touches the source between the two readings, so the stamp handed back by the copy
    // must equal the one taken beforehand, in every part that the comparison covers.
    EXPECT_EQ(copied, before);
    EXPECT_EQ(copied.Size, 12345);
}

// Both functions work on the text alone; none of these files exists. Directory and name joined
// give the path back, except for "C:A.TXT", whose drive appears in neither part. A colon marks a
// drive only as the second character, so "10:30.TXT" is a name as a whole.
TEST(FileNameParts, NameAndDirectoryOfAPath) {
    const struct {
        const char* Path;
        const char* Name;
        const char* Dir;
    } cases[] = {
        {"C:\\DATA\\A.TXT", "A.TXT", "C:\\DATA\\"},
        {"C:\\A.TXT", "A.TXT", "C:\\"},
        {"C:A.TXT", "A.TXT", ""},
        {"\\\\SERVER\\SHARE\\A.TXT", "A.TXT", "\\\\SERVER\\SHARE\\"},
        {"A.TXT", "A.TXT", ""},
        // A colon further on belongs to a name.
        {"C:\\DATA\\report:v2", "report:v2", "C:\\DATA\\"},
        {"C:\\MAN\\XML::LibXML.3pm.gz", "XML::LibXML.3pm.gz", "C:\\MAN\\"},
        {"C:\\10:30\\A.TXT", "A.TXT", "C:\\10:30\\"},
        {"10:30.TXT", "10:30.TXT", ""},
        {"\\\\SERVER\\SHARE\\at 10:30", "at 10:30", "\\\\SERVER\\SHARE\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameOf(c.Path), c.Name) << c.Path;
        EXPECT_EQ(DirPartOf(c.Path), c.Dir) << c.Path;
    }
}

TEST_F(FileOpsTest, ProgramEndedDuringACopyLeavesTheOlderCopyAndNoTemporaryFile) {
    SharedFolder shared;
    // The drives are mapped before the block below, which runs in a child process. What the child
    // changes in memory is lost to this one, so both must already agree on the folder through
    // which the files are checked afterwards.
    MapDrivesUnder(shared.Path);
    EXPECT_EXIT(
        {
            ForceDirs("F:\\BACKUP\\");
            WriteHostFile(FHost("BACKUP/BIG.BIN"), "older copy");
            const QString src = Source("BIG.BIN", Pattern(40 * 8192));
            RewriteDuringCopy end(FHost("BACKUP"), [] { ProgramEnd(); });
            CopyFileTo(src, "F:\\BACKUP");
            fprintf(stderr, "the copy was not interrupted\n");
        },
        ExitedWithCode(0), "");
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/BIG.BIN")), "older copy");
    EXPECT_EQ(HostTree(FHost("BACKUP")), QStringList{"BIG.BIN"});
}

TEST_F(FileOpsTest, CopiesThroughHeldFoldersFollowEachCopysOwnFolders) {
    const QString a = Source("ONE/A.TXT", "first file");
    const QString b = Source("TWO/B.TXT", "second file");
    const QString c = Source("ONE/C.TXT", "third file");
    ForceDirs("F:\\BACKUP\\ONE\\");
    ForceDirs("F:\\BACKUP\\TWO\\");
    TCopyFolders folders;
    DosFileStamp copied;
    ASSERT_TRUE(CopyFileExact(a, "F:\\BACKUP\\ONE\\A.TXT", copied, folders));
    ASSERT_TRUE(CopyFileExact(b, "F:\\BACKUP\\TWO\\B.TXT", copied, folders));
    // Returns to ONE after a copy in TWO. If the folders held from the copy before were used
    // unchecked, C.TXT would be looked for, or land, in TWO.
    ASSERT_TRUE(CopyFileExact(c, "F:\\BACKUP\\ONE\\C.TXT", copied, folders));
    EXPECT_EQ(HostTree(FHost("BACKUP")), (QStringList{"ONE", "ONE/A.TXT", "ONE/C.TXT", "TWO", "TWO/B.TXT"}));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/TWO/B.TXT")), "second file");
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/ONE/C.TXT")), "third file");
    // A source that is gone fails, and the next copy of that folder still succeeds.
    QFile::remove(CHost("ONE/A.TXT"));
    EXPECT_FALSE(CopyFileExact(a, "F:\\BACKUP\\ONE\\A2.TXT", copied, folders));
    EXPECT_TRUE(CopyFileExact(c, "F:\\BACKUP\\ONE\\C2.TXT", copied, folders));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/ONE/C2.TXT")), "third file");
}

// The run's copies are kept by file number for the usual pair of file systems and in full
// for any other: a copy is "made from another source" whichever way it was kept, and only
// its last copy counts.
TEST(RunCopies, TellsCopiesOfOtherSourcesAcrossFileSystems) {
    TRunCopies copies;
    // The first number tells the file system, the second the file on it. sourceA and
    // otherDevSource share the number 10 on purpose, as do the two targets with 100: a file number
    // means nothing without its file system.
    const DosFileId sourceA{1, 10}, sourceB{1, 11}, otherDevSource{2, 10};
    const DosFileId target{5, 100}, otherDevTarget{6, 100};
    // A target without a record counts as not made from another source, so only a copy this object
    // was told about can give true.
    EXPECT_FALSE(copies.MadeFromOther(target, sourceA)) << "nothing recorded yet";
    copies.Record(target, sourceA);
    copies.Record(otherDevTarget, sourceA);
    const struct {
        const char* Name;
        DosFileId Target, Source;
        bool Other;
    } rows[] = {
        {"same source", target, sourceA, false},
        {"another file of the same file system", target, sourceB, true},
        {"the same number on another file system", target, otherDevSource, true},
        {"a target on another file system, same source", otherDevTarget, sourceA, false},
        {"a target on another file system, other source", otherDevTarget, sourceB, true},
        {"a file the run never made", DosFileId{5, 101}, sourceB, false},
        {"the same number on a third file system", DosFileId{7, 100}, sourceB, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(copies.MadeFromOther(r.Target, r.Source), r.Other) << r.Name;
    // Copied again from a source of another file system, then back: the last copy counts.
    copies.Record(target, otherDevSource);
    EXPECT_TRUE(copies.MadeFromOther(target, sourceA));
    EXPECT_FALSE(copies.MadeFromOther(target, otherDevSource));
    // The record from the other file system has to give way here. If it stayed beside the new one,
    // the target would still seem to come from {2, 10} and both checks below would fail.
    copies.Record(target, sourceB);
    EXPECT_TRUE(copies.MadeFromOther(target, otherDevSource));
    EXPECT_FALSE(copies.MadeFromOther(target, sourceB));
}
