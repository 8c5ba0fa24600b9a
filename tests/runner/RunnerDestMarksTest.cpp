// pelkano-run and the destination's own entries: the owner mark that keeps one destination to
// the backup that made it, and the copies moved aside when their sources changed kind.
#include "AsNobody.h"
#include "RunnerFixture.h"

#include "base/Texts.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QRegularExpression>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray OwnerLine(const QString& user, const QString& folder) {
    return (LangText("cette destination contient la sauvegarde de l'utilisateur ",
                     "this destination holds the backup of user ") +
            user + LangText(" sur la machine ", " on machine ") + HostMachineName() +
            LangText(", dossier du programme ", ", program folder ") + folder +
            LangText(" (pour la reprendre, supprimez ", " (to take it over, remove ") +
            "F:\\BACKUP\\PELKANO.OWN)\n")
        .toUtf8();
}

class PelkanoRunDestLang : public RunnerFixture {
protected:
    // A second program folder with the same drive table and procedure.
    QString SecondProgram() {
        const QString other = QFileInfo(Program + "..").canonicalFilePath() + "/other/";
        QDir().mkpath(other + "dosdevices");
        QFile::link(C, other + "dosdevices/c:");
        QFile::link(F, other + "dosdevices/f:");
        QFile::remove(other + "PELKANO.PAR");
        QFile::copy(Program + "PELKANO.PAR", other + "PELKANO.PAR");
        return other;
    }
    ToolRun RunIn(const QString& folder, const QStringList& args) {
        QProcess process;
        process.start(PELKANO_RUN_EXE, QStringList{"--folder", folder} + args);
        EXPECT_TRUE(process.waitForStarted(10000));
        return WaitForTool(process);
    }
};

} // namespace

// Two program folders whose procedures save into one destination folder: the first run
// writes the mark, the other folder's run stops before it copies anything (exit 4) with one
// line naming whose backup the destination holds and how to take it over; once the mark is
// removed, that run takes the destination over. The mark is no copy: the check of a command
// on the drive's root does not list it, and a restore does not bring it back.
TEST_F(PelkanoRunDestLang, ADestinationOfAnotherProgramFolderStopsTheRunNamingItsOwner) {
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\", true, true}});
    Source("DATA/A.TXT", "first");
    const ToolRun first = Run({"Daily"});
    ASSERT_EQ(first.Code, 0) << first.Out.constData() << first.Err.constData();
    ASSERT_TRUE(QFileInfo::exists(FHost("BACKUP/PELKANO.OWN")));

    const QString other = SecondProgram();
    Source("DATA/A.TXT", "changed");
    const ToolRun refused = RunIn(other, {"Daily"});
    ASSERT_TRUE(refused.Ended);
    EXPECT_EQ(refused.Code, 4) << refused.Out.constData() << refused.Err.constData();
    EXPECT_TRUE(refused.Err.endsWith(OwnerLine(HostUserName(), Program))) << refused.Err.constData();
    EXPECT_EQ(refused.Err.count('\n'), 1) << refused.Err.constData();
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "first") << "nothing is copied";

    const ToolRun checked = Run({"--verify", "--extra", "Daily"});
    EXPECT_FALSE(checked.Out.contains("PELKANO")) << checked.Out.constData();
    QTemporaryDir target;
    const QString back = target.path();
    const ToolRun restored = Run({"--restore", "Daily", "--to", back});
    EXPECT_EQ(restored.Code, 0) << restored.Out.constData() << restored.Err.constData();
    EXPECT_EQ(ReadHostFile(back + "/DATA/A.TXT"), "first");
    EXPECT_EQ(HostTree(back), QStringList({"DATA", "DATA/A.TXT"}));

    ASSERT_TRUE(QFile::remove(FHost("BACKUP/PELKANO.OWN")));
    const ToolRun takenOver = RunIn(other, {"Daily"});
    EXPECT_EQ(takenOver.Code, 0) << takenOver.Out.constData() << takenOver.Err.constData();
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "changed");
    EXPECT_TRUE(ReadHostFile(FHost("BACKUP/PELKANO.OWN")).contains("folder=" + other.toUtf8() + "\n"));
    EXPECT_EQ(Run({"Daily"}).Code, 4) << "the first folder's destination is the other's now";
}

