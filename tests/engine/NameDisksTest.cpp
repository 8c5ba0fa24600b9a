// Destinations that do not keep every name as given: disks that do not tell letter case
// apart (exFAT for real, a folder made to act so where no driver is at hand) and disks that
// drop trailing dots and spaces. A copy lands on exactly its source's name or goes to the
// review, never onto another source's copy, in this run or a later one; the check reports
// such a source as not saved.
#include "EngineSupport.h"
#include "ImageDisk.h"
#include "engine/FileOps.h"
#include "engine/Restore.h"
#include "engine/Verify.h"
#include "platform/DosFaults.h"
#include "platform/DosNames.h"

#include <QDir>
#include <QFileInfo>

namespace {

class NameDisksTest : public EngineTest {
protected:
    // The destination folder, made to act as a disk that folds case, alters names or both.
    DosFaultNameDisk ActAs(bool foldsCase, bool altersNames) {
        QDir().mkpath(FHost("BACKUP"));
        return DosFaultNameDisk{QFile::encodeName(QFileInfo(FHost("BACKUP")).canonicalFilePath()), foldsCase,
                                altersNames};
    }
    QStringList Saved(const QString& relative = "BACKUP/HOME") const {
        return QDir(FHost(relative)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QList<TFailCause> Causes() const {
        QList<TFailCause> causes;
        for (const TFailReason& reason : Reasons())
            causes << reason.Cause;
        return causes;
    }
    QList<TVerifyFinding> Verify() {
        TProcedure procedure{"P", "F:\\BACKUP\\", {TCommand{"C:\\HOME\\", true, false}}, -1};
        QList<TVerifyFinding> findings;
        VerifyProcedure(procedure, {}, nullptr, [&](const TVerifyFinding& found) { findings << found; });
        return findings;
    }
};

} // namespace

// Case.txt and case.txt: one of them is saved, the other goes to the review with its own
// reason and keeps its archive attribute, run after run, and the copy saved stays the one
// of its own name.
TEST_F(NameDisksTest, OfTwoNamesThatDifferInCaseAloneOneIsSavedTheOtherReviewedAtEveryRun) {
    const DosFaultScope<DosFaultNameDisk> disk(DosFaultActAsNameDisk, ActAs(true, false));
    Source("HOME/Case.txt", "upper");
    Source("HOME/case.txt", "lower");
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        RunAll({Command("C:\\HOME", true, true)});
        EXPECT_EQ(State.RunFileCount, run == 1 ? 1 : 0);
        ASSERT_EQ(Causes(), QList<TFailCause>{TFailCause::NameCase});
        const QStringList saved = Saved();
        ASSERT_EQ(saved.size(), 1) << saved.join(", ").toStdString();
        const QString kept = saved[0];
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/HOME/" + kept)), kept == "Case.txt" ? "upper" : "lower");
        const QString refused = kept == "Case.txt" ? "case.txt" : "Case.txt";
        EXPECT_EQ(In.Strings(), QStringList{"C:\\HOME\\" + refused});
        EXPECT_TRUE(ArchiveSet("C:\\HOME\\" + refused));
        EXPECT_FALSE(ArchiveSet("C:\\HOME\\" + kept));
    }
    // A full save too leaves the other name's copy alone.
    RunAll({Command("C:\\HOME", true, false)});
    EXPECT_EQ(State.RunFileCount, 1);
    EXPECT_EQ(Causes(), QList<TFailCause>{TFailCause::NameCase});
    EXPECT_EQ(Saved().size(), 1);
}

// A source renamed in case alone has no other name its copy would take from it: the copy is
// replaced and carries exactly its new name.
TEST_F(NameDisksTest, ASourceRenamedInCaseAloneIsSavedUnderItsNewName) {
    const DosFaultScope<DosFaultNameDisk> disk(DosFaultActAsNameDisk, ActAs(true, false));
    Source("HOME/Report.TXT", "first");
    RunAll({Command("C:\\HOME", true, true)});
    ASSERT_EQ(Saved(), QStringList{"Report.TXT"});
    ASSERT_TRUE(QFile::rename(CHost("HOME/Report.TXT"), CHost("HOME/report.txt")));
    Source("HOME/report.txt", "second");
    RunAll({Command("C:\\HOME", true, true)});
    EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(", ").toStdString();
    EXPECT_EQ(State.RunFileCount, 1);
    EXPECT_EQ(Saved(), QStringList{"report.txt"});
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/HOME/report.txt")), "second");
    EXPECT_FALSE(ArchiveSet("C:\\HOME\\report.txt"));
}

// Folders Dir and dir: the files of one of them are saved, those of the other go to the
// review, and neither's copies land in the other's folder. A folder renamed in case alone
// takes its new name.
TEST_F(NameDisksTest, FoldersThatDifferInCaseAloneNeverShareOneFolderOfCopies) {
    const DosFaultScope<DosFaultNameDisk> disk(DosFaultActAsNameDisk, ActAs(true, false));
    Source("HOME/Dir/a.txt", "upper");
    Source("HOME/dir/a.txt", "lower");
    Source("HOME/Old/x.txt", "x");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        RunAll({Command("C:\\HOME", true, false)});
        const QStringList folders = QDir(FHost("BACKUP/HOME")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(folders.size(), 2) << folders.join(", ").toStdString();
        const QString kept = folders.contains("Dir") ? "Dir" : "dir";
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/HOME/" + kept + "/a.txt")), kept == "Dir" ? "upper" : "lower");
        const QString other = kept == "Dir" ? "dir" : "Dir";
        EXPECT_EQ(In.Strings(), QStringList{"C:\\HOME\\" + other + "\\a.txt"});
        EXPECT_EQ(Causes(), QList<TFailCause>{TFailCause::NameCase});
        EXPECT_TRUE(ArchiveSet("C:\\HOME\\" + other + "\\a.txt"));
    }
    ASSERT_TRUE(QFile::rename(CHost("HOME/Old"), CHost("HOME/old")));
    RunAll({Command("C:\\HOME", true, false)});
    EXPECT_TRUE(QDir(FHost("BACKUP/HOME")).entryList(QDir::Dirs).contains("old"));
    EXPECT_FALSE(QDir(FHost("BACKUP/HOME")).entryList(QDir::Dirs).contains("Old"));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/HOME/old/x.txt")), "x");
    EXPECT_EQ(In.Count(), 1);
}

// The names a run keeps of a folder of copies it commits into do not stand for the disk: an
// entry that another program makes there once the run has read the folder (as the first
// copy lands, under another case of the other file's name) is looked at as the listing
// shows it, and the copy that replaces it carries exactly its source's name.
TEST_F(NameDisksTest, AnEntryMadeBehindTheRunsBackIsReplacedUnderExactlyTheSourcesName) {
    const DosFaultScope<DosFaultNameDisk> disk(DosFaultActAsNameDisk, ActAs(true, false));
    const DosFaultScope oneAtATime(DosFaultNoThreads, true);
    Source("HOME/a.txt", "a");
    Source("HOME/b.txt", "b");
    static QString folder;
    static QString behind;
    folder = FHost("BACKUP/HOME");
    behind.clear();
    const DosFaultScope<DosFaultAction> made(
        DosFaultBeforeRename, +[] {
            // The copy being renamed is the one temporary file of the folder that holds a copy
            // (the run's probe of the disk renames an empty one).
            QList<QByteArray> copies;
            for (const QString& temp : QDir(folder).entryList({".pelkano-*"}, QDir::Files | QDir::Hidden))
                copies << ReadHostFile(folder + "/" + temp);
            if (behind.isEmpty() && copies.size() == 1 && (copies[0] == "a" || copies[0] == "b")) {
                behind = copies[0] == "a" ? "B.txt" : "A.txt";
                WriteHostFile(folder + "/" + behind, "theirs");
            }
        });
    RunAll({Command("C:\\HOME", true, false)});
    ASSERT_FALSE(behind.isEmpty());
    EXPECT_EQ(Saved(), QStringList({"a.txt", "b.txt"}));
    EXPECT_EQ(ReadHostFile(folder + "/a.txt"), "a");
    EXPECT_EQ(ReadHostFile(folder + "/b.txt"), "b");
    EXPECT_EQ(In.Count(), 0);
}

// A disk that drops trailing dots and spaces (FAT) would keep dot. as dot: such names go to
// the review, saved under no other name, and never over the copy of the file that has that
// other name.
TEST_F(NameDisksTest, NamesTheDiskWouldAlterAreReviewedAndSavedUnderNoOtherName) {
    const DosFaultScope<DosFaultNameDisk> disk(DosFaultActAsNameDisk, ActAs(true, true));
    const QStringList altered{"dot.", "dots...", "space ", "plain."};
    for (const QString& name : altered)
        Source("HOME/" + name, name.toUtf8());
    Source("HOME/plain", "plain");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        RunAll({Command("C:\\HOME", true, true)});
        EXPECT_EQ(State.RunFileCount, run == 1 ? 1 : 0);
        EXPECT_EQ(Saved(), QStringList{"plain"});
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/HOME/plain")), "plain");
        QStringList reviewed = In.Strings();
        reviewed.sort();
        EXPECT_EQ(reviewed, QStringList({"C:\\HOME\\dot.", "C:\\HOME\\dots...", "C:\\HOME\\plain.",
                                         "C:\\HOME\\space "}));
        EXPECT_EQ(Causes(), QList<TFailCause>(altered.size(), TFailCause::NameRefused));
        for (const QString& name : altered)
            EXPECT_TRUE(ArchiveSet("C:\\HOME\\" + name)) << name.toStdString();
    }
}

