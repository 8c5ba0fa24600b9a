// What a run checks before its first command, on the real windows: a destination it
// cannot work on stops it with the invalid-directory stop, before anything is copied.
#include "engine/RunStart.h"
#include "RunFixture.h"
#include "base/Texts.h"
#include "shell/Run.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <unistd.h>

namespace {

// Every entry below the run's drives, with the contents of the files.
QStringList Everything(const QStringList& folders) {
    QStringList all;
    for (const QString& folder : folders) {
        for (const QString& entry : HostTree(folder)) {
            const QFileInfo info(folder + "/" + entry);
            all << folder + "/" + entry + (info.isFile() ? " " + ReadHostFile(info.filePath()) : QString());
        }
    }
    return all;
}

} // namespace

// Started from a folder that is a drive of its own (E:, holding the user's own PHOTOS), a
// procedure the editors would refuse, or one whose copies would land on their own source,
// or whose destination cannot be reached, stops at once: the stop names the directory at
// fault, and no file is written anywhere (neither below the current folder nor on the
// destination), with no review or summary. A destination that cannot be reached is named
// with its drive, the drive's host folder and the reason, as pelkano-run names it, and the
// box has a Help button with a topic of its own.
TEST_F(RunTest, ADestinationTheRunCannotWorkOnStopsItBeforeAnyCommand) {
    const QString current = Shared.Path + "/e";
    const struct Case {
        const char* Name;
        QString ProcLine;
        QString Source;
        QString Named; // the directory the stop names
        QString Why;   // for a destination that cannot be reached, the line that says why
    } cases[] = {
        {"a procedure line cut short", "@P", "C:\\PHOTOS", "", {}},
        {"a relative destination", ProcedureLine("P", "BACKUP"), "C:\\PHOTOS", "BACKUP", {}},
        {"a drive without its root", ProcedureLine("P", "F:BACKUP"), "C:\\PHOTOS", "F:BACKUP", {}},
        {"a destination that climbs", ProcedureLine("P", "F:\\A\\..\\.."), "C:\\PHOTOS", "F:\\A\\..\\..", {}},
        {"a relative source", ProcedureLine("P", "F:\\BACKUP"), "PHOTOS", "PHOTOS", {}},
        {"copies onto their own source", ProcedureLine("P", "C:\\"), "C:\\PHOTOS", "C:\\", {}},
        {"copies onto their own source through another drive",
         ProcedureLine("P", "G:\\"),
         "C:\\PHOTOS",
         "G:\\",
         {}},
        {"a drive that is not ready", ProcedureLine("P", "H:\\BACKUP"), "C:\\PHOTOS", "H:\\BACKUP\\",
         LangText("destination inaccessible: H:\\BACKUP\\ - lecteur H: = ",
                  "destination not reachable: H:\\BACKUP\\ - drive H: = ") +
             Shared.Path + "/unplugged - " +
             LangText("lecteur non prêt ou partage réseau inaccessible",
                      "drive not ready or network share not reachable")},
        {"a drive that is not mapped", ProcedureLine("P", "K:\\BACKUP"), "C:\\PHOTOS", "K:\\BACKUP\\",
         LangText("destination inaccessible: K:\\BACKUP\\ - lecteur K: = absent de dosdevices/ - ",
                  "destination not reachable: K:\\BACKUP\\ - drive K: = not in dosdevices/ - ") +
             LangText("lecteur non prêt ou partage réseau inaccessible",
                      "drive not ready or network share not reachable")},
        {"a destination folder that cannot be made", ProcedureLine("P", "F:\\FILE\\BACKUP"), "C:\\PHOTOS",
         "F:\\FILE\\BACKUP\\",
         NotReadyText({TStartFault::NotReady, "F:\\FILE\\BACKUP\\", {TFailCause::System, ENOTDIR}})},
    };
    WriteHostFile(current + "/PHOTOS/IMG.JPG", "the user's own picture");
    WriteHostFile(FHost("FILE"), "a file where a folder belongs");
    Source("PHOTOS/IMG.JPG", "the picture to save");
    Drives.MapTo('E', current);
    Drives.MapTo('G', C);                          // the source drive under another letter
    Drives.MapTo('H', Shared.Path + "/unplugged"); // a disk that is not there
    const QStringList before = Everything({C, current, F});
    const QString stop = "stop " +
                         LangText("Erreur paramètres de sauvegarde: Répertoire invalide:",
                                  "Parameter error: Invalid directory:") +
                         " | ";
    const QString savedCurrent = QDir::currentPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CreateWindows({c.ProcLine, Command(c.Source, true, false)});
        Select(0);
        ASSERT_EQ(::chdir(QFile::encodeName(current).constData()), 0);
        MsgSetSink([](const MsgRecord& box) {
            const bool help = box.Buttons == MsgButtons::OkHelp;
            Report("stop " + QString(box.Text).replace("\r\n", " | ") +
                   (help ? QString(" [help %1]").arg(box.HelpTopic) : QString()));
            return MsgAnswer::Ok;
        });
        DriveDialogs([] { QTest::mouseClick(frmStartSave->btnOK, Qt::LeftButton); },
                     [] {
                         Report("review");
                         frmDiscard->close();
                     },
                     [] {
                         Report("summary");
                         QTest::mouseClick(frmOkSave->BitBtn1, Qt::LeftButton);
                     });
        QTest::mouseClick(frmMain->btnGO, Qt::LeftButton);
        ASSERT_TRUE(QDir::setCurrent(savedCurrent));
        EXPECT_TRUE(Main->ProgramEndAsked());
        const QString why = c.Why.isEmpty() ? QString() : " | " + c.Why + " [help 217]";
        EXPECT_EQ(Reported(), QStringList{QString(stop + c.Named + why).replace('\\', '/')});
        EXPECT_EQ(Everything({C, current, F}), before);
    }
}

