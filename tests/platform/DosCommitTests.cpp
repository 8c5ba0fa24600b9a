// Commits of copies and links that ask about what they replace: an entry that appears at the
// target between their look and their rename is kept, as one seen by the look would be.
#include "DosTestSupport.h"

#include "DosByPath.h"
#include "platform/DosFaults.h"
#include "platform/DosFile.h"
#include "platform/DosFolder.h"
#include "platform/DosLinks.h"

#include <cerrno>
#include <functional>

namespace {

// The file that another program writes at the target while the commit is under way.
QString Appearing;

void WriteAppearing() {
    WriteHostFile(Appearing, "written meanwhile");
}

} // namespace

TEST_F(DosDriveC, AnEntryAppearingBeforeTheRenameIsKeptWhenTheCommitAsks) {
    struct Case {
        const char* Name;
        bool Link;
        bool Asks; // the commit is given a question about what it replaces
    } cases[] = {
        {"a copy that asks", false, true},
        {"a copy that does not ask", false, false},
        {"a link that asks", true, true},
        {"a link that does not ask", true, false},
    };
    Appearing = HostC("Dest/TARGET.TXT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(HostC("Dest")).removeRecursively();
        QDir().mkpath(HostC("Dest"));
        DosFolder folder;
        QString name;
        ASSERT_TRUE(DosOpenParentOf(folder, "C:\\Dest\\TARGET.TXT", name));
        const std::function<bool(const DosFileId&)> ask = [](const DosFileId&) { return true; };
        const std::function<bool(const DosFileId&)> none;
        bool committed = false;
        {
            const DosFaultScope meanwhile(DosFaultBeforeRename, WriteAppearing);
            if (c.Link) {
                DosFileId made;
                committed =
                    DosSaveLinkIn(folder, name, "elsewhere", made, DosMatch::Exact, c.Asks ? ask : none);
            } else {
                DosFile temp;
                ASSERT_TRUE(temp.CreateTempIn(folder));
                ASSERT_EQ(temp.Write("copy", 4), 4);
                committed = temp.CommitIn(folder, name, 0644, DosMatch::Exact, -1, c.Asks ? ask : none);
            }
        }
        EXPECT_EQ(committed, !c.Asks);
        if (c.Asks) {
            EXPECT_EQ(errno, EEXIST);
            EXPECT_EQ(ReadHostFile(Appearing), "written meanwhile");
            EXPECT_EQ(HostEntries(HostC("Dest")), QStringList{"TARGET.TXT"}) << "no temporary entry is left";
        } else {
            EXPECT_EQ(HostMode(Appearing) & S_IFMT, unsigned(c.Link ? S_IFLNK : S_IFREG));
        }
    }
}
