// Reading and writing the parameter file.
#include "store/ParFile.h"
#include "Printers.h"
#include "base/TextList.h"
#include "platform/MsgBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <TestSupport.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Gives the raw bytes, so that line ends and code page 1252 characters can be compared exactly
// with what a save writes.
QByteArray Fixture(const char* name) {
    return ReadHostFile(QString(PELKANO_FIXTURES) + "/" + name);
}

// A fresh executable folder with its parameter file path.
class ParFile : public ::testing::Test {
protected:
    // The message log outlives a single test, so it is emptied here; otherwise the checks on its
    // size would count boxes from earlier tests. A failed assertion here keeps the test body from
    // running.
    void SetUp() override {
        ASSERT_TRUE(Exe.isValid());
        Par = Exe.path() + "/PELKANO.PAR";
        Bak = Exe.path() + "/PELKANO.BAK";
        MsgClearLog();
    }

    // Puts the bytes on disk and reads them back through LoadParFile, which replaces whatever
    // Parms and Names held.
    void Load(const QByteArray& bytes) {
        WriteHostFile(Par, bytes);
        LoadParFile(Par, Parms, Names);
    }

    // Deletes the folder and all it contains when the test ends, so each test starts without a
    // parameter file or a kept copy.
    QTemporaryDir Exe;
    QString Par;
    QString Bak;
    TextList Parms;
    // One entry for each procedure line, in file order; a procedure with an empty name is listed
    // too.
    QStringList Names;
};

} // namespace

TEST_F(ParFile, WorkedExampleRoundTripsByteForByte) {
    const QByteArray bytes = Fixture("worked.par");
    // Two procedure lines of 121 characters and three command lines of 83, each with CR LF: 2 x
    // 123 + 3 x 85 = 501.
    ASSERT_EQ(bytes.size(), 501);
    Load(bytes);
    EXPECT_EQ(Names, (QStringList{"Daily", "Weekly"}));
    ASSERT_EQ(Parms.Count(), 5);
    EXPECT_EQ(Parms[0], BuildProcedureLine("Daily", "F:\\BACKUP"));
    EXPECT_EQ(Parms[1], BuildCommandLine("C:\\DATA", "1", "1"));
    EXPECT_EQ(Parms[2], BuildCommandLine("C:\\MAIL", "0", "0"));
    EXPECT_EQ(Parms[3], BuildProcedureLine("Weekly", "G:\\WEEKLY"));
    EXPECT_EQ(Parms[4], BuildCommandLine("C:\\", "1", "0"));
    EXPECT_EQ(DirForPaths(CmdLineSource(Parms[4])), "C:\\");
    EXPECT_EQ(DirForPaths(ProcLineDest(Parms[3])), "G:\\WEEKLY\\");

    // With the old file gone, the bytes compared below can only come from the save.
    QFile::remove(Par);
    ASSERT_TRUE(SaveParFile(Par, Parms));
    EXPECT_EQ(ReadHostFile(Par), bytes);
    EXPECT_TRUE(MsgLog().isEmpty());
}

TEST_F(ParFile, ForeignAndUngroupedLinesStayInPlace) {
    const QByteArray bytes = Fixture("foreign.par");
    Load(bytes);
    EXPECT_EQ(Names, (QStringList{QString::fromUtf8("Compta été"), "Daily", ""}));
    ASSERT_EQ(Parms.Count(), 11);
    EXPECT_EQ(Parms[4], "; a remark the user wrote");
    EXPECT_EQ(Parms[6], "");
    // Reserved columns are not used by the program's own command lines, but they must survive a
    // load and a save, as the byte comparison below proves.
    EXPECT_EQ(CmdLineReserved1(Parms[8]), "reserved text");
    EXPECT_EQ(CmdLineReserved2(Parms[8]), "second");
    // A later change appends; everything read stays where it was.
    ASSERT_TRUE(Parms.Add(BuildProcedureLine("New", "X:\\")));
    ASSERT_TRUE(SaveParFile(Par, Parms));
    const QByteArray added = (BuildProcedureLine("New", "X:\\") + "\r\n").toLatin1();
    EXPECT_EQ(ReadHostFile(Par), bytes + added);
}

TEST_F(ParFile, OtherLineEndsReadLikeCrLf) {
    const QByteArray crlf = Fixture("worked.par");
    for (const char* end : {"\n", "\r"}) {
        QByteArray other = crlf;
        // The lines stay the same and only their ends change. A save writes CR LF whatever was
        // read, so the result must equal the original fixture.
        other.replace("\r\n", end);
        Load(other);
        EXPECT_EQ(Names, (QStringList{"Daily", "Weekly"})) << int(end[0]);
        ASSERT_TRUE(SaveParFile(Par, Parms));
        EXPECT_EQ(ReadHostFile(Par), crlf) << int(end[0]);
    }
}