// A file that became a folder, a folder that became a file and one that became a link: each
// old copy is moved aside into the run's folder below PELKANO.OLD, the run says where, saves
// the new kind and ends with exit 0; the next run saves nothing; the check with its extras
// names the folder of replaced entries; a restore leaves it out.
TEST_F(PelkanoRunDestLang, EntriesThatChangedKindSettleInOneRun) {
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\", true, true}});
    Source("DATA/F2D", "a file first");
    Source("DATA/D2F/IN.TXT", "a folder first");
    Source("DATA/D2L/IN.TXT", "a folder first, its copies kept");
    ASSERT_EQ(Run({"Daily"}).Code, 0);

    ASSERT_TRUE(QFile::remove(CHost("DATA/F2D")));
    Source("DATA/F2D/IN.TXT", "a folder now");
    ASSERT_TRUE(QDir(CHost("DATA/D2F")).removeRecursively());
    Source("DATA/D2F", "a file now");
    ASSERT_TRUE(QDir(CHost("DATA/D2L")).removeRecursively());
    ASSERT_TRUE(QFile::link("elsewhere", CHost("DATA/D2L")));
    const ToolRun run = Run({"Daily"});
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Code, 0) << run.Out.constData() << run.Err.constData();
    const QStringList runs = QDir(FHost("BACKUP/PELKANO.OLD")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(runs.size(), 1);
    const QString aside = "F:\\BACKUP\\PELKANO.OLD\\" + runs[0] + "\\";
    for (const char* name : {"F2D", "D2F", "D2L"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(run.Out.contains(
            (LangText("Copie d'une autre sorte mise de côté: ", "Copy of another kind moved aside: ") +
             "F:\\BACKUP\\DATA\\" + name + " -> " + aside + "DATA\\" + name + "\n")
                .toUtf8()))
            << run.Out.constData();
    }
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/F2D/IN.TXT")), "a folder now");
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/D2F")), "a file now");
    EXPECT_EQ(QFileInfo(FHost("BACKUP/DATA/D2L")).symLinkTarget(), FHost("BACKUP/DATA/elsewhere"));
    const QString old = FHost("BACKUP/PELKANO.OLD/" + runs[0] + "/DATA/");
    EXPECT_EQ(ReadHostFile(old + "F2D"), "a file first");
    EXPECT_EQ(ReadHostFile(old + "D2F/IN.TXT"), "a folder first");
    EXPECT_EQ(ReadHostFile(old + "D2L/IN.TXT"), "a folder first, its copies kept");

    const ToolRun again = Run({"Daily"});
    EXPECT_EQ(again.Code, 0) << again.Out.constData();
    EXPECT_TRUE(again.Out.contains((LangText("Fichiers sauvegardés: ", "Saved files: ") + "0 ").toUtf8()))
        << again.Out.constData();

    const ToolRun checked = Run({"--verify", "--extra", "Daily"});
    EXPECT_EQ(checked.Code, 1) << checked.Out.constData();
    EXPECT_TRUE(checked.Out.contains(
        (LangText("Remplacés, mis de côté: ", "Replaced, kept aside: ") + aside + "\n").toUtf8()))
        << checked.Out.constData();
    EXPECT_FALSE(checked.Out.contains(LangText("En trop: ", "Extra: ").toUtf8())) << checked.Out.constData();
    QTemporaryDir target;
    const QString back = target.path();
    const ToolRun restored = Run({"--restore", "Daily", "--to", back});
    EXPECT_EQ(ReadHostFile(back + "/DATA/D2F"), "a file now")
        << restored.Out.constData() << restored.Err.constData();
    EXPECT_FALSE(QFileInfo::exists(back + "/PELKANO.OLD"));
    EXPECT_FALSE(QFileInfo::exists(back + "/PELKANO.OWN"));
}

// As an ordinary user: a destination that root's run of the same program folder made stops
// nobody's run, whose line names root (the mark is readable by those who can read the
// destination), and nobody's own destination gets nobody's mark.
TEST_F(PelkanoRunDestLang, AsNobodyADestinationOfRootStopsTheRunNamingRoot) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty())
        GTEST_SKIP() << "cannot run as nobody: " << why.toStdString();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a destination of another user: the suite does not run as root";
    WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
    Source("DATA/A.TXT", "a");
    ASSERT_EQ(Run({"Daily"}).Code, 0);
    // The drives' folders are open to nobody, F: its own to write to.
    ASSERT_EQ(::chmod(QFile::encodeName(Program + "..").constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(C).constData(), 0755), 0);
    ASSERT_TRUE(GiveToNobody(F));
    for (const QString& entry : {F + "/BACKUP", F + "/BACKUP/PELKANO.OWN"})
        ASSERT_TRUE(GiveToNobody(entry));
    const passwd* nobody = ::getpwnam("nobody");
    const auto asNobody = [&] {
        QProcess process;
        StartProgramAsNobody(process, PELKANO_RUN_EXE, {"--folder", Program, "Daily"});
        EXPECT_TRUE(process.waitForStarted(10000));
        return WaitForTool(process);
    };
    const ToolRun refused = asNobody();
    EXPECT_EQ(refused.Code, 4) << refused.Out.constData() << refused.Err.constData();
    EXPECT_TRUE(refused.Err.endsWith(OwnerLine(HostUserName(), Program))) << refused.Err.constData();

    ASSERT_TRUE(QFile::remove(FHost("BACKUP/PELKANO.OWN")));
    const ToolRun taken = asNobody();
    EXPECT_EQ(taken.Code, 0) << taken.Out.constData() << taken.Err.constData();
    EXPECT_TRUE(
        ReadHostFile(FHost("BACKUP/PELKANO.OWN")).contains("user=" + QByteArray(nobody->pw_name) + "\n"));
}
