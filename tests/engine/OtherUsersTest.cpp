// Runs as an ordinary user over files of other users and groups: copies never open up a
// source's group, a file another user writes during its copy is not counted as saved, and
// a folder the user may not list is one failure of the run, not its end.
#include "AsNobody.h"
#include "EngineSupport.h"
#include "engine/Walk.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const RootVariable = "PELKANO_TEST_OTHER_USERS_ROOT";
constexpr gid_t OtherGroup = 5000; // a group the ordinary user is not in

struct Owner {
    uid_t Uid;
    gid_t Gid;
};

Owner OwnerOf(const QString& hostPath) {
    struct stat st {};
    ::stat(QFile::encodeName(hostPath).constData(), &st);
    return {st.st_uid, st.st_gid};
}

void SetOwner(const QString& hostPath, uid_t uid, gid_t gid) {
    ASSERT_EQ(::chown(QFile::encodeName(hostPath).constData(), uid, gid), 0) << hostPath.toStdString();
}

// The sources under root/c: a private group's file and folder, a file of root's that the
// user may write, a folder closed to the user, and a plain file.
void MakeSources(const QString& root, uid_t user, gid_t userGroup) {
    const QString c = root + "/c/SRC";
    WriteHostFile(c + "/GROUP.TXT", "group 5000 may read this");
    WriteHostFile(c + "/PRIVATE/INSIDE.TXT", "inside");
    WriteHostFile(c + "/LIVE/LIVE.BIN", Pattern(4 << 20));
    WriteHostFile(c + "/CLOSED/HIDDEN.TXT", "closed");
    WriteHostFile(c + "/PLAIN.TXT", "plain");
    for (const char* name :
         {"GROUP.TXT", "PRIVATE/INSIDE.TXT", "LIVE/LIVE.BIN", "CLOSED/HIDDEN.TXT", "PLAIN.TXT"})
        AgeHostFile(c + "/" + name);
    QDir().mkpath(root + "/f");
    for (const QString& path : {root, root + "/c", c, c + "/PRIVATE", c + "/PRIVATE/INSIDE.TXT", c + "/LIVE",
                                c + "/PLAIN.TXT", root + "/f"})
        SetOwner(path, user, userGroup);
    SetOwner(c + "/GROUP.TXT", user, OtherGroup);
    SetHostMode(c + "/GROUP.TXT", 0640);
    SetOwner(c + "/PRIVATE", user, OtherGroup);
    SetHostMode(c + "/PRIVATE", 0750);
    SetOwner(c + "/LIVE/LIVE.BIN", 0, 0); // root's, written by the user during its copy
    SetHostMode(c + "/LIVE/LIVE.BIN", 0666);
    SetOwner(c + "/CLOSED", 0, 0);
    SetHostMode(c + "/CLOSED", 0700);
}

} // namespace

