// The destination's own entries: the owner mark a run's start check writes and reads, and
// the folder of replaced entries where a copy whose source changed kind is moved aside.
// Neither is ever copied onto, listed as a copy of a deleted file, or restored.
#include "EngineSupport.h"

#include "base/RunState.h"
#include "engine/DestMarks.h"
#include "engine/Restore.h"
#include "engine/RunStart.h"
#include "engine/Verify.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsLink(const QString& hostPath) {
    struct stat st {};
    return ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// What the run said it moved aside.
class MovedRecord : public TRunDisplay {
public:
    void CommandStarted(const TCommand&) override {}
    void ShowProgress(qint64, qint64) override {}
    void MovedAside(const QString& copy, const QString& movedTo) override {
        Moved << copy + " -> " + movedTo;
    }
    QStringList Moved;
};

enum class Kind { File, Folder, Link };

void Make(Kind kind, const QString& at, const QByteArray& version) {
    switch (kind) {
    case Kind::File:
        WriteHostFile(at, "file " + version);
        AgeHostFile(at);
        break;
    case Kind::Folder:
        WriteHostFile(at + "/IN.TXT", "in " + version);
        AgeHostFile(at + "/IN.TXT");
        break;
    case Kind::Link:
        QDir().mkpath(QFileInfo(at).path());
        ASSERT_EQ(::symlink(("target " + version).constData(), QFile::encodeName(at).constData()), 0);
        break;
    }
}

// Whether the entry at a host path is of that kind, holding that version.
bool Holds(Kind kind, const QString& at, const QByteArray& version) {
    switch (kind) {
    case Kind::File:
        return !IsLink(at) && QFileInfo(at).isFile() && ReadHostFile(at) == "file " + version;
    case Kind::Folder:
        return !IsLink(at) && QFileInfo(at).isDir() && ReadHostFile(at + "/IN.TXT") == "in " + version;
    case Kind::Link:
        return QFileInfo(at).symLinkTarget().endsWith("target " + version);
    }
    return false;
}

void RemoveEntry(const QString& at) {
    if (IsLink(at) || QFileInfo(at).isFile())
        ASSERT_EQ(::unlink(QFile::encodeName(at).constData()), 0);
    else
        ASSERT_TRUE(QDir(at).removeRecursively());
}

} // namespace

class DestMarksTest : public EngineTest {
protected:
    TProcedure Procedure(const QString& source) const {
        return TProcedure{"P", "F:\\BACKUP", {CommandOfLine(Command(source, true, true))}, -1};
    }
    // The findings of a check with the extras, as kind and copy.
    QStringList Checked(const QString& source) {
        TVerifyOptions options;
        options.Extra = true;
        QStringList found;
        VerifyProcedure(Procedure(source), options, nullptr, [&](const TVerifyFinding& f) {
            found << QString::number(int(f.Kind)) + " " +
                         (f.Kind == TVerifyKind::Extra || f.Kind == TVerifyKind::Replaced ? f.Copy
                                                                                          : f.Source);
        });
        return found;
    }
};

// A copy of another kind than its source now is moved aside, whole, into one folder of the
// run below PELKANO.OLD, and the source is saved as what it is; the run says so, and the
// next run has nothing to do. The check names the folder of replaced entries and nothing
// else of the destination's own; the restore leaves them where they are.
TEST_F(DestMarksTest, ACopyOfAnotherKindIsMovedAsideAndTheNewKindSaved) {
    const struct {
        Kind Before;
        Kind After;
    } cases[] = {
        {Kind::File, Kind::Folder}, {Kind::Folder, Kind::File}, {Kind::Folder, Kind::Link},
        {Kind::File, Kind::Link},   {Kind::Link, Kind::Folder}, {Kind::Link, Kind::File},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("kind %1 to kind %2").arg(int(c.Before)).arg(int(c.After)).toStdString());
        ClearDrives();
        Source("DATA/KEEP.TXT", "kept");
        Make(c.Before, CHost("DATA/X"), "1");
        MovedRecord shown;
        Ctx.Display = &shown;
        // The destination's top is the command's copies folder: C:\ saved to F:\BACKUP.
        RunAll({Command("C:\\", true, true)});
        ASSERT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
        ASSERT_TRUE(Holds(c.Before, FHost("BACKUP/DATA/X"), "1"));

        RemoveEntry(CHost("DATA/X"));
        Make(c.After, CHost("DATA/X"), "2");
        RunAll({Command("C:\\", true, true)});
        EXPECT_TRUE(In.IsEmpty()) << In.Strings().join(",").toStdString();
        EXPECT_TRUE(Holds(c.After, FHost("BACKUP/DATA/X"), "2"));
        const QStringList runs =
            QDir(FHost("BACKUP/PELKANO.OLD")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(runs.size(), 1);
        EXPECT_TRUE(QDateTime::fromString(runs[0], "yyyy-MM-dd hh.mm.ss").isValid()) << runs[0].toStdString();
        const QString run = "F:\\BACKUP\\PELKANO.OLD\\" + runs[0] + "\\";
        EXPECT_TRUE(Holds(c.Before, FHost("BACKUP/PELKANO.OLD/" + runs[0] + "/DATA/X"), "1"));
        EXPECT_EQ(shown.Moved, QStringList{"F:\\BACKUP\\DATA\\X -> " + run + "DATA\\X"});

        shown.Moved.clear();
        RunAll({Command("C:\\", true, true)});
        EXPECT_TRUE(In.IsEmpty());
        EXPECT_EQ(State.RunFileCount, 0);
        EXPECT_TRUE(shown.Moved.isEmpty());
        Ctx.Display = nullptr;

        EXPECT_EQ(Checked("C:\\"), QStringList{QString::number(int(TVerifyKind::Replaced)) + " " + run});

        TRestoreOptions options;
        options.DestDir = "F:\\BACKUP\\";
        QDir().mkpath(CHost("BACK"));
        options.ToDir = "C:\\BACK\\";
        TRestore restore(options);
        restore.RestoreCommand(CommandOfLine(Command("C:\\", true, true)));
        EXPECT_TRUE(restore.Flush());
        EXPECT_FALSE(QFileInfo::exists(CHost("BACK/PELKANO.OLD")));
        EXPECT_TRUE(Holds(c.After, CHost("BACK/DATA/X"), "2"));
        EXPECT_EQ(ReadHostFile(CHost("BACK/DATA/KEEP.TXT")), "kept");
    }
}

