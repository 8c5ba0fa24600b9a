// The unattended run whose destination's disk fails while it runs: the copies it could not
// put on the disk are listed as not saved, and the run ends as for a destination that
// cannot be reached.
#include "RunSteps.h"
#include "RunnerFixture.h"

#include "base/Texts.h"
#include "platform/DosFaults.h"
#include "runner/Runner.h"
#include "runner/RunnerOutput.h"
#include "runner/RunnerTexts.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

// Drives under a folder that the death test's parent inspects once its child has ended.
class PelkanoRunDiskGoneLang : public RunnerFixture {
protected:
    SharedFolder Shared;
    void SetUp() override {
        RunnerFixture::SetUp();
        MapDrivesUnder(Shared.Path);
    }
};

TEST_F(PelkanoRunDiskGoneLang, AFailedFlushEndsWithExitFourAndTheCopiesNotSaved) {
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
    const QString a = Source("DATA/A.TXT", "a");
    const QString b = Source("DATA/SUB/B.TXT", "b");
    EXPECT_EXIT(
        {
            DosFaultFlushError(EIO);
            std::FILE* out = std::tmpfile();
            const int code = RunnerMain({"--folder", Program, "Daily"}, TRunnerOutput{out, stderr, false});
            std::fprintf(stderr, "%s", StreamContents(out).constData());
            std::fflush(stderr);
            std::_Exit(code);
        },
        ExitedWithCode(RunExitNotReady),
        AllOf(HasSubstr(LangText("Non sauvegardé: C:\\DATA\\A.TXT: erreur d'entrée-sortie",
                                 "Not saved: C:\\DATA\\A.TXT: input/output error")
                            .toStdString()),
              HasSubstr(LangText("Non sauvegardé: C:\\DATA\\SUB\\B.TXT", "Not saved: C:\\DATA\\SUB\\B.TXT")
                            .toStdString()),
              HasSubstr(LangText("Fichiers sauvegardés: 0", "Saved files: 0").toStdString()),
              HasSubstr(LangText("destination inaccessible: F:\\BACKUP\\",
                                 "destination not reachable: F:\\BACKUP\\")
                            .toStdString())));
    EXPECT_TRUE(ArchiveSet(a));
    EXPECT_TRUE(ArchiveSet(b));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "a")
        << "the copy was made, not known to be on the disk";
}