// The check finds a copy only under exactly its source's name: what such a disk holds under
// another name (as older runs left it) is no copy of it.
TEST_F(NameDisksTest, TheCheckReportsASourceWhoseCopyHasAnotherNameAsMissing) {
    const DosFaultScope<DosFaultNameDisk> disk(DosFaultActAsNameDisk, ActAs(true, true));
    Source("HOME/dot.", "same");
    Source("HOME/Case.txt", "same");
    Source("HOME/case.txt", "same");
    WriteHostFile(FHost("BACKUP/HOME/dot"), "same");
    WriteHostFile(FHost("BACKUP/HOME/Case.txt"), "same");
    Source("HOME/Sub/in", "same");
    Source("HOME/sub/in", "same");
    WriteHostFile(FHost("BACKUP/HOME/Sub/in"), "same");
    QStringList missing;
    for (const TVerifyFinding& found : Verify()) {
        EXPECT_EQ(found.Kind, TVerifyKind::Missing) << found.Source.toStdString();
        missing << found.Source;
    }
    missing.sort();
    EXPECT_EQ(missing, QStringList({"C:\\HOME\\case.txt", "C:\\HOME\\dot.", "C:\\HOME\\sub\\in"}));
}

// The same on a real exFAT disk, which tells no case apart and refuses some names (a colon,
// a question mark) with "not found".
TEST_F(NameDisksTest, OnExfatNoCopyLandsOnAnotherNamesAndRefusedNamesSaySo) {
    const ExfatDisk exfat(FHost("BACKUP"));
    if (!exfat.Mounted())
        GTEST_SKIP() << exfat.Reason.toStdString();
    Source("HOME/Makefile", "upper");
    Source("HOME/makefile", "lower");
    Source("HOME/10:30.txt", "colon");
    Source("HOME/what?", "question");
    Source("HOME/dot.", "dot");
    Source("HOME/at 10:30/inside", "folder");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        RunAll({Command("C:\\HOME", true, true)});
        EXPECT_EQ(State.RunFileCount, run == 1 ? 2 : 0);
        QStringList saved = Saved();
        ASSERT_EQ(saved.size(), 2) << saved.join(", ").toStdString();
        EXPECT_TRUE(saved.contains("dot."));
        const QString kept = saved.contains("Makefile") ? "Makefile" : "makefile";
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/HOME/" + kept)), kept == "Makefile" ? "upper" : "lower");
        QMap<QString, TFailCause> reviewed;
        for (const TDiscarded& entry : std::as_const(Ctx.Discarded))
            reviewed.insert(DosReadablePath(entry.Source), entry.Reason.Cause);
        const QString other = kept == "Makefile" ? "makefile" : "Makefile";
        EXPECT_EQ(reviewed,
                  (QMap<QString, TFailCause>{{"C:\\HOME\\" + other, TFailCause::NameCase},
                                             {"C:\\HOME\\10:30.txt", TFailCause::NameRefused},
                                             {"C:\\HOME\\what?", TFailCause::NameRefused},
                                             {"C:\\HOME\\at 10:30\\inside", TFailCause::NameRefused}}));
    }
    QStringList missing;
    for (const TVerifyFinding& found : Verify())
        if (found.Kind == TVerifyKind::Missing)
            missing << found.Source;
    EXPECT_EQ(missing.size(), 4) << missing.join(", ").toStdString();
}

