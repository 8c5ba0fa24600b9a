// Destinations that fail or go away during a run: flushes that fail, a destination path that
// leads to another disk since the run began, a disk that answers input/output errors, and a
// disk that refuses files larger than FAT holds.
#include "EngineSupport.h"
#include "FileOpsByPath.h"
#include "base/Texts.h"
#include "engine/FailText.h"
#include "engine/Walk.h"
#include "platform/DosFaults.h"

#include <cerrno>

using DiskGoneTest = EngineTest;

// A flush that fails, or a destination whose path leads elsewhere after the flush, clears no
// archive attribute; the run stops once, naming the destination, and the copies that flush
// was to cover count as not saved, out of the totals.
TEST_F(DiskGoneTest, AFailedFlushOrAMovedVolumeClearsNoMarkAndStopsTheRun) {
    struct Case {
        const char* Name;
        int (*Set)(int);
        int FlushError;
        TFailReason Why;
    };
    const auto moved = [](int on) { return int(DosFaultVolumeMoved(on != 0)); };
    const Case cases[] = {
        {"the flush fails", DosFaultFlushError, EIO, {TFailCause::System, EIO}},
        {"the path leads to another disk", moved, 1, {TFailCause::DiskGone, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearDrives();
        const QStringList sources = {Source("DATA/A.TXT", "a"), Source("DATA/B.TXT", "bb"),
                                     Source("DATA/SUB/C.TXT", "ccc")};
        State.OptSaveAll = false;
        StartRun(Ctx);
        bool went = false;
        {
            const DosFaultScope fault(c.Set, c.FlushError);
            went = RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, true)));
        }
        EXPECT_FALSE(went);
        ASSERT_TRUE(Ctx.Fatal.has_value());
        EXPECT_EQ(*Ctx.Fatal, InvalidDirectoryText("F:\\BACKUP\\"));
        ASSERT_TRUE(Ctx.DestinationLost.has_value());
        EXPECT_EQ(*Ctx.DestinationLost, c.Why);
        for (const QString& source : sources)
            EXPECT_TRUE(ArchiveSet(source)) << source.toStdString();
        QStringList notSaved = In.Strings();
        notSaved.sort();
        EXPECT_EQ(notSaved, sources);
        for (const TFailReason& why : Reasons())
            EXPECT_EQ(why, c.Why);
        EXPECT_EQ(State.RunFileCount, 0);
        EXPECT_EQ(State.RunTotalBytes, 0);
        EXPECT_FALSE(FailReasonText(c.Why, false).isEmpty());
        // Once the disk is back, the next run saves them all and clears their marks.
        StartRun(Ctx);
        EXPECT_TRUE(RunCommand(Ctx, CommandOfLine(Command("C:\\DATA", true, true))));
        EXPECT_EQ(State.RunFileCount, 3);
        for (const QString& source : sources)
            EXPECT_FALSE(ArchiveSet(source)) << source.toStdString();
    }
}

// Copies flushed before the disk failed keep their cleared marks; those of the failed flush
// and after it do not.
TEST_F(DiskGoneTest, OnlyTheCopiesSinceTheLastGoodFlushCountAsNotSaved) {
    const QString a = Source("DATA/A.TXT", "a");
    const QString b = Source("DATA/B.TXT", "b");
    const QString c = Source("DATA/C.TXT", "c");
    StartRun(Ctx);
    Ctx.Pending.Background = false;
    Ctx.Pending.IntervalMs = 0; // every copy is flushed at once
    BackupFile(Ctx, a, State.CurDestDir);
    EXPECT_FALSE(ArchiveSet(a));
    {
        const DosFaultScope fails(DosFaultFlushError, EIO);
        BackupFile(Ctx, b, State.CurDestDir);
    }
    ASSERT_TRUE(Ctx.Fatal.has_value());
    BackupFile(Ctx, c, State.CurDestDir); // the run has stopped: nothing more is done
    EXPECT_FALSE(ArchiveSet(a));
    EXPECT_TRUE(ArchiveSet(b));
    EXPECT_TRUE(ArchiveSet(c));
    EXPECT_EQ(In.Strings(), QStringList{b});
    EXPECT_EQ(State.RunFileCount, 1);
}

// A disk that answers input/output errors (a file system shut down) reads as such, not as a
// file standing where a folder belongs; a FAT driver's refusal of a file over 4 GiB reads as
// a file too large for the disk.
TEST_F(DiskGoneTest, ReasonsOfAFailingDiskNameWhatHappened) {
    {
        const QString a = Source("DATA/A.TXT", "a");
        QDir().mkpath(FHost("BACKUP/DATA"));
        const DosFaultScope broken(DosFaultBrokenUnder, QFile::encodeName(FHost("BACKUP")));
        BackupFile(Ctx, a, State.CurDestDir);
        ASSERT_EQ(Reasons().size(), 1);
        const TFailReason why = Reasons().front();
        EXPECT_EQ(why.Error, EIO);
        EXPECT_TRUE(FailReasonText(why, false).contains(LangText("entrée-sortie", "input/output")))
            << FailReasonText(why, false).toStdString();
    }
    Ctx.Discarded.clear();
    {
        // A sparse file one byte past 4 GiB: its copy writes only its last byte.
        const QString big = CHost("DATA/BIG.BIN");
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize((qint64(4) << 30)));
        ASSERT_TRUE(file.seek(qint64(4) << 30));
        ASSERT_EQ(file.write("z", 1), 1);
        file.close();
        const DosFaultScope fat(DosFaultRefusedPast, qint64(0xFFFFFFFF));
        BackupFile(Ctx, "C:\\DATA\\BIG.BIN", State.CurDestDir);
        ASSERT_EQ(Reasons().size(), 1);
        EXPECT_EQ(Reasons().front(), (TFailReason{TFailCause::System, EFBIG}));
        EXPECT_EQ(FailReasonText(Reasons().front(), false),
                  LangText("trop grand pour ce disque", "too large for this disk"));
        QFile::remove(big);
    }
}
