// pelkano-run to a disk that does not tell letter case apart (exFAT through exfat-fuse): the
// name whose copy the disk holds for another name is not saved, with a line that says why,
// at every run, and the check reports it as missing rather than as saved.
#include "ImageDisk.h"
#include "RunnerFixture.h"

#include "base/Texts.h"

namespace {

using PelkanoRunNameDisksLang = RunnerFixture;

} // namespace

// Which of the two spellings gets the disk's single entry is left open: the first run settles it,
// and the second run and the check are held to that choice.
TEST_F(PelkanoRunNameDisksLang, ToExfatANameThatDiffersInCaseAloneIsNotSavedAndTheCheckSaysSo) {
    const ExfatDisk exfat(FHost("BACKUP"));
    if (!exfat.Mounted())
        GTEST_SKIP() << exfat.Reason.toStdString();
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
    // The two contents differ, so the bytes of the copy tell which source file it came from.
    Source("DATA/Stipple", "upper");
    Source("DATA/stipple", "lower");
    // exFAT forbids ? in a name, so this file fails for a reason of its own, with its own line.
    Source("DATA/what?", "refused");
    const QByteArray caseLine =
        LangText("le disque ne distingue pas les majuscules des minuscules, et un autre nom de "
                 "la source ne diffère de celui-ci que par la casse",
                 "the disk does not tell upper and lower case apart, and another name of the "
                 "source differs from this one in case alone")
            .toUtf8();
    const QByteArray refusedLine =
        (LangText("Non sauvegardé: ", "Not saved: ") + "C:\\DATA\\what?: " +
         LangText("le disque ne peut pas contenir ce nom (ou celui d'un dossier du chemin)",
                  "the disk cannot hold this name (or that of a folder on its path)"))
            .toUtf8();
    QString kept;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const ToolRun ran = Run({"Daily"});
        ASSERT_TRUE(ran.Ended);
        EXPECT_EQ(ran.Code, 1) << ran.Out.constData() << ran.Err.constData();
        const QStringList saved = QDir(FHost("BACKUP/DATA")).entryList(QDir::Files);
        // Three source files leave one entry: the case pair shares a name and what? gets none. The
        // assertion also guards the reads of saved[0] below.
        ASSERT_EQ(saved.size(), 1) << saved.join(", ").toStdString();
        if (run == 1)
            kept = saved[0];
        EXPECT_EQ(saved[0], kept);
        // Stipple holding "lower" would mean one file's bytes were written under the other's name.
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/" + kept)), kept == "Stipple" ? "upper" : "lower");
        const QString other = kept == "Stipple" ? "stipple" : "Stipple";
        const QByteArray otherLine =
            (LangText("Non sauvegardé: ", "Not saved: ") + "C:\\DATA\\" + other + ": ").toUtf8() + caseLine;
        EXPECT_TRUE(ran.Out.contains(otherLine)) << ran.Out.constData();
        EXPECT_TRUE(ran.Out.contains(refusedLine)) << ran.Out.constData();
        // The attribute stays set on the name left out, so it still counts as not backed up.
        EXPECT_TRUE(ArchiveSet("C:\\DATA\\" + other));
        EXPECT_FALSE(ArchiveSet("C:\\DATA\\" + kept));
    }
    const ToolRun checked = Run({"--verify", "Daily"});
    ASSERT_TRUE(checked.Ended);
    EXPECT_EQ(checked.Code, 1) << checked.Out.constData();
    const QString other = kept == "Stipple" ? "stipple" : "Stipple";
    EXPECT_TRUE(checked.Out.contains((LangText("Absent: ", "Missing: ") + "C:\\DATA\\" + other).toUtf8()))
        << checked.Out.constData();
    // Looking up the other name on this disk finds the kept file, and comparing "upper" with
    // "lower" would then report a difference instead of a missing copy.
    EXPECT_FALSE(checked.Out.contains(LangText("Différent: ", "Different: ").toUtf8()))
        << checked.Out.constData();
}