// The same in a folder of an ext4 disk that folds case (chattr +F), whose other folders
// tell case apart.
TEST_F(NameDisksTest, InAnExt4FolderThatFoldsCaseNoCopyLandsOnAnotherNames) {
    const QString mountPoint = FHost("disk");
    const CasefoldDisk casefold(mountPoint, "BACKUP");
    if (!casefold.Mounted())
        GTEST_SKIP() << casefold.Reason.toStdString();
    Drives.MapTo('F', mountPoint);
    F = mountPoint;
    Source("HOME/Makefile", "upper");
    Source("HOME/makefile", "lower");
    Source("HOME/Dir/a", "upper");
    Source("HOME/dir/a", "lower");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        RunAll({Command("C:\\HOME", true, true)});
        EXPECT_EQ(State.RunFileCount, run == 1 ? 2 : 0);
        EXPECT_EQ(Causes(), QList<TFailCause>(2, TFailCause::NameCase));
        EXPECT_EQ(Saved().size(), 1);
    }
}

// A restore onto such a disk brings nothing back under another name: not dot for dot., not
// one of Case.txt and case.txt over the other.
TEST_F(NameDisksTest, ARestoreOntoSuchADiskBringsNothingBackUnderAnotherName) {
    Source("HOME/dot.", "dot");
    Source("HOME/Case.txt", "upper");
    Source("HOME/case.txt", "lower");
    Source("HOME/Dir/in", "upper");
    Source("HOME/dir/in", "lower");
    RunAll({Command("C:\\HOME", true, false)});
    ASSERT_TRUE(In.IsEmpty());
    QDir().mkpath(FHost("STICK"));
    const DosFaultScope<DosFaultNameDisk> disk(
        DosFaultActAsNameDisk,
        DosFaultNameDisk{QFile::encodeName(QFileInfo(FHost("STICK")).canonicalFilePath()), true, true});
    TRestoreOptions options;
    options.DestDir = "F:\\BACKUP\\";
    options.ToDir = "F:\\STICK\\";
    // Even where replacing is asked for, the one restored first stays.
    options.Replace = true;
    TRestore restore(options);
    QMap<QString, TFailCause> failed;
    restore.NotRestored = [&failed](const TRestoreFailure& failure) {
        failed.insert(failure.Target, failure.Reason.Cause);
    };
    restore.RestoreCommand(CommandOfLine(Command("C:\\HOME", true, false)));
    EXPECT_TRUE(restore.Flush());
    const QStringList restored = Saved("STICK/HOME");
    ASSERT_EQ(restored.size(), 1) << restored.join(", ").toStdString();
    EXPECT_TRUE(restored[0] == "Case.txt" || restored[0] == "case.txt");
    EXPECT_EQ(ReadHostFile(FHost("STICK/HOME/" + restored[0])),
              restored[0] == "Case.txt" ? "upper" : "lower");
    const QString other = restored[0] == "Case.txt" ? "case.txt" : "Case.txt";
    const QStringList folders = QDir(FHost("STICK/HOME")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1) << folders.join(", ").toStdString();
    EXPECT_EQ(ReadHostFile(FHost("STICK/HOME/" + folders[0] + "/in")),
              folders[0] == "Dir" ? "upper" : "lower");
    const QString otherFolder = folders[0] == "Dir" ? "dir" : "Dir";
    EXPECT_EQ(failed, (QMap<QString, TFailCause>{
                          {"F:\\STICK\\HOME\\dot.", TFailCause::NameRefused},
                          {"F:\\STICK\\HOME\\" + other, TFailCause::NameCase},
                          {"F:\\STICK\\HOME\\" + otherFolder + "\\in", TFailCause::NameCase}}));
}
