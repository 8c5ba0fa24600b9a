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
// destination), with no review or summary.
TEST_F(RunTest, ADestinationTheRunCannotWorkOnStopsItBeforeAnyCommand) {
    const QString current = Shared.Path + "/e";
    const struct Case {
        const char* Name;
        QString ProcLine;
        QString Source;
        QString Named; // the directory the stop names
    } cases[] = {
        {"a procedure line cut short", "@P", "C:\\PHOTOS", ""},
        {"a relative destination", ProcedureLine("P", "BACKUP"), "C:\\PHOTOS", "BACKUP"},
        {"a drive without its root", ProcedureLine("P", "F:BACKUP"), "C:\\PHOTOS", "F:BACKUP"},
        {"a destination that climbs", ProcedureLine("P", "F:\\A\\..\\.."), "C:\\PHOTOS", "F:\\A\\..\\.."},
        {"a relative source", ProcedureLine("P", "F:\\BACKUP"), "PHOTOS", "PHOTOS"},
        {"copies onto their own source", ProcedureLine("P", "C:\\"), "C:\\PHOTOS", "C:\\"},
        {"copies onto their own source through another drive", ProcedureLine("P", "G:\\"), "C:\\PHOTOS",
         "G:\\"},
        {"a drive that is not ready", ProcedureLine("P", "H:\\BACKUP"), "C:\\PHOTOS", "H:\\BACKUP\\"},
        {"a destination folder that cannot be made", ProcedureLine("P", "F:\\FILE\\BACKUP"), "C:\\PHOTOS",
         "F:\\FILE\\BACKUP\\"},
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
            Report("stop " + QString(box.Text).replace("\r\n", " | "));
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
        EXPECT_EQ(Reported(), QStringList{QString(stop + c.Named).replace('\\', '/')});
        EXPECT_EQ(Everything({C, current, F}), before);
    }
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
