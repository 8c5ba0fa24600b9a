// How far a command is, as the run object reports it: the bytes of a long copy as they are
// written, of the bytes the walk has found, at a bounded rate, on the owner's thread.
#include "EngineSupport.h"
#include "TestProcedures.h"

#include "engine/BackupRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

// The reports of how far the command is, each with when it came and the counts then.
class WorkRecord : public TRunDisplay {
public:
    struct Report {
        qint64 Ms, Done, Found, Count;
    };
    QList<Report> Reports;
    QElapsedTimer Clock;
    qint64 Count = 0;
    bool OffTheOwnersThread = false;
    void CommandStarted(const TCommand&) override { Count = 0; }
    void ShowProgress(qint64 count, qint64) override { Count = count; }
    void ShowWork(qint64 done, qint64 found) override {
        OffTheOwnersThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        Reports.append({Clock.elapsed(), done, found, Count});
    }
};

TProcedure DataProcedure() {
    return DailyProcedure({TCommand{"C:\\DATA", false, false}});
}

using WorkReportTest = EngineTest;

// A 24 MB file from a slow source takes more than a second to copy: its bytes are told as
// they are written, at least every half second and at most every WorkReportMs or so,
// before its file is counted.
TEST_F(WorkReportTest, ALongCopyTellsItsBytesAsTheyAreWritten) {
    constexpr qint64 size = 24 * CopyPieceSize;
    Source("DATA/SMALL.TXT", Pattern(1000));
    Source("DATA/LARGE.BIN", Pattern(size));
    const DosFaultScope slow(DosFaultSlowCopy, 50); // a piece every 50 ms: some 1.2 s
    TBackupRun run(DataProcedure(), State);
    WorkRecord record;
    run.SetDisplay(&record);
    record.Clock.start();
    run.Start();
    run.WaitForEnd();
    const qint64 took = record.Clock.elapsed();
    ASSERT_FALSE(run.Result().Fatal);
    EXPECT_EQ(run.Result().FileCount, 2);
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/LARGE.BIN")).size(), size);
    EXPECT_FALSE(record.OffTheOwnersThread);

    // The reports made while the large file's copy was under way, before it was counted.
    QList<WorkRecord::Report> during;
    for (const WorkRecord::Report& report : record.Reports)
        if (report.Done > 1000 && report.Done < size + 1000)
            during << report;
    ASSERT_GE(during.size(), 3) << "a 1.2 s copy reported " << during.size() << " times";
    qint64 last = -1;
    for (const WorkRecord::Report& report : during) {
        SCOPED_TRACE(report.Ms);
        EXPECT_GT(report.Done, last) << "the bytes done never go back while a copy goes on";
        last = report.Done;
        EXPECT_EQ(report.Found, size + 1000) << "both files were found before the copy ended";
        EXPECT_LT(report.Count, 2) << "the large file is not counted yet";
    }
    for (qsizetype i = 1; i < record.Reports.size(); ++i)
        EXPECT_LE(record.Reports[i].Ms - record.Reports[i - 1].Ms, 500)
            << "a report at least every half second";
    // Bounded: one report each WorkReportMs, a few more at the command's edges.
    EXPECT_LE(record.Reports.size(), took / WorkReportMs + 4) << took << " ms";
}

} // namespace
