// Parameter files larger than the line list holds, and the reading in pieces.
#include "ParLines.h"
#include "Printers.h"
#include "platform/MsgBox.h"
#include "store/ParFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <TestSupport.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 GiB = qint64(1) << 30;

class ParFileBounds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Exe.isValid());
        Par = Exe.path() + "/PELKANO.PAR";
        MsgClearLog();
    }

    // Writes the bytes, then makes the file `size` bytes long with a hole (read as NULs)
    // after them, so that a huge file costs no disk.
    void WriteSparse(const QByteArray& bytes, qint64 size) {
        WriteHostFile(Par, bytes);
        ASSERT_EQ(::truncate(QFile::encodeName(Par).constData(), off_t(size)), 0);
    }

    QTemporaryDir Exe;
    QString Par;
    TextList Parms{ParListCapacity};
    QStringList Names;
};

QByteArray LineEnds(qsizetype count) {
    return QByteArray(count, '\n');
}

} // namespace

TEST_F(ParFileBounds, AFileLargerThanTheListHoldsIsUnreadableAndKept) {
    const QByteArray daily = FileOf({ProcLine("Daily", "F:\\BACKUP"), CmdLine("C:\\DATA", "11")});
    struct Case {
        const char* Name;
        QByteArray Bytes;
        qint64 SparseSize; // 0: the file is the bytes alone
        HostReadResult Result;
        qsizetype Lines;
    } cases[] = {
        {"as many lines as the list holds", daily + LineEnds(ParListCapacity - 2), 0, HostReadResult::Read,
         ParListCapacity},
        {"one line more", daily + LineEnds(ParListCapacity - 1), 0, HostReadResult::Failed, 0},
        {"16 MiB of line ends", daily + LineEnds(16 << 20), 0, HostReadResult::Failed, 0},
        // One line of a gigabyte: far more bytes than the list's lines can come from.
        {"a line of 1 GiB", daily + "@Long", GiB, HostReadResult::Failed, 0},
        // Nothing after a byte 26 is read, however much follows.
        {"1 GiB after the end of the text", daily + "\x1a", GiB, HostReadResult::Read, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.SparseSize > 0)
            WriteSparse(c.Bytes, c.SparseSize);
        else
            WriteHostFile(Par, c.Bytes);
        EXPECT_EQ(LoadParFile(Par, Parms, Names), c.Result);
        EXPECT_EQ(Parms.Count(), c.Lines);
        EXPECT_EQ(Names, c.Lines > 0 ? QStringList{"Daily"} : QStringList());
        EXPECT_TRUE(MsgLog().isEmpty());
    }

    // A refused file is kept before the first save replaces it.
    const QByteArray refused = daily + LineEnds(ParListCapacity - 1);
    WriteHostFile(Par, refused);
    ASSERT_EQ(LoadParFile(Par, Parms, Names), HostReadResult::Failed);
    ASSERT_TRUE(Parms.Add(BuildProcedureLine("New", "X:\\")));
    ASSERT_TRUE(SaveParFile(Par, Parms));
    EXPECT_EQ(ReadHostFile(Exe.path() + "/PELKANO.BAK"), refused);
}

TEST_F(ParFileBounds, ASmallerListRefusesWhatItCannotHold) {
    const QByteArray bytes = FileOf({ProcLine("A", "F:\\"), ProcLine("B", "F:\\"), ProcLine("C", "F:\\")});
    WriteHostFile(Par, bytes);
    TextList three(3);
    EXPECT_EQ(LoadParFile(Par, three, Names), HostReadResult::Read);
    EXPECT_EQ(Names, QStringList({"A", "B", "C"}));
    TextList two(2);
    EXPECT_EQ(LoadParFile(Par, two, Names), HostReadResult::Failed);
    EXPECT_TRUE(two.IsEmpty());
    EXPECT_TRUE(Names.isEmpty());
}

// The file is read 64 KiB at a time: a line end, a long line or the end of the text that
// two pieces share reads as it does in one piece.
TEST_F(ParFileBounds, LinesThatTwoPiecesShareReadAsInOnePiece) {
    constexpr qsizetype Piece = 64 * 1024;
    const QByteArray longLine(Piece - 1, 'a');
    const QString first255(255, 'a');
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QStringList Lines;
    } cases[] = {
        {"CR LF across the pieces", longLine + "\r\n@Next\r\n", {first255, "@Next"}},
        {"CR alone at a piece's end", longLine + "\r@Next", {first255, "@Next"}},
        {"LF CR across the pieces", longLine + "\n\r@Next", {first255, "", "@Next"}},
        {"byte 26 first in a piece", longLine + "b\x1a@Lost\r\n", {first255}},
        {"line ends at both sides", QByteArray(Piece, '\n') + "\r\n", QStringList(Piece + 1, QString())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(SplitParLines(c.Bytes), c.Lines);
        WriteHostFile(Par, c.Bytes);
        EXPECT_EQ(LoadParFile(Par, Parms, Names), HostReadResult::Read);
        EXPECT_EQ(Parms.Strings(), c.Lines);
    }
}

TEST_F(ParFileBounds, TellsAMissingFileFromAnUnreadableOne) {
    EXPECT_EQ(LoadParFile(Par, Parms, Names), HostReadResult::Missing);
    ASSERT_TRUE(QDir().mkpath(Par));
    EXPECT_EQ(LoadParFile(Par, Parms, Names), HostReadResult::Failed);
}
