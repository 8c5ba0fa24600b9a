// The record pelkano-run leaves of each backup for the Schedule window: when it ended and
// how, in the user's state folder, one file per procedure, replaced whole at each run.
#include "RunnerFixture.h"

#include "FakeUserSession.h"
#include "HoldingProcess.h"
#include "base/Texts.h"
#include "store/RunRecord.h"

#include <QDir>

#include <memory>

namespace {

class RunnerRecordLang : public RunnerFixture {
protected:
    FakeUserSession Session; // the state folder of the test's own, which pelkano-run inherits
};

TEST_F(RunnerRecordLang, EachBackupRecordsHowItEnded) {
    Drives.MapTo('G', Program + "unplugged");
    const struct Case {
        const char* Name;
        QString Dest;
        QStringList Args;
        bool Held;   // a file held open for writing
        bool Locked; // the program holds the program folder
        int Code;
        QString Text; // the record's text; empty when the run records nothing
    } cases[] = {
        {"all saved",
         "F:\\BACKUP",
         {"Daily"},
         false,
         false,
         0,
         LangText("tout a été sauvegardé", "all files saved")},
        {"one file not saved",
         "F:\\BACKUP",
         {"Daily"},
         true,
         false,
         1,
         LangText("1 fichier non sauvegardé", "1 file not saved")},
        {"backup disk unplugged",
         "G:\\BACKUP",
         {"Daily"},
         false,
         false,
         4,
         LangText("disque de sauvegarde inaccessible: ", "backup disk not reachable: ") + Program +
             "unplugged"},
        {"the program open",
         "F:\\BACKUP",
         {"Daily"},
         false,
         true,
         3,
         LangText("Pelkano était ouvert", "Pelkano was open")},
        {"a simulation", "F:\\BACKUP", {"--simulate", "Daily"}, false, false, 0, {}},
        {"a check of a backup not made", "F:\\BACKUP", {"--verify", "Daily"}, false, false, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshDrives();
        QDir(Session.State()).removeRecursively();
        Source("DATA/A.TXT", "a");
        WriteProcedure("Daily", c.Dest, {{"C:\\DATA", true, true}});
        std::unique_ptr<WriterHolding> holder;
        if (c.Held) {
            Source("DATA/HELD.TXT", "held");
            holder = std::make_unique<WriterHolding>(CHost("DATA/HELD.TXT"));
            ASSERT_TRUE(holder->Ready);
        }
        std::unique_ptr<FolderLockHolder> lock;
        if (c.Locked) {
            lock = std::make_unique<FolderLockHolder>(Program);
            ASSERT_TRUE(lock->Ready);
        }
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const ToolRun run = Run(c.Args);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, c.Code) << run.Err.constData();
        const TRunRecord record = ReadRunRecord("Daily", Program);
        if (c.Text.isEmpty()) {
            EXPECT_FALSE(record.Found);
            EXPECT_FALSE(QDir(Session.State() + "pelkano").exists());
            continue;
        }
        ASSERT_TRUE(record.Found) << ReadHostFile(RunRecordPath("Daily")).constData();
        EXPECT_EQ(record.Code, c.Code);
        EXPECT_EQ(record.Text, c.Text);
        EXPECT_GE(record.Ended, before);
        EXPECT_LE(record.Ended, QDateTime::currentDateTimeUtc().addSecs(1));
        EXPECT_EQ(QDir(Session.State() + "pelkano").entryList(QDir::Files | QDir::Hidden),
                  QStringList{"Daily.last"});
    }
}

} // namespace