TEST_F(ParFile, MissingAndEmptyFilesGiveEmptyListsSilently) {
    // Entries left in both lists show that loading a missing file clears them instead of leaving
    // them as they were.
    Parms.Add("left over");
    Names << "left over";
    LoadParFile(Par, Parms, Names);
    EXPECT_TRUE(Parms.IsEmpty());
    EXPECT_TRUE(Names.isEmpty());

    Load("");
    EXPECT_TRUE(Parms.IsEmpty());
    EXPECT_TRUE(Names.isEmpty());
    EXPECT_TRUE(MsgLog().isEmpty());
    // Neither counts as unreadable: the first save writes the file and keeps no copy.
    ASSERT_TRUE(Parms.Add(BuildProcedureLine("A", "B:\\")));
    ASSERT_TRUE(SaveParFile(Par, Parms));
    EXPECT_FALSE(QFileInfo::exists(Bak));
}

TEST_F(ParFile, EmptyListWritesAnEmptyFile) {
    Load(Fixture("worked.par"));
    // No lines means zero bytes, not a lone line end, which would read back as one empty line.
    ASSERT_TRUE(SaveParFile(Par, TextList()));
    EXPECT_TRUE(QFileInfo(Par).isFile());
    EXPECT_EQ(QFileInfo(Par).size(), 0);
}

TEST_F(ParFile, ByteEndOfTextAndNulBytes) {
    // The length is given because of the NUL: 4 + 5 bytes for the two lines, 1 for byte 26 and 9
    // for the hidden line make 19.
    Load(QByteArray("@A\r\n&\0X\r\n\x1A@Hidden\r\n", 19));
    EXPECT_EQ(Names, QStringList{"A"});
    ASSERT_EQ(Parms.Count(), 2);
    EXPECT_EQ(Parms[1], QString("&") + QChar(0) + "X");
    ASSERT_TRUE(SaveParFile(Par, Parms));
    // The NUL byte is written back as it was read; nothing of what followed byte 26.
    EXPECT_EQ(ReadHostFile(Par), QByteArray("@A\r\n&\0X\r\n", 9));
}

TEST_F(ParFile, NeverWritesWhatWouldSplitOrEndALine) {
    // CR, LF and character 26 inside a line would be read back as a line end or the end of the
    // text, so each is written as a blank. A character outside code page 1252 becomes "?".
    ASSERT_TRUE(Parms.Add(QString("@A\rB\nC") + QChar(26) + "D"));
    ASSERT_TRUE(Parms.Add(QString::fromUtf8("@Été € \u4E2D")));
    ASSERT_TRUE(SaveParFile(Par, Parms));
    const QByteArray written = ReadHostFile(Par);
    EXPECT_EQ(written, QByteArray("@A B C D\r\n@\xC9t\xE9 \x80 ?\r\n"));
    EXPECT_EQ(SplitParLines(written).size(), 2);
}

TEST_F(ParFile, LongLinesAreCutAt255) {
    // The line has 300 characters and is cut to 255. The name is still only the 40 columns after
    // the "@".
    Load("@" + QByteArray(299, 'x') + "\r\n@B\r\n");
    ASSERT_EQ(Parms.Count(), 2);
    EXPECT_EQ(Parms[0].size(), 255);
    EXPECT_EQ(Names, (QStringList{QString(40, 'x'), "B"}));
}

TEST_F(ParFile, RandomBytesLoadAndSaveWithoutHarm) {
    // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
    QRandomGenerator random(1252);
    for (int round = 0; round < 20; ++round) {
        QByteArray garbage(4096 + round * 97, Qt::Uninitialized);
        for (char& b : garbage)
            b = static_cast<char>(random.bounded(256));
        // The saved file is not compared with these bytes: line ends are rewritten as CR LF, long
        // lines are cut and anything after a byte 26 is lost. What must hold is that the loaded
        // lines survive a save and a second load.
        Load(garbage);
        for (const QString& line : Parms.Strings())
            ASSERT_LE(line.size(), 255);
        ASSERT_TRUE(SaveParFile(Par, Parms));
        // What was written reads back as the same lines.
        TextList again;
        QStringList againNames;
        LoadParFile(Par, again, againNames);
        ASSERT_EQ(again.Strings(), Parms.Strings()) << "round " << round;
        ASSERT_EQ(againNames, Names);
    }
}

