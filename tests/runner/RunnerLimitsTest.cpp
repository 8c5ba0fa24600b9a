// The real pelkano-run under a memory limit (`ulimit -v 400000`): parameter files larger
// than the line list holds are refused without taking their size in memory, and a run
// whose threads cannot be started makes its copies and flushes on its own thread.
#include "RunnerFixture.h"

#include "base/Texts.h"

#include <QFile>

#include <unistd.h>

using PelkanoRunLang = RunnerFixture;

namespace {

constexpr rlim_t MemoryLimitKiB = 400000;

} // namespace

TEST_F(PelkanoRunLang, ParameterFilesLargerThanTheListHoldsAreRefusedInLittleMemory) {
    if (const QString why = WhyNoMemoryLimit(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QByteArray daily =
        (BuildProcedureLine("Daily", "F:\\BACKUP") + "\r\n" + BuildCommandLine("C:\\DATA", "1", "1") + "\r\n")
            .toLatin1();
    struct Case {
        const char* Name;
        QByteArray Bytes;
        qint64 SparseSize; // 0: the file is the bytes alone; else a hole up to that size
    } cases[] = {
        {"one line more than the list holds", daily + QByteArray(ParListCapacity - 1, '\n'), 0},
        {"16 MiB of line ends", daily + QByteArray(16 << 20, '\n'), 0},
        {"a line of 1 GiB", daily + "@Long", qint64(1) << 30},
    };
    const QByteArray unreadable =
        LangText("impossible de lire le fichier de paramètres: ", "cannot read the parameter file: ")
            .toUtf8();
    Source("DATA/A.TXT", "a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString par = Program + "PELKANO.PAR";
        WriteHostFile(par, c.Bytes);
        if (c.SparseSize > 0) {
            ASSERT_EQ(::truncate(QFile::encodeName(par).constData(), off_t(c.SparseSize)), 0);
        }
        for (const QStringList& args : {QStringList{"Daily"}, QStringList{"--list"}}) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const ToolRun run = RunWithMemoryLimit(args, MemoryLimitKiB);
            ASSERT_TRUE(run.Ended) << run.Err.constData();
            EXPECT_EQ(run.Code, 2) << run.Err.constData();
            EXPECT_TRUE(run.Err.contains(unreadable)) << run.Err.constData();
            EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.constData();
            EXPECT_TRUE(run.Out.isEmpty()) << run.Out.constData();
        }
        EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP")));
    }
}

// Every thread a run starts (the copy threads, the flushes, the listing helpers) takes
// address space; under the limit they cannot all start, and the run does their work itself.
TEST_F(PelkanoRunLang, ARunWhoseThreadsCannotStartSavesEverything) {
    if (const QString why = WhyNoMemoryLimit(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    constexpr int Files = 3000;
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
    for (int i = 0; i < Files; ++i)
        Source("DATA/F" + QString::number(i) + ".TXT", QByteArray::number(i));
    const ToolRun run = RunWithMemoryLimit({"--all", "Daily"}, MemoryLimitKiB);
    ASSERT_TRUE(run.Ended) << run.Err.constData();
    EXPECT_EQ(run.Code, 0) << run.Out.right(2000).constData() << run.Err.constData();
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.constData();
    int saved = 0;
    int cleared = 0;
    for (int i = 0; i < Files; ++i) {
        const QString name = "DATA/F" + QString::number(i) + ".TXT";
        saved += ReadHostFile(FHost("BACKUP/" + name)) == QByteArray::number(i);
        cleared += !ArchiveSet("C:\\DATA\\F" + QString::number(i) + ".TXT");
    }
    EXPECT_EQ(saved, Files);
    // Each copy's archive attribute is cleared once a flush has put it on the disk.
    EXPECT_EQ(cleared, Files);
}