// A drive mapped while the program runs (the backup disk's link made after the start) is
// one the next run reaches, without a restart.
TEST_F(RunTest, ADriveMappedAfterTheStartIsReachedByTheNextRun) {
    Source("DATA/A.TXT", "a");
    CreateWindows({ProcedureLine("P", "K:\\BACKUP"), Command("C:\\DATA", true, false)});
    const QString disk = Shared.Path + "/plugged";
    QDir().mkpath(disk);
    ASSERT_TRUE(QFile::link(disk, Drives.ExeDir() + "dosdevices/k:"));
    Select(0);
    MsgSetSink([](const MsgRecord& box) {
        Report("stop " + QString(box.Text).replace("\r\n", " | "));
        return MsgAnswer::Ok;
    });
    DriveDialogs([] { QTest::mouseClick(frmStartSave->btnOK, Qt::LeftButton); }, {},
                 [] {
                     Report("summary");
                     QTest::mouseClick(frmOkSave->BitBtn1, Qt::LeftButton);
                 });
    QTest::mouseClick(frmMain->btnGO, Qt::LeftButton);
    EXPECT_EQ(Reported(), QStringList{"summary"});
    EXPECT_EQ(ReadHostFile(disk + "/BACKUP/DATA/A.TXT"), "a");
}

// The check itself, in both modes of a run: a simulation copies nothing, so it needs no
// destination folder and makes none, but still refuses what the editors would refuse.
TEST_F(RunTest, TheStartCheckMakesTheDestinationOnlyForARunThatCopies) {
    Source("DATA/A.TXT", "a");
    Drives.MapTo('H', Shared.Path + "/unplugged");
    TextList lines;
    for (const QString& line : {ProcedureLine("NEW", "F:\\NEW\\BACKUP"), Command("C:\\DATA", true, false),
                                ProcedureLine("GONE", "H:\\BACKUP"), Command("C:\\DATA", true, false),
                                ProcedureLine("EMPTY", "F:\\EMPTY"), ProcedureLine("SELF", "C:\\"),
                                Command("C:\\DATA", true, false)})
        lines.Add(line);
    const auto check = [&lines](qsizetype line, bool simulate) {
        return CheckRunStart(ProcedureAt(lines, line), simulate);
    };

    EXPECT_EQ(check(0, true).Fault, TStartFault::None);
    EXPECT_FALSE(QFileInfo::exists(FHost("NEW")));
    EXPECT_EQ(check(2, true).Fault, TStartFault::None) << "a simulation does not need the disk";
    EXPECT_EQ(check(4, false).Fault, TStartFault::None);
    EXPECT_FALSE(QFileInfo::exists(FHost("EMPTY"))) << "a procedure without a command makes nothing";
    EXPECT_EQ(check(5, true).Fault, TStartFault::InvalidDir);

    EXPECT_EQ(check(0, false).Fault, TStartFault::None);
    EXPECT_TRUE(QFileInfo(FHost("NEW/BACKUP")).isDir());
    const TStartCheck gone = check(2, false);
    EXPECT_EQ(gone.Fault, TStartFault::NotReady);
    EXPECT_EQ(gone.Dir, "H:\\BACKUP\\");
    EXPECT_EQ(gone.Reason, (TFailReason{TFailCause::System, ENODEV}));
}
