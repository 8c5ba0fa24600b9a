// Host names that a DOS path would misread: colons (manual pages, times, ISO dates) and
// backslashes are saved under their exact names, never taken for a drive or a folder, and
// the review names them readably.
#include "EngineSupport.h"
#include "engine/FileOps.h"
#include "engine/Walk.h"
#include "platform/DosNames.h"

#include <QFile>

#include <sys/stat.h>

namespace {

using HostNamesTest = EngineTest;

// U+F73A and U+F75C as a host name may hold them itself: they stand for ':' and '\' in
// DOS form, so a name that holds them must still be told apart from one with ':' or '\'.
const QString OwnColonEscape = QString::fromUtf8("\xef\x9c\xba");
const QString OwnBackslashEscape = QString::fromUtf8("\xef\x9d\x9c");

} // namespace

TEST_F(HostNamesTest, NamesWithColonsAndBackslashesAreSavedUnderTheirExactNames) {
    const QString names[] = {
        "man/XML::LibXML.3pm.gz",
        "10:30.txt",
        "2024-05-01T10:30:00.log",
        "C:x",
        ":",
        "a\\b.txt",
        "\\lead",
        "trail\\",
        "x:y",
        "x" + OwnColonEscape + "y",
        "x\\y",
        "x" + OwnBackslashEscape + "y",
        "dir:with\\both/inner:1.txt",
        "back\\slash/deeper:1/f\\g",
    };
    for (const QString& name : names)
        Source("HOME/" + name, ("contents of " + name).toUtf8());
    // Modified files only: a second run saves nothing, so each copy cleared its own file's
    // archive attribute.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        RunAll({Command("C:\\HOME", true, true)});
        EXPECT_TRUE(In.IsEmpty()) << DosReadablePath(In.Strings().join(", ")).toStdString();
        EXPECT_EQ(State.FileCount, run == 1 ? int(std::size(names)) : 0);
        EXPECT_EQ(HostTree(FHost("BACKUP/HOME")), HostTree(CHost("HOME")));
        for (const QString& name : names)
            EXPECT_EQ(ReadHostFile(FHost("BACKUP/HOME/" + name)), ("contents of " + name).toUtf8())
                << name.toStdString();
    }
    for (const char* typed : {"C:\\HOME\\10:30.txt", "C:\\HOME\\MAN\\XML::LIBXML.3PM.GZ", "C:\\HOME\\X:Y"})
        EXPECT_FALSE(ArchiveSet(typed)) << "a typed colon reaches the same name: " << typed;
}

// A name that ends like another name after a colon is never taken for that other file: not
// copied in its place, and the other's archive attribute is not cleared for it.
TEST_F(HostNamesTest, AFileWhoseNameEndsLikeAnotherIsNeverTakenForIt) {
    const struct {
        const char* Held; // held open for writing during the run, so its copy fails
    } cases[] = {{nullptr}, {"v2"}, {"report:v2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Held ? c.Held : "none held");
        ClearDrives();
        Source("D/v2", "plain v2");
        Source("D/report:v2", "the report");
        std::unique_ptr<WriterHolding> holder;
        if (c.Held) {
            holder = std::make_unique<WriterHolding>(CHost(QString("D/") + c.Held));
            ASSERT_TRUE(holder->Ready);
        }
        RunAll({Command("C:\\D", false, true)});
        const QStringList failed =
            c.Held ? QStringList{DosReadablePath("C:\\D\\" + DosNameFromHost(c.Held))} : QStringList();
        QStringList shown;
        for (const QString& entry : In.Strings())
            shown << DosReadablePath(entry);
        EXPECT_EQ(shown, failed);
        EXPECT_EQ(State.FileCount, c.Held ? 1 : 2);
        for (const char* name : {"v2", "report:v2"}) {
            const bool held = c.Held && qstrcmp(c.Held, name) == 0;
            const QByteArray contents = qstrcmp(name, "v2") == 0 ? "plain v2" : "the report";
            EXPECT_EQ(ReadHostFile(FHost(QString("BACKUP/D/") + name)), held ? QByteArray() : contents)
                << name;
            EXPECT_EQ(ArchiveSet(QString("C:\\D\\") + name), held) << name;
        }
        EXPECT_EQ(HostTree(FHost("BACKUP/D")).size(), c.Held ? 1 : 2);
        if (c.Held) {
            // The review's retry of the held file, now free, saves that very file.
            holder.reset();
            ASSERT_EQ(In.Count(), 1);
            EXPECT_TRUE(RetryEntry(Ctx, In[0], Out[0], Ctx.Discarded[0].Origin));
            EXPECT_EQ(ReadHostFile(FHost(QString("BACKUP/D/") + c.Held)),
                      qstrcmp(c.Held, "v2") == 0 ? "plain v2" : "the report");
            EXPECT_EQ(HostTree(FHost("BACKUP/D")).size(), 2);
        }
    }
}

TEST_F(HostNamesTest, TheReviewNamesThemReadably) {
    // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
    const DosFaultScope kept(DosFaultNoMoveAside, true);
    // Two files whose copies a folder blocks, so that the review lists them.
    for (const char* name : {"DATA/p:1\\2", "DATA/at 10:30/q\\"}) {
        WriteHostFile(CHost(name), "blocked");
        ASSERT_TRUE(QDir().mkpath(FHost(QString("BACKUP/") + name))) << name;
    }
    RunAll({Command("C:\\DATA", true, false)});
    QStringList shown;
    for (const QString& entry : In.Strings() + Out.Strings())
        shown << DosReadablePath(entry);
    EXPECT_EQ(shown, QStringList({"C:\\DATA\\p:1%5C2", "C:\\DATA\\at 10:30\\q%5C",
                                  "F:\\BACKUP\\DATA\\p:1%5C2", "F:\\BACKUP\\DATA\\at 10:30\\q%5C"}));
}
