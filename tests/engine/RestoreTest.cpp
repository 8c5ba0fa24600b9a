// The restore's engine: which sources the paths asked for take in, and a copy that changes
// while it is read back.
#include "EngineSupport.h"

#include "engine/Restore.h"

#include <QFile>

#include <cerrno>

TEST(RestorePaths, APathTakesInItselfAndWhatIsBelowItOnly) {
    struct Case {
        const char* Path;
        const char* Below;
        bool Within;
    } cases[] = {
        {"C:\\DOCS\\A.TXT", "C:\\DOCS", true},
        {"C:\\DOCS\\", "C:\\DOCS", true},
        {"C:\\DOCS", "C:\\DOCS\\", true},
        {"c:\\docs\\sub\\a.txt", "C:\\DOCS\\SUB", true},
        {"C:\\DOCS\\A.TXT", "C:\\", true},
        {"C:\\DOCSX\\A.TXT", "C:\\DOCS", false}, // a name that only begins the same
        {"C:\\DOCS", "C:\\DOCS\\SUB", false},
        {"D:\\DOCS\\A.TXT", "C:\\DOCS", false},
        {"\\\\SERVER\\SHARE\\DIR\\A.TXT", "\\\\server\\share", true},
        {"C:\\DOCS\\\u00C9T\u00C9", "C:\\DOCS\\\u00E9t\u00E9", false}, // only a to z folded
    };
    for (const Case& c : cases)
        EXPECT_EQ(DosPathWithin(QString::fromUtf8(c.Path), QString::fromUtf8(c.Below)), c.Within)
            << c.Path << " in " << c.Below;
}

using RestoreTest = EngineTest;

// The copy is read as a run reads its sources: one that changes meanwhile is not restored,
// and leaves neither a file nor a temporary one at its target.
TEST_F(RestoreTest, ACopyThatChangesWhileItIsReadIsNotRestored) {
    Source("DOCS/A.TXT", Pattern(100000));
    Source("DOCS/B.TXT", "second");
    RunAll({Command("C:\\DOCS", true, true)});
    ASSERT_EQ(ReadHostFile(FHost("BACKUP/DOCS/A.TXT")), Pattern(100000));
    QFile::remove(CHost("DOCS/A.TXT"));
    QFile::remove(CHost("DOCS/B.TXT"));

    TRestoreOptions options;
    options.DestDir = "F:\\BACKUP\\";
    options.Paths = {"C:\\DOCS\\A.TXT"};
    TRestore restore(options);
    QList<TRestoreFailure> failures;
    restore.NotRestored = [&failures](const TRestoreFailure& failure) { failures << failure; };
    RewriteDuringCopy rewrite(CHost("DOCS"), [&] { WriteHostFile(FHost("BACKUP/DOCS/A.TXT"), "rewritten"); });
    restore.RestoreCommand(CommandOfLine(Command("C:\\DOCS", true, true)));
    EXPECT_TRUE(rewrite.Done);
    EXPECT_TRUE(restore.Flush());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].Target, "C:\\DOCS\\A.TXT");
    EXPECT_EQ(failures[0].Reason.Cause, TFailCause::Changed);
    EXPECT_EQ(restore.Files, 0);
    EXPECT_EQ(restore.Failures, 1);
    // B.TXT is no path asked for: left missing.
    EXPECT_EQ(HostTree(CHost("DOCS")), QStringList());

    // Once the copy stays as it is, it comes back.
    TRestore again(options);
    again.RestoreCommand(CommandOfLine(Command("C:\\DOCS", true, true)));
    EXPECT_TRUE(again.Flush());
    EXPECT_EQ(again.Files, 1);
    EXPECT_EQ(ReadHostFile(CHost("DOCS/A.TXT")), "rewritten");
}

// Replacing goes only to the entry that was compared: one put in its place while the copy is
// made is kept, and so is one written where nothing stood.
TEST_F(RestoreTest, AnEntryPutAtTheTargetDuringTheCopyIsKept) {
    struct Case {
        const char* Name;
        bool Existing; // a different file at the target, compared before the copy
        bool InPlace;  // written over meanwhile rather than put in its place
    } cases[] = {
        {"a file replaced meanwhile", true, false},
        {"a file written over meanwhile", true, true},
        {"a file written where none was", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearDrives();
        Source("DOCS/A.TXT", Pattern(100000));
        RunAll({Command("C:\\DOCS", true, true)});
        QFile::remove(CHost("DOCS/A.TXT"));
        if (c.Existing)
            WriteHostFile(CHost("DOCS/A.TXT"), "compared");
        TRestoreOptions options;
        options.DestDir = "F:\\BACKUP\\";
        options.Replace = true;
        TRestore restore(options);
        QList<TRestoreFailure> failures;
        restore.NotRestored = [&failures](const TRestoreFailure& failure) { failures << failure; };
        RewriteDuringCopy meanwhile(CHost("DOCS"), [&] {
            if (!c.InPlace)
                QFile::remove(CHost("DOCS/A.TXT"));
            WriteHostFile(CHost("DOCS/A.TXT"), "put there meanwhile");
        });
        restore.RestoreCommand(CommandOfLine(Command("C:\\DOCS", true, true)));
        EXPECT_TRUE(meanwhile.Done);
        ASSERT_EQ(failures.size(), 1);
        EXPECT_EQ(failures[0].Fault, TRestoreFault::Moved);
        EXPECT_EQ(ReadHostFile(CHost("DOCS/A.TXT")), "put there meanwhile");
        EXPECT_EQ(HostTree(CHost("DOCS")), QStringList{"A.TXT"});
    }
}

// The owner of a folder above the sources swaps it for a link while the restore runs (from
// inside the first command's copy): the next command's target is reached from its drive's
// root again, and the link stops it; nothing lands where the link points.
TEST_F(RestoreTest, AFolderSwappedForALinkDuringTheRestoreStopsTheCommandsBelowIt) {
    Source("HOME/ONE/A.TXT", Pattern(100000));
    Source("HOME/TWO/B.TXT", "second");
    const QStringList commands{Command("C:\\HOME\\ONE", true, true), Command("C:\\HOME\\TWO", true, true)};
    RunAll(commands);
    QDir(CHost("HOME")).removeRecursively();
    QDir().mkpath(CHost("HOME/ONE"));
    QTemporaryDir elsewhere;

    TRestoreOptions options;
    options.DestDir = "F:\\BACKUP\\";
    TRestore restore(options);
    QList<TRestoreFailure> failures;
    restore.NotRestored = [&failures](const TRestoreFailure& failure) { failures << failure; };
    RewriteDuringCopy swap(CHost("HOME/ONE"), [&] {
        ASSERT_TRUE(QDir().rename(CHost("HOME"), CHost("HOME.OLD")));
        ASSERT_TRUE(QFile::link(elsewhere.path(), CHost("HOME")));
    });
    for (const QString& command : commands)
        restore.RestoreCommand(CommandOfLine(command));
    EXPECT_TRUE(swap.Done);
    EXPECT_TRUE(restore.Flush());
    EXPECT_EQ(HostTree(elsewhere.path()), QStringList());
    // The first command's folder was held before the swap: its file went there.
    EXPECT_EQ(ReadHostFile(CHost("HOME.OLD/ONE/A.TXT")), Pattern(100000));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].Target, "C:\\HOME\\TWO\\B.TXT");
    EXPECT_EQ(failures[0].Reason, (TFailReason{TFailCause::DestFolder, ELOOP}));
}
