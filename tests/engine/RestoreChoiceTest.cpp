// What a restore is chosen from: a command's copies listed one folder at a time as the
// restore walks them, the check that the copies can be read, and the folders a restore may
// not go into.
#include "EngineSupport.h"
#include "TestProcedures.h"

#include "engine/DestMarks.h"
#include "engine/RestoreChoice.h"

#include <QFile>

#include <cerrno>

namespace {

QStringList Described(const std::vector<TCopyEntry>& entries) {
    QStringList lines;
    for (const TCopyEntry& entry : entries)
        lines << entry.Name + (entry.Folder ? "\\"
                               : entry.Link ? " -> link"
                                            : " " + QString::number(entry.Size));
    return lines;
}

} // namespace

class RestoreChoiceTest : public EngineTest {};

// Folders first, then files and links, each part in name order; the copies' own sizes and
// times; a link listed as a link, never followed.
TEST_F(RestoreChoiceTest, AFolderOfCopiesIsListedAsTheRestoreWalksIt) {
    WriteHostFile(FHost("BACKUP/DOCS/b.txt"), "bravo!");
    WriteHostFile(FHost("BACKUP/DOCS/A.TXT"), "alpha");
    WriteHostFile(FHost("BACKUP/DOCS/ZED/C.TXT"), "c");
    WriteHostFile(FHost("BACKUP/DOCS/ALPHA/D.TXT"), "d");
    ASSERT_TRUE(QFile::link(FHost("BACKUP/DOCS/ZED"), FHost("BACKUP/DOCS/LINK")));
    AgeHostFile(FHost("BACKUP/DOCS/A.TXT"));

    const TCommand docs{"C:\\DOCS", true, false};
    std::vector<TCopyEntry> entries;
    ASSERT_TRUE(ListCopies("F:\\BACKUP\\", docs, "C:\\DOCS\\", entries));
    EXPECT_EQ(Described(entries), QStringList({"ALPHA\\", "ZED\\", "A.TXT 5", "b.txt 6", "LINK -> link"}));
    const auto a =
        std::find_if(entries.begin(), entries.end(), [](const TCopyEntry& e) { return e.Name == "A.TXT"; });
    ASSERT_NE(a, entries.end());
    EXPECT_EQ(a->MTimeNs / 1000000, QFileInfo(FHost("BACKUP/DOCS/A.TXT")).lastModified().toMSecsSinceEpoch());
    EXPECT_NE(entries[0].MTimeNs, 0);

    // A sub-folder's own copies, by its source path.
    ASSERT_TRUE(ListCopies("F:\\BACKUP\\", docs, "C:\\DOCS\\ZED\\", entries));
    EXPECT_EQ(Described(entries), QStringList({"C.TXT 1"}));

    // A command without sub-folders restores none: none is listed.
    ASSERT_TRUE(ListCopies("F:\\BACKUP\\", TCommand{"C:\\DOCS", false, false}, "C:\\DOCS\\", entries));
    EXPECT_EQ(Described(entries), QStringList({"A.TXT 5", "b.txt 6", "LINK -> link"}));
}

// The copies of a drive's root are the destination folder itself: its own entries are no
// copies.
TEST_F(RestoreChoiceTest, TheDestinationsOwnEntriesAreNoCopies) {
    WriteHostFile(FHost("BACKUP/" + OwnerMarkName), "mark");
    WriteHostFile(FHost("BACKUP/" + ReplacedFolderName + "/2026-01-01 10.00.00/X.TXT"), "old");
    WriteHostFile(FHost("BACKUP/ROOT.TXT"), "root");
    WriteHostFile(FHost("BACKUP/DOCS/A.TXT"), "alpha");
    std::vector<TCopyEntry> entries;
    ASSERT_TRUE(ListCopies("F:\\BACKUP\\", TCommand{"C:\\", true, false}, "C:\\", entries));
    EXPECT_EQ(Described(entries), QStringList({"DOCS\\", "ROOT.TXT 4"}));
}

TEST_F(RestoreChoiceTest, AFolderOfCopiesThatCannotBeReachedSaysWhy) {
    std::vector<TCopyEntry> entries{TCopyEntry{"OLD"}};
    errno = 0;
    EXPECT_FALSE(ListCopies("F:\\BACKUP\\", TCommand{"C:\\DOCS", true, false}, "C:\\DOCS\\", entries));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(entries.empty());
    // Nothing is read through a folder of copies that is a link.
    WriteHostFile(FHost("ELSEWHERE/A.TXT"), "a");
    QDir().mkpath(FHost("BACKUP"));
    ASSERT_TRUE(QFile::link(FHost("ELSEWHERE"), FHost("BACKUP/DOCS")));
    EXPECT_FALSE(ListCopies("F:\\BACKUP\\", TCommand{"C:\\DOCS", true, false}, "C:\\DOCS\\", entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(RestoreChoiceTest, ARestoreStartsOnlyFromCopiesThatCanBeRead) {
    const TProcedure procedure = DailyProcedure({TCommand{"C:\\DOCS", true, false}});
    // No destination folder yet: nothing is made, and it is said.
    TStartCheck check = CheckRestoreStart(procedure);
    EXPECT_EQ(check.Fault, TStartFault::NotReady);
    EXPECT_EQ(check.Dir, "F:\\BACKUP\\");
    EXPECT_EQ(check.Reason.Error, ENOENT);
    EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP")));
    // A file where the folder belongs.
    WriteHostFile(FHost("BACKUP"), "x");
    EXPECT_EQ(CheckRestoreStart(procedure).Reason.Error, ENOTDIR);
    QFile::remove(FHost("BACKUP"));
    QDir().mkpath(FHost("BACKUP"));
    EXPECT_EQ(CheckRestoreStart(procedure).Fault, TStartFault::None);
    // A drive that is not mapped.
    TProcedure unmapped = procedure;
    unmapped.DestDir = "G:\\BACKUP";
    check = CheckRestoreStart(unmapped);
    EXPECT_EQ(check.Fault, TStartFault::NotReady);
    EXPECT_EQ(check.Reason.Error, ENODEV);
}

TEST_F(RestoreChoiceTest, ARestoreGoesIntoNeitherTheCopiesNorASource) {
    const TProcedure procedure =
        DailyProcedure({TCommand{"C:\\DOCS", true, false}, TCommand{"C:\\MAIL", false, false}});
    for (const char* folder : {"BACKUP/DOCS/SUB", "OUT"})
        QDir().mkpath(FHost(folder));
    for (const char* folder : {"DOCS/SUB", "MAIL", "OTHER"})
        QDir().mkpath(CHost(folder));
    const struct {
        const char* Folder;
        TRestoreToFault Fault;
    } cases[] = {
        {"F:\\BACKUP\\", TRestoreToFault::InCopies},
        {"F:\\BACKUP\\DOCS\\SUB\\", TRestoreToFault::InCopies},
        {"C:\\DOCS\\SUB\\", TRestoreToFault::InSource},
        {"C:\\MAIL\\", TRestoreToFault::InSource},
        {"F:\\OUT\\", TRestoreToFault::None},
        {"C:\\OTHER\\", TRestoreToFault::None},
        {"C:\\", TRestoreToFault::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        EXPECT_EQ(RestoreToFault(procedure, c.Folder), c.Fault);
    }
}