TEST_F(ParFile, HundredThousandLinesLoad) {
    QByteArray big;
    const QByteArray proc = (BuildProcedureLine("P", "F:\\B") + "\r\n").toLatin1();
    const QByteArray cmd = (BuildCommandLine("C:\\DATA", "1", "0") + "\r\n").toLatin1();
    // Every tenth line is a procedure, followed by nine commands, hence the 10000 names expected
    // below.
    for (int i = 0; i < 100000; ++i)
        big += i % 10 == 0 ? proc : cmd;
    WriteHostFile(Par, big);
    QElapsedTimer clock;
    clock.start();
    LoadParFile(Par, Parms, Names);
    const qint64 loadMs = clock.elapsed();
    clock.restart();
    ASSERT_TRUE(SaveParFile(Par, Parms));
    // The times are only printed, not checked, so a slow machine does not fail the test.
    std::printf("100000 lines (%lld bytes): load %lld ms, save %lld ms\n", static_cast<long long>(big.size()),
                static_cast<long long>(loadMs), static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(Parms.Count(), 100000);
    EXPECT_EQ(Names.size(), 10000);
    EXPECT_EQ(ReadHostFile(Par), big);
}

TEST_F(ParFile, FullListIsAFailedReadAndTheFileIsKept) {
    const QByteArray bytes = Fixture("worked.par");
    WriteHostFile(Par, bytes);
    // Room for three lines only, while the fixture has five, so the read fails partway.
    TextList small(3);
    LoadParFile(Par, small, Names);
    EXPECT_TRUE(small.IsEmpty()); // all or nothing
    EXPECT_TRUE(Names.isEmpty());
    EXPECT_TRUE(MsgLog().isEmpty());

    ASSERT_TRUE(small.Add(BuildProcedureLine("New", "X:\\")));
    ASSERT_TRUE(SaveParFile(Par, small));
    // Since the old lines never reached the list, saving over them would lose them; the save
    // leaves them in the .BAK file.
    EXPECT_EQ(ReadHostFile(Bak), bytes);
    EXPECT_EQ(ReadHostFile(Par), (BuildProcedureLine("New", "X:\\") + "\r\n").toLatin1());
    // Kept once: the next save replaces the file and leaves the kept copy alone.
    ASSERT_TRUE(SaveParFile(Par, TextList()));
    EXPECT_EQ(ReadHostFile(Bak), bytes);
}

TEST_F(ParFile, DirectoryInPlaceOfTheFileIsNeverDestroyed) {
    ASSERT_TRUE(QDir().mkpath(Par + "/inside"));
    WriteHostFile(Par + "/inside/keep.txt", "keep");
    LoadParFile(Par, Parms, Names);
    EXPECT_TRUE(Parms.IsEmpty());
    EXPECT_TRUE(Names.isEmpty());
    EXPECT_TRUE(MsgLog().isEmpty());

    ASSERT_TRUE(Parms.Add(BuildProcedureLine("New", "X:\\")));
    // The answer must be queued before the save, because the error box comes up inside that call.
    MsgQueueAnswer(MsgAnswer::Ok);
    EXPECT_FALSE(SaveParFile(Par, Parms));
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error);
    EXPECT_EQ(MsgLog()[0].Title, "Pelkano");
    EXPECT_EQ(MsgLog()[0].Text, "Cannot create file " + Par + ".");
    EXPECT_EQ(ReadHostFile(Par + "/inside/keep.txt"), "keep");
    // A failed save leaves the list as it was, so the user's changes can be saved again later.
    EXPECT_EQ(Parms.Count(), 1);
}

TEST_F(ParFile, FailedWriteShowsTheErrorWithTheFullPath) {
    // The missing folder is not created by the save; the write fails and the box names the whole
    // path.
    const QString inMissingFolder = Exe.path() + "/missing/PELKANO.PAR";
    ASSERT_TRUE(Parms.Add(BuildProcedureLine("New", "X:\\")));
    MsgQueueAnswer(MsgAnswer::Ok);
    EXPECT_FALSE(SaveParFile(inMissingFolder, Parms));
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error);
    EXPECT_EQ(MsgLog()[0].Text, "Cannot create file " + inMissingFolder + ".");
    EXPECT_EQ(Parms.Count(), 1);
    EXPECT_EQ(Parms[0], BuildProcedureLine("New", "X:\\"));
}

TEST_F(ParFile, FailedWriteKeepsThePreviousFileWhole) {
    const QByteArray bytes = Fixture("worked.par");
    Load(bytes);
    // While the folder is immutable, no entry in it can be created, renamed or removed, not even
    // by root, whom permission bits would not stop.
    if (!SetImmutable(Exe.path(), true))
        GTEST_SKIP() << "the file system of " << Exe.path().toStdString() << " has no immutable flag";
    ASSERT_TRUE(Parms.Add(BuildProcedureLine("New", "X:\\")));
    MsgQueueAnswer(MsgAnswer::Ok);
    const bool saved = SaveParFile(Par, Parms);
    // The flag comes off before any check, since a failed assertion would leave the test early and
    // the temporary folder could not be deleted.
    SetImmutable(Exe.path(), false);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadHostFile(Par), bytes);
    // Hidden entries are listed too, because a save's temporary file has a name that begins with a
    // dot. Neither one of those nor a .BAK copy may remain.
    EXPECT_EQ(QDir(Exe.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"PELKANO.PAR"});
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Text, "Cannot create file " + Par + ".");
    EXPECT_EQ(Parms.Count(), 6);
    // The next save, once writing works again, writes the whole list.
    ASSERT_TRUE(SaveParFile(Par, Parms));
    EXPECT_EQ(SplitParLines(ReadHostFile(Par)), Parms.Strings());
}