// A source whose copy would land on the destination's own entries is not saved: it goes to
// the review with its reason and keeps its mark, and the mark or the folder stays as it was.
TEST_F(DestMarksTest, NoCopyLandsOnTheDestinationsOwnEntries) {
    WriteHostFile(FHost("BACKUP/PELKANO.OWN"), "the mark");
    WriteHostFile(FHost("BACKUP/PELKANO.OLD/2026-01-01 10.00.00/A.TXT"), "replaced before");
    SetHostMode(FHost("BACKUP/PELKANO.OLD"), 0755);
    const QString mark = Source("pelkano.own", "a source file of that name");
    const QString inPlace = Source("PELKANO.OLD/B.TXT", "a source folder of that name");
    SetHostMode(CHost("PELKANO.OLD"), 0700);
    const QString other = Source("OTHER.TXT", "other");
    RunAll({Command("C:\\", true, true)});
    QStringList failed = In.Strings();
    failed.sort();
    EXPECT_EQ(failed, QStringList({inPlace, mark}));
    EXPECT_EQ(HostMode(FHost("BACKUP/PELKANO.OLD")), 0755)
        << "the folder of replaced entries is no copy folder";
    for (const TFailReason& why : Reasons())
        EXPECT_EQ(why.Cause, TFailCause::Reserved);
    EXPECT_TRUE(ArchiveSet(mark));
    EXPECT_FALSE(ArchiveSet(other));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/PELKANO.OWN")), "the mark");
    EXPECT_EQ(HostTree(FHost("BACKUP/PELKANO.OLD")),
              QStringList({"2026-01-01 10.00.00", "2026-01-01 10.00.00/A.TXT"}));
    EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP/pelkano.own")));
    // The check says so too, and never compares them with the mark or the folder.
    const QString notCompared = QString::number(int(TVerifyKind::NotCompared)) + " ";
    QStringList checked = Checked("C:\\");
    checked.sort();
    EXPECT_EQ(checked, QStringList({QString::number(int(TVerifyKind::Replaced)) +
                                        " F:\\BACKUP\\PELKANO.OLD\\2026-01-01 10.00.00\\",
                                    notCompared + inPlace, notCompared + mark}));
}

// The start check of a run that copies writes the owner mark of a destination that has none
// (an existing one included) and goes on; a mark of another user, machine or program
// folder stops the run before anything is copied, naming that owner and the way to take the
// destination over; removing the mark takes it over. A simulation writes nothing.
TEST_F(DestMarksTest, TheOwnerMarkKeepsADestinationToTheBackupThatMadeIt) {
    const QString savedExeDir = ExeDir;
    ExeDir = Drives.ExeDir();
    Source("DATA/A.TXT", "a");
    const TProcedure procedure = Procedure("C:\\DATA");
    const QString mark = FHost("BACKUP/PELKANO.OWN");

    EXPECT_EQ(CheckRunStart(procedure, true).Fault, TStartFault::None);
    EXPECT_FALSE(QFileInfo::exists(mark)) << "a simulation writes no mark";
    EXPECT_EQ(CheckRunStart(procedure, false).Fault, TStartFault::None);
    const QByteArray written = ReadHostFile(mark);
    EXPECT_TRUE(written.contains("user=" + RunOwner().User.toUtf8() + "\n")) << written.constData();
    EXPECT_TRUE(written.contains("folder=" + ExeDir.toUtf8() + "\n")) << written.constData();
    EXPECT_EQ(QFile::permissions(mark) & QFileDevice::ReadOther, QFileDevice::ReadOther);
    EXPECT_EQ(CheckRunStart(procedure, false).Fault, TStartFault::None) << "its own mark";

    const struct {
        const char* Name;
        QByteArray Mark;
        QString Named;
    } others[] = {
        {"another user", QByteArray(written).replace("user=", "user=x"), "user x" + RunOwner().User},
        {"another machine", QByteArray(written).replace("machine=", "machine=y"),
         "machine y" + RunOwner().Machine},
        {"another program folder", QByteArray(written).replace("folder=", "folder=/elsewhere"),
         "program folder /elsewhere" + ExeDir},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.Name);
        WriteHostFile(mark, o.Mark);
        const TStartCheck check = CheckRunStart(procedure, false);
        EXPECT_EQ(check.Fault, TStartFault::OtherOwner);
        EXPECT_EQ(check.Dir, "F:\\BACKUP\\");
        EXPECT_TRUE(check.Owner.contains(o.Named)) << check.Owner.toStdString();
        EXPECT_TRUE(check.Owner.contains("F:\\BACKUP\\PELKANO.OWN")) << check.Owner.toStdString();
        EXPECT_EQ(ReadHostFile(mark), o.Mark) << "another owner's mark is kept";
    }
    QFile::remove(mark);
    EXPECT_EQ(CheckRunStart(procedure, false).Fault, TStartFault::None);
    EXPECT_EQ(ReadHostFile(mark), written);
    ExeDir = savedExeDir;
}