// Run only as the ordinary user, by the test below, over the tree it made.
TEST_F(EngineTest, DISABLED_AsOrdinaryUserOverOtherUsersFiles) {
    const QString root = qEnvironmentVariable(RootVariable);
    ASSERT_FALSE(root.isEmpty());
    MapDrivesUnder(root);
    {
        RewriteDuringCopy writer(FHost("BACKUP/SRC/LIVE"),
                                 [&] { WriteHostFile(CHost("SRC/LIVE/LIVE.BIN"), Pattern(4 << 20, 'w')); });
        StartRun(Ctx);
        RunCommand(Ctx, CommandOfLine(Command("C:\\SRC", true, true)));
        ASSERT_TRUE(writer.Done);
    }
    QStringList failed = In.Strings();
    failed.sort();
    EXPECT_EQ(failed, QStringList({"C:\\SRC\\CLOSED\\", "C:\\SRC\\LIVE\\LIVE.BIN"}));
    EXPECT_EQ(State.RunFileCount, 3);
    EXPECT_TRUE(ArchiveSet("C:\\SRC\\LIVE\\LIVE.BIN"));
    EXPECT_FALSE(QFile::exists(FHost("BACKUP/SRC/LIVE/LIVE.BIN")));
    // Not in group 5000: the copies keep no group bits, and take the user's own group.
    EXPECT_EQ(HostMode(FHost("BACKUP/SRC/GROUP.TXT")), 0600);
    EXPECT_EQ(OwnerOf(FHost("BACKUP/SRC/GROUP.TXT")).Gid, ::getegid());
    EXPECT_EQ(HostMode(FHost("BACKUP/SRC/PRIVATE")), 0700);
    EXPECT_EQ(HostMode(FHost("BACKUP/SRC/PRIVATE/INSIDE.TXT")), 0644);
    EXPECT_EQ(HostMode(FHost("BACKUP/SRC/PLAIN.TXT")), 0644);

    // Every file saved again, the copies made on the copy threads this time: the same bits
    // and group, into a destination of their own.
    State.CurDestDir = "F:\\THREADS\\";
    StartRun(Ctx);
    RunCommand(Ctx, CommandOfLine(Command("C:\\SRC", true, false)));
    EXPECT_EQ(In.Strings(), QStringList{"C:\\SRC\\CLOSED\\"});
    EXPECT_EQ(State.RunFileCount, 4);
    const struct {
        const char* Path;
        int Mode;
    } modes[] = {{"GROUP.TXT", 0600}, {"PRIVATE", 0700}, {"PRIVATE/INSIDE.TXT", 0644}, {"PLAIN.TXT", 0644}};
    for (const auto& m : modes)
        EXPECT_EQ(HostMode(FHost(QString("THREADS/SRC/") + m.Path)), m.Mode) << m.Path;
    EXPECT_EQ(OwnerOf(FHost("THREADS/SRC/GROUP.TXT")).Gid, ::getegid());
}

TEST(OtherUsers, AsNobodyCopiesKeepNoForeignGroupAndChangedOrClosedEntriesFail) {
    const QString why = WhyNotAsNobody();
    if (!why.isEmpty() || ::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's tree and nobody to run over it: "
                     << (why.isEmpty() ? "not root" : why.toStdString());
    QTemporaryDir root;
    const passwd* nobody = ::getpwnam("nobody");
    MakeSources(root.path(), nobody->pw_uid, nobody->pw_gid);
    QProcessEnvironment extra;
    extra.insert(RootVariable, root.path());
    const NobodyRun run = RunAsNobody("EngineTest.DISABLED_AsOrdinaryUserOverOtherUsersFiles", extra);
    EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}

// Root may take any group: the copies keep the source's group and its bits.
TEST_F(EngineTest, CopiesThatCanTakeTheirSourcesGroupKeepItsBits) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file a group it is not in";
    Source("SRC/GROUP.TXT", "g");
    Source("SRC/PRIVATE/INSIDE.TXT", "i");
    SetOwner(CHost("SRC/GROUP.TXT"), 0, OtherGroup);
    SetHostMode(CHost("SRC/GROUP.TXT"), 0640);
    SetOwner(CHost("SRC/PRIVATE"), 0, OtherGroup);
    SetHostMode(CHost("SRC/PRIVATE"), 0750);
    StartRun(Ctx);
    RunCommand(Ctx, CommandOfLine(Command("C:\\SRC", true, false)));
    EXPECT_TRUE(In.IsEmpty());
    EXPECT_EQ(HostMode(FHost("BACKUP/SRC/GROUP.TXT")), 0640);
    EXPECT_EQ(OwnerOf(FHost("BACKUP/SRC/GROUP.TXT")).Gid, OtherGroup);
    EXPECT_EQ(HostMode(FHost("BACKUP/SRC/PRIVATE")), 0750);
    EXPECT_EQ(OwnerOf(FHost("BACKUP/SRC/PRIVATE")).Gid, OtherGroup);
}
