// The real pelkano-run on a program folder in other users' hands: whoever controls its
// PELKANO.PAR and dosdevices/ would choose what the run reads and where it writes, so it
// refuses with one line that names the entry at fault, and saves nothing.
#include "AsNobody.h"
#include "RunnerFixture.h"

#include "base/Texts.h"

#include <QFile>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t OtherUser = 12345; // a user that is neither root nor nobody

const passwd* Nobody() {
    return ::getpwnam("nobody");
}

void GiveTo(const QString& path, uid_t uid) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, gid_t(-1)), 0) << path.toStdString();
}

void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

QByteArray OtherOwner() {
    return LangText(" appartient à un autre utilisateur", " belongs to another user").toUtf8();
}
QByteArray WritableByAll() {
    return LangText(" est modifiable par tous", " is writable by everyone").toUtf8();
}

class PelkanoRunFolderLang : public RunnerFixture {
protected:
    QString Folder() const { return QString(Program).chopped(1); }

    // The program folder, its parameter file and drive table as the fixture made them.
    void Restore() {
        FreshDrives();
        Source("DATA/A.TXT", "a");
        WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}});
        for (const QString& entry :
             {Folder(), Program + "PELKANO.PAR", Program + "dosdevices", Program + "dosdevices/f:"})
            GiveTo(entry, 0);
        SetMode(Folder(), 0755);
        SetMode(Program + "dosdevices", 0755);
        SetMode(Program + "PELKANO.PAR", 0644);
    }

    // pelkano-run started as nobody.
    ToolRun RunAsNobody(const QStringList& args) {
        QProcess process;
        StartProgramAsNobody(process, PELKANO_RUN_EXE, QStringList{"--folder", Program} + args);
        EXPECT_TRUE(process.waitForStarted(10000));
        return WaitForTool(process);
    }
};

} // namespace

TEST_F(PelkanoRunFolderLang, RefusesAFolderInOtherUsersHandsNamingTheEntry) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs entries of other users: the suite does not run as root";
    const uid_t nobody = Nobody() != nullptr ? Nobody()->pw_uid : 65534;
    struct Case {
        const char* Name;
        std::function<void()> Change;
        QString Fault; // the entry named, relative to the program folder
        QByteArray Why;
    } cases[] = {
        {"the folder of another user", [&] { GiveTo(Folder(), nobody); }, "", OtherOwner()},
        {"the folder writable by everyone", [&] { SetMode(Folder(), 0777); }, "", WritableByAll()},
        {"the parameter file of another user", [&] { GiveTo(Program + "PELKANO.PAR", nobody); },
         "PELKANO.PAR", OtherOwner()},
        {"the parameter file writable by everyone", [&] { SetMode(Program + "PELKANO.PAR", 0666); },
         "PELKANO.PAR", WritableByAll()},
        {"dosdevices writable by everyone", [&] { SetMode(Program + "dosdevices", 0777); }, "dosdevices",
         WritableByAll()},
        {"a drive link of another user", [&] { GiveTo(Program + "dosdevices/f:", nobody); },
         "dosdevices/f:", OtherOwner()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Restore();
        c.Change();
        for (const QStringList& args : {QStringList{"Daily"}, QStringList{"--list"}}) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const ToolRun run = Run(args);
            ASSERT_TRUE(run.Ended);
            EXPECT_EQ(run.Code, 2) << run.Out.constData() << run.Err.constData();
            const QString entry = c.Fault.isEmpty() ? Folder() : Program + c.Fault;
            EXPECT_TRUE(run.Err.endsWith(entry.toUtf8() + c.Why + "\n")) << run.Err.constData();
            EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.constData();
            EXPECT_TRUE(run.Out.isEmpty()) << run.Out.constData();
        }
        EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP")));
    }

    // A folder and file that a group may write are the user's all the same.
    Restore();
    SetMode(Folder(), 0775);
    SetMode(Program + "PELKANO.PAR", 0664);
    const ToolRun run = Run({"Daily"});
    EXPECT_EQ(run.Code, 0) << run.Err.constData();
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), "a");
}

// As an ordinary user: a folder of root's and one of its own are run, one of another user
// (not root) is refused.
TEST_F(PelkanoRunFolderLang, AsNobodyRootsAndItsOwnFoldersRunAnotherUsersDoesNot) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty())
        GTEST_SKIP() << "cannot run as nobody: " << why.toStdString();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs folders of other users: the suite does not run as root";
    const uid_t nobody = Nobody()->pw_uid;
    struct Case {
        const char* Name;
        uid_t Owner; // of the program folder, its parameter file and drive table
        int Code;
    } cases[] = {
        {"root's", 0, 0},
        {"its own", nobody, 0},
        {"another user's", OtherUser, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Restore();
        // The drives' folders are open to nobody, F: its own to write to.
        SetMode(Program + "..", 0755);
        ASSERT_TRUE(GiveToNobody(F));
        for (const QString& entry : {Folder(), Program + "PELKANO.PAR", Program + "dosdevices",
                                     Program + "dosdevices/c:", Program + "dosdevices/f:"})
            GiveTo(entry, c.Owner);
        const ToolRun run = RunAsNobody({"--simulate", "Daily"});
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.Code, c.Code) << run.Out.constData() << run.Err.constData();
        if (c.Code == 0) {
            EXPECT_TRUE(run.Err.isEmpty()) << run.Err.constData();
            // The file of C:\DATA counted: the drive table was read.
            EXPECT_TRUE(run.Out.contains(
                (LangText("Simulation: Fichiers sauvegardés: ", "Simulation: Saved files: ") + "1 ")
                    .toUtf8()))
                << run.Out.constData();
        } else {
            EXPECT_TRUE(run.Err.endsWith(Folder().toUtf8() + OtherOwner() + "\n")) << run.Err.constData();
        }
    }
}
