// The whole run from the Save now button, on the real windows: options dialog, run page,
// commands, review and retry, summary, program end.
#include "shell/Run.h"
#include "FileOpsByPath.h"
#include "ModalDriver.h"
#include "ParLines.h"
#include "RunFixture.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/Discard.h"
#include "dialogs/Oksave.h"
#include "dialogs/Strtsave.h"
#include "engine/FileOps.h"
#include "platform/DosFaults.h"
#include "platform/MsgBox.h"
#include "shell/Main.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <gmock/gmock.h>

#include <cstdio>
#include <memory>
#include <thread>

using ::testing::ContainsRegex;
using ::testing::ExitedWithCode;

// The expected texts follow LanguageCode, 0 for French and anything else for English, so the same
// checks hold in either build. The word for no option stands only when both are off; with both on,
// the save-all line comes first and a CR LF parts the two, with none after the last.
TEST(RunOptionsTextLang, OneLinePerChosenOption) {
    const QString saveAll = LanguageCode == 0 ? "Ne pas tenir compte de l'attribut archive"
                                              : "Save all files (even not modified)";
    const QString simulate = LanguageCode == 0 ? "Simuler la sauvegarde" : "Copy simulation";
    const QString none = LanguageCode == 0 ? "Néant" : "None";
    EXPECT_EQ(RunOptionsText(false, false), none);
    EXPECT_EQ(RunOptionsText(true, false), saveAll);
    EXPECT_EQ(RunOptionsText(false, true), simulate);
    EXPECT_EQ(RunOptionsText(true, true), saveAll + "\r\n" + simulate);
}

namespace {

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    // Goes up on the thread that delivers the watched widget's events, so it can be read between
    // two events without a lock.
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        // False hands the event on to the widget: returning true would swallow the paint, and the
        // label being watched would no longer be drawn.
        return false;
    }
};

} // namespace

// The run ends its process, so it happens in a death test's child. What the child reports reaches
// the parent as stderr and is matched against the pattern; what it wrote is checked afterwards in
// the shared folder. The objects in the child's memory, the windows included, are out of the
// parent's reach.
TEST_F(RunTest, DailyRunWithAFileHeldOpenUntilRetry) {
    EXPECT_EXIT(
        {
            Source("DATA/D1.TXT", Pattern(1000));
            ClearArchiveBit(Source("DATA/OLD.TXT", "saved before"));
            Source("DATA/SUB/D2.TXT", Pattern(2000));
            Source("DATA/SUB/DEEP/D3.TXT", Pattern(3000));
            ClearArchiveBit(Source("MAIL/M1.TXT", Pattern(400)));
            Source("MAIL/HELD.TXT", Pattern(50));
            Source("MAIL/SUB/NOT.TXT", "below the command's folder");
            CreateWindows({ProcedureLine("DAILY", "F:\\BACKUP"), Command("C:\\DATA", true, true),
                           Command("C:\\MAIL", false, false), ProcedureLine("OTHER", "G:\\")});
            Select(0);
            auto holder = std::make_shared<WriterHolding>(CHost("MAIL/HELD.TXT"));
            if (!holder->Ready)
                Report("holder not ready");

            DriveDialogs(
                [] {
                    // The destination is expected as F:/BACKUP/ although the procedure line holds
                    // F:\BACKUP: the trailing backslash has been added by the time the options are
                    // shown.
                    Report("options " + frmStartSave->lblProcedure->text() + " " +
                           frmStartSave->lblDestPath->text());
                    QTest::mouseClick(frmStartSave->btnOK, Qt::LeftButton);
                },
                [holder] {
                    // Both lists are read before the retry, since a successful retry takes its
                    // entry off the list. The In list names the source with its reason, the Out
                    // list the place of its copy.
                    QStringList listed;
                    for (int i = 0; i < frmDiscard->lstDiscardIn->count(); ++i)
                        listed << frmDiscard->lstDiscardIn->item(i)->text();
                    Report("review [" + listed.join(",") + "] [" +
                           frmDiscard->lstDiscardOut.Strings().join(",") + "]");
                    // The holder has to let go before the click: the retry runs inside the click,
                    // and would find the file still held open. Nothing here closes the review;
                    // with its only entry saved it is expected to be gone by the summary, which
                    // reports it as closed.
                    holder->Release();
                    QTest::mouseClick(frmDiscard->btnRetenter, Qt::LeftButton);
                },
                [] {
                    // QString::arg fills the lowest-numbered places left, so the order of the
                    // calls matters: the page takes %1, the six texts together %2 to %7, the two
                    // states %8 and %9, and the height %10. A new field needs both its number and
                    // its call in the matching position.
                    TfrmMain& w = *frmMain;
                    Report(QString("page %1 %2 %3 %4 %5 %6 %7 go %8 list %9 height %10")
                               .arg(w.Notebook->currentIndex())
                               .arg(w.lblProc->text(), w.lblDest->text(), w.lblOptions->text(),
                                    w.lblSourcePath->text(), w.lblIncludeSubDir->text(),
                                    w.lblArcFilesOnly->text())
                               .arg(w.btnGO->isEnabled() ? "on" : "off",
                                    w.lstProcedure->isEnabled() ? "on" : "off")
                               .arg(w.frameGeometry().height()));
                    // Five files are expected: D1, D2 and D3 from the first command, M1 from the
                    // second and HELD from the retry. Their sizes are 1000 + 2000 + 3000 + 400 +
                    // 50 = 6450 bytes, shown as 6 Kb, so the retry's file is part of the run's
                    // count.
                    Report("summary " + frmOkSave->lblNbFichiers->text() + " " +
                           frmOkSave->lblSizeFichiers->text() + " review shown " +
                           (frmDiscard->isVisible() ? "still" : "closed") + " " + frmOkSave->Label1->text());
                    QTest::mouseClick(frmOkSave->BitBtn1, Qt::LeftButton);
                });
            PressGoAndRunAsTheProgram();
        },
        ExitedWithCode(0),
        "options DAILY F:/BACKUP/\n.*"
        "review \\[C:/MAIL/HELD.TXT \u2014 held open for writing by another program\\] "
        "\\[F:/BACKUP/MAIL/HELD.TXT\\]\n.*"
        "page 1 DAILY F:/BACKUP/ None C:/MAIL/ no no go off list off height 355\n.*"
        "summary 5 6 Kb review shown closed Save: Normal termination.\n$");

    // The first command saved the modified files of the whole tree.
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/D1.TXT")), Pattern(1000));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/SUB/D2.TXT")), Pattern(2000));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/SUB/DEEP/D3.TXT")), Pattern(3000));
    // OLD.TXT had its archive attribute cleared beforehand, and the first command takes only files
    // that have it set. M1.TXT was cleared too but is copied, because the second command does not
    // ask for modified files only.
    EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP/DATA/OLD.TXT")));
    // The second, every file directly in C:\MAIL, the held one by the retry.
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/MAIL/M1.TXT")), Pattern(400));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/MAIL/HELD.TXT")), Pattern(50));
    // The second command does not include sub-folders, so not even an empty SUB may appear among
    // the copies.
    EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP/MAIL/SUB")));
    for (const char* saved :
         {"C:\\DATA\\D1.TXT", "C:\\DATA\\SUB\\D2.TXT", "C:\\DATA\\SUB\\DEEP\\D3.TXT", "C:\\MAIL\\M1.TXT"})
        EXPECT_FALSE(ArchiveSet(saved)) << saved;
    EXPECT_TRUE(ArchiveSet("C:\\MAIL\\HELD.TXT")) << "a file saved by the retry keeps its archive attribute";
    EXPECT_TRUE(ArchiveSet("C:\\MAIL\\SUB\\NOT.TXT"));
}

// One procedure over a hostile tree: the first command's only file is held open, two
// names differ only in letter case, a file stands where a folder of the copies belongs,
// and a sub-folder vanishes before the walk reaches it. Every failure of
// the run reaches the review, the rest is saved, and the summary counts the whole run.
TEST_F(RunTest, EveryFailureOfAHostileTreeReachesTheReviewAndTheSummaryCountsTheRun) {
    // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
    const DosFaultScope kept(DosFaultNoMoveAside, true);
    const QString outside = Shared.Path + "/OUTSIDE";
    {
        Source("HELD/H.TXT", Pattern(300));
        Source("DATA/README.TXT", "upper");
        Source("DATA/Readme.txt", "lower");
        Source("DATA/FIRST.BIN", Pattern(2 << 20));
        Source("DATA/GONE/G.TXT", "g");
        Source("DATA/SUB/A.TXT", "a");
        QDir().mkpath(outside);
        // A plain file takes the name that the copy of DATA/SUB needs for its folder. A.TXT, the
        // one file in that sub-folder, therefore has nowhere to go and must end up in the review.
        WriteHostFile(FHost("BACKUP/DATA/SUB"), "in the way");
        CreateWindows({ProcedureLine("HOSTILE", "F:\\BACKUP"), Command("C:\\HELD", false, false),
                       Command("C:\\DATA", true, false)});
        Select(0);
        auto holder = std::make_shared<WriterHolding>(CHost("HELD/H.TXT"));
        if (!holder->Ready)
            Report("holder not ready");
        // The folder has to go after the walk has met its name and before it is listed. Removed
        // before the run, it would merely be absent and give no entry; here the review must say
        // that it cannot be listed.
        RewriteDuringCopy vanish(FHost("BACKUP/DATA"),
                                 [this] { QDir(CHost("DATA/GONE")).removeRecursively(); });

        // Reads the review's list afresh at each call, so the same helper serves before and after
        // the retry. Sorted, the entries of C:\DATA come ahead of the one of C:\HELD, although the
        // HELD command runs first.
        const auto listed = [] {
            QStringList entries;
            for (int i = 0; i < frmDiscard->lstDiscardIn->count(); ++i)
                entries << frmDiscard->lstDiscardIn->item(i)->text();
            entries.sort(); // sub-folders are walked in the order the host lists them
            return entries.join(",");
        };
        DriveDialogs([] { QTest::mouseClick(frmStartSave->btnOK, Qt::LeftButton); },
                     [holder, listed] {
                         // lblNombre gives the files saved, not the entries listed. The first 3
                         // are README.TXT, Readme.txt and FIRST.BIN, which happens to equal the
                         // three failures; after the retry the list is down to two entries while
                         // the number rises to 4 with H.TXT.
                         Report("review [" + listed() + "] " + frmDiscard->lblNombre->text());
                         holder->Release();
                         QTest::mouseClick(frmDiscard->btnRetenter, Qt::LeftButton);
                         Report("after retry [" + listed() + "] " + frmDiscard->lblNombre->text());
                         // Two entries cannot be saved by a retry, so the review stays up until it
                         // is closed here. The run then goes on to its summary, which counts those
                         // two as not saved.
                         frmDiscard->close();
                     },
                     [] {
                         Report("summary " + frmOkSave->lblNbFichiers->text() + " " +
                                frmOkSave->Label1->text());
                         QTest::mouseClick(frmOkSave->BitBtn1, Qt::LeftButton);
                     });
        // The click returns only when the run is over, since the dialogs wait in event loops
        // nested inside it. Their actions must therefore be set up before the click, and the
        // results can be checked right after it.
        QTest::mouseClick(frmMain->btnGO, Qt::LeftButton);
        EXPECT_TRUE(Main->ProgramEndAsked());
        EXPECT_THAT(
            ReportedText(),
            ContainsRegex(
                // Each entry with its reason (the link's own words left to the file layer).
                "review \\[C:/DATA/GONE/ \u2014 folder cannot be listed: not found,"
                "C:/DATA/SUB/A.TXT \u2014 the destination folder cannot be made or reached: [^,]*,"
                "C:/HELD/H.TXT \u2014 held open for writing by another program\\] 3\n.*"
                "after retry \\[C:/DATA/GONE/ \u2014 folder cannot be listed: not found,"
                "C:/DATA/SUB/A.TXT \u2014 the destination folder cannot be made or reached: [^]]*\\] 4\n.*"
                "summary 4 Save: 2 file\\(s\\) not saved.\n$"));
    }

    // Both names of one letter case each have their own copy; the file in the way stays.
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/README.TXT")), "upper");
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/Readme.txt")), "lower");
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/HELD/H.TXT")), Pattern(300));
    EXPECT_TRUE(HostTree(outside).isEmpty());
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/SUB")), "in the way");
    EXPECT_FALSE(ArchiveSet("C:\\DATA\\README.TXT"));
    EXPECT_FALSE(ArchiveSet("C:\\DATA\\Readme.txt"));
    // A.TXT was not copied, so its attribute must stay set: that is what lets a later run for
    // modified files only pick it up again.
    EXPECT_TRUE(ArchiveSet("C:\\DATA\\SUB\\A.TXT"));
    EXPECT_TRUE(ArchiveSet("C:\\HELD\\H.TXT")) << "a file saved by the retry keeps its archive attribute";
}

// The end of a command waits for its flush while the window stays alive: with the flush
// held by the fault switch, the quit button asks and ends the program, the close command
// ends it, and the status line is painted; a program ended before the flush returned
// leaves the archive attribute of the copy it covers set.
TEST_F(RunTest, TheWindowAnswersWhileTheEndOfACommandWaitsForItsFlush) {
    // How the waiting window is treated: a refused quit followed by a confirmed one, a close of
    // the window, or a refused quit after which the flush is let go and the run finishes normally.
    enum class Act { QuitRefusedThenConfirmed, CloseCommand, QuitRefusedThenFlushReturns };
    const struct {
        const char* Name;
        Act What;
        // A pattern for the whole course of the case. It ends with $, so a line reported after the
        // expected last one, such as the notice that the program did not end, fails the match.
        const char* Output;
        bool ArchiveSetAfter;
    } cases[] = {
        {"quit refused, then confirmed", Act::QuitRefusedThenConfirmed,
         "held: status painted yes, summary shown no\n"
         "MsgBox: [^\n]*: Do you realy want to quit Pelkano now\\?\n"
         "quit refused, still waiting\n"
         "MsgBox: [^\n]*: Do you realy want to quit Pelkano now\\?\n$",
         true},
        {"close command", Act::CloseCommand, "held: status painted yes, summary shown no\n$", true},
        {"quit refused, then the flush returns", Act::QuitRefusedThenFlushReturns,
         "held: status painted yes, summary shown no\n"
         "MsgBox: [^\n]*: Do you realy want to quit Pelkano now\\?\n"
         "quit refused, still waiting\n.*"
         "summary 1 300 bytes\n$",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with an empty destination. The watch below takes the existence of the
        // copy as the sign that this run has made it, and a copy left by the case before would set
        // it off too early.
        QDir(F).removeRecursively();
        QDir().mkpath(F);
        EXPECT_EXIT(
            {
                Source("DATA/A.TXT", Pattern(300));
                CreateWindows({ProcedureLine("DAILY", "F:\\BACKUP"), Command("C:\\DATA", true, false)});
                Select(0);
                DosFaultHoldFlushes(true);
                // A flush that is not answered within ten seconds is let go, so that a
                // window frozen by it shows as a failed test instead of a hung one.
                std::thread([] {
                    // The time limit runs on a thread of its own, because a timer of the UI thread
                    // would not fire while that thread is blocked. The thread is detached so that
                    // a case that ends sooner does not wait out the ten seconds.
                    QThread::sleep(10);
                    DosFaultHoldFlushes(false);
                }).detach();
                auto paints = std::make_shared<PaintCounter>();
                // Long after the copy is complete (the command then waits for its flush),
                // the window is looked at once.
                QElapsedTimer sinceCopied;
                bool looked = false;
                const QString copy = FHost("BACKUP/DATA/A.TXT");
                AtEveryProcessEvents watch([&] {
                    // The watch is called again and again, also after its work is done; the flag
                    // limits the actions below to one pass. It is set ahead of them, so a call
                    // made from inside one of the clicks returns here as well.
                    if (looked)
                        return;
                    // The first call that finds the copy starts the clock; the calls before it do
                    // nothing. An invalid timer thus means that the copy has not been seen yet.
                    if (!sinceCopied.isValid()) {
                        if (!QFileInfo::exists(copy))
                            return;
                        // The filter goes on only now, so paints from the copying itself are not
                        // counted. update() merely asks for a repaint, which an event loop has to
                        // deliver: a count above zero shows that the window handled events during
                        // the wait.
                        frmMain->lblStatus->installEventFilter(paints.get());
                        frmMain->lblStatus->update();
                        sinceCopied.start();
                    }
                    // Leaves 300 ms for the command to reach its flush and for the repaint to come
                    // through. A run that did not wait for the flush would have time to bring up
                    // its summary, which the report below would then show.
                    if (sinceCopied.elapsed() < 300)
                        return;
                    looked = true;
                    Report(
                        QString("held: status painted %1, summary shown %2")
                            .arg(paints->Paints > 0 ? "yes" : "no", frmOkSave->isVisible() ? "yes" : "no"));
                    // Closing the window asks nothing: this case's expected output has no MsgBox
                    // line, unlike the two that use the quit button.
                    if (c.What == Act::CloseCommand) {
                        frmMain->close();
                        return;
                    }
                    // The answer is queued before the click because the question is asked, and
                    // answered, inside it. The No must leave the run waiting, as the line reported
                    // next states.
                    MsgQueueAnswer(MsgAnswer::No);
                    QTest::mouseClick(frmMain->btnQuitterEnCours, Qt::LeftButton);
                    Report("quit refused, still waiting");
                    if (c.What == Act::QuitRefusedThenFlushReturns) {
                        // With the flush let go, the command can finish: the run reaches its
                        // summary of 1 file and 300 bytes, and the archive attribute is cleared,
                        // the one case here where it is.
                        DosFaultHoldFlushes(false);
                        return;
                    }
                    MsgQueueAnswer(MsgAnswer::Yes);
                    QTest::mouseClick(frmMain->btnQuitterEnCours, Qt::LeftButton);
                    if (!frmMain->ProgramEndAsked())
                        Report("the program did not end");
                });
                DriveDialogs([] { QTest::mouseClick(frmStartSave->btnOK, Qt::LeftButton); }, [] {},
                             [] {
                                 Report("summary " + frmOkSave->lblNbFichiers->text() + " " +
                                        frmOkSave->lblSizeFichiers->text());
                                 QTest::mouseClick(frmOkSave->BitBtn1, Qt::LeftButton);
                             });
                PressGoAndRunAsTheProgram();
            },
            ExitedWithCode(0), c.Output);
        // The copy was complete before the wait began, so its contents are whole in all three
        // cases, also where the program ended with the flush still held.
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), Pattern(300));
        EXPECT_EQ(HostTree(FHost("BACKUP/DATA")), QStringList{"A.TXT"}) << "no temporary file is left";
        // The attribute may be cleared only once the flush has returned. Left set after an early
        // end, it makes a later run for modified files save A.TXT again, so a copy that may not
        // have reached the disk is not taken as saved.
        EXPECT_EQ(ArchiveSet("C:\\DATA\\A.TXT"), c.ArchiveSetAfter);
    }
}

TEST_F(RunTest, CancelledOptionsLeaveEverythingAsItWas) {
    Source("DATA/A.TXT", "a");
    CreateWindows({ProcedureLine("DAILY", "F:\\BACKUP\\"), Command("C:\\DATA", true, false)});
    Select(0);
    // The two empty actions stand for dialogs that must not come up: after Cancel the run has
    // neither a review nor a summary.
    DriveDialogs([] { QTest::mouseClick(frmStartSave->btnAnnuler, Qt::LeftButton); }, {}, {});

    // Called directly instead of through the button, so that the result itself can be checked: a
    // cancelled run goes back to the list and does not end the program.
    EXPECT_EQ(RunProcedure(Main->RunLists(), *Main), TRunEnd::BackToList);

    EXPECT_FALSE(Main->ProgramEndAsked());
    EXPECT_EQ(Main->Notebook->currentIndex(), 0);
    EXPECT_TRUE(Main->btnGO->isEnabled());
    EXPECT_TRUE(Main->lstProcedure->isEnabled());
    // The choice made in the list outlives the cancel: its destination and its line, 0 for the
    // first line of the parameter file, are still the current ones, ready for another press of
    // Save now.
    EXPECT_EQ(RunState.CurDestDir, "F:\\BACKUP\\");
    EXPECT_EQ(RunState.CurProcLine, 0);
    // Nothing at all is made on F:, not even the destination folder, since the options come before
    // any work on the destination.
    EXPECT_TRUE(HostTree(F).isEmpty());
    EXPECT_TRUE(ArchiveSet("C:\\DATA\\A.TXT"));
    EXPECT_TRUE(MsgLog().isEmpty());
}

// The rows count procedures only: 0 is Daily, 1 DAILY and 2 EMPTY, whatever lines lie between
// them. Daily and DAILY differ only in letter case and must be run as two separate procedures.
TEST_F(RunTest, CommandsRunUpToTheNextLineThatIsNotACommand) {
    Source("FIRST/A.TXT", Pattern(10));
    Source("LATER/B.TXT", Pattern(20));
    // The note parts LATER from the commands of DAILY, so row 1 saves only the 10 bytes of A.TXT.
    // Had the run gone past the note, the summary would show 2 files and 30 bytes.
    const QStringList par = {ProcedureLine("Daily", "F:\\LOWER"), ProcedureLine("DAILY", "F:\\BACKUP"),
                             Command("C:\\FIRST", false, false),  "; a note",
                             Command("C:\\LATER", false, false),  ProcedureLine("EMPTY", "F:\\E")};
    struct Case {
        int Row;
        const char* Summary;
        QStringList Tree;
    };
    const Case cases[] = {
        {0, "summary 0 0 byte, no review", {}}, // followed at once by another procedure
        {2, "summary 0 0 byte, no review", {}}, // followed by the end of the list
        {1,
         "summary 1 10 bytes, no review",
         {"BACKUP", "BACKUP/FIRST", "BACKUP/FIRST/A.TXT", "BACKUP/PELKANO.OWN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.Row));
        // The whole tree of F: is compared below, so the entries of the case before must be gone.
        QDir(F).removeRecursively();
        QDir().mkpath(F);
        // Each run asks for the program's end, so the next case needs new windows. CreateWindows
        // also resets RunState and empties the reported lines, without which the exact comparison
        // of the text would see the earlier summaries.
        CreateWindows(par);
        Select(c.Row);
        bool reviewed = false;
        DriveDialogs(
            [] { QTest::mouseClick(frmStartSave->btnOK, Qt::LeftButton); }, [&reviewed] { reviewed = true; },
            [&reviewed] {
                Report("summary " + frmOkSave->lblNbFichiers->text() + " " +
                       frmOkSave->lblSizeFichiers->text() + (reviewed ? ", reviewed" : ", no review"));
                QTest::mouseClick(frmOkSave->BitBtn1, Qt::LeftButton);
            });
        QTest::mouseClick(frmMain->btnGO, Qt::LeftButton);
        EXPECT_TRUE(Main->ProgramEndAsked());
        EXPECT_EQ(ReportedText(), std::string(c.Summary) + "\n") << "row " << c.Row;
        EXPECT_EQ(HostTree(F), c.Tree) << "row " << c.Row;
    }
}

// A source directory that cannot be listed stops the run in the middle: its box is shown
// once the run has stopped, and the program ends there, with no review and no summary;
// the commands after it are not run.
TEST_F(RunTest, ARunThatCannotGoOnShowsWhyAndEnds) {
    {
        Source("DATA/A.TXT", Pattern(300));
        Source("LAST/L.TXT", Pattern(100));
        // C:\NOPE is not created, and it stands between two good commands: DATA shows that what
        // was saved before the stop remains, LAST that nothing after it is run.
        CreateWindows({ProcedureLine("DAILY", "F:\\BACKUP"), Command("C:\\DATA", true, false),
                       Command("C:\\NOPE", true, false), Command("C:\\LAST", true, false)});
        Select(0);
        MsgSetSink([](const MsgRecord& box) {
            Report("box " + QString(box.Text).replace("\r\n", " | "));
            return MsgAnswer::Ok;
        });
        DriveDialogs([] { QTest::mouseClick(frmStartSave->btnOK, Qt::LeftButton); }, [] { Report("review"); },
                     [] { Report("summary"); });
        QTest::mouseClick(frmMain->btnGO, Qt::LeftButton);
        EXPECT_TRUE(Main->ProgramEndAsked());
        // The pattern is tied to the end of the text, so a review or summary reported after the
        // box would break the match. The directory is named with a trailing backslash, which the
        // command line does not have.
        EXPECT_THAT(ReportedText(), ContainsRegex("box Parameter error: Invalid directory: \\| C:/NOPE/\n$"));
    }
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/A.TXT")), Pattern(300));
    EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP/LAST"))) << "the command after the stop ran";
}

// A destination that holds the backup of another owner stops the run before any command,
// as a destination that cannot be reached does, with the reason naming that owner.
TEST_F(RunTest, ADestinationOfAnotherOwnerStopsTheRunBeforeItCopies) {
    {
        Source("DATA/A.TXT", Pattern(300));
        // The marker names a user, a machine and a program folder that are not those of this run.
        // Each of the three must come back in the box, along with the path of the marker to
        // remove.
        WriteHostFile(FHost("BACKUP/PELKANO.OWN"),
                      "Pelkano backup destination\nuser=someone\nmachine=elsewhere\nfolder=/other/\n");
        CreateWindows({ProcedureLine("DAILY", "F:\\BACKUP"), Command("C:\\DATA", true, false)});
        Select(0);
        MsgSetSink([](const MsgRecord& box) {
            Report("box " + QString(box.Text).replace("\r\n", " | "));
            return MsgAnswer::Ok;
        });
        DriveDialogs([] { QTest::mouseClick(frmStartSave->btnOK, Qt::LeftButton); }, [] { Report("review"); },
                     [] { Report("summary"); });
        QTest::mouseClick(frmMain->btnGO, Qt::LeftButton);
        EXPECT_TRUE(Main->ProgramEndAsked());
        EXPECT_THAT(
            ReportedText(),
            ContainsRegex(
                "box Parameter error: Invalid directory: \\| F:/BACKUP/ \\| this destination holds the "
                "backup of "
                "user someone on machine elsewhere, program folder /other/ \\(to take it over, remove "
                "F:/BACKUP/PELKANO.OWN\\)\n$"));
    }
    // BACKUP itself exists from the start because the marker lies in it, so the check looks for
    // the folder that the first command would have made.
    EXPECT_FALSE(QFileInfo::exists(FHost("BACKUP/DATA"))) << "a file was copied";
}

TEST_F(RunTest, UnknownProcedureIsAFatalError) {
    CreateWindows({ProcedureLine("DAILY", "F:\\BACKUP"), Command("C:\\DATA", true, false)});
    // Set directly, because the list offers only names that exist. The name differs from DAILY in
    // letter case alone, so the test also shows that the lookup tells the two apart.
    RunState.CurProcName = "daily";
    MsgQueueAnswer(MsgAnswer::Ok);
    EXPECT_EQ(RunProcedure(Main->RunLists(), *Main), TRunEnd::ProgramEnds);
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog().first().Kind, MsgKind::Error);
    EXPECT_EQ(MsgLog().first().Buttons, MsgButtons::Ok);
    EXPECT_EQ(MsgLog().first().Text, "Parameter access error.");
    // The procedure is looked up before the options are asked for, so the run ends with the error
    // box alone.
    EXPECT_FALSE(frmStartSave->isVisible());
}

using RenderRunPage = RunTest;

TEST_F(RenderRunPage, BothOptionsOnTwoLines) {
    {
        const QString deep = "C:\\ACCOUNTS\\2024\\REPORTS";
        Source("ACCOUNTS/2024/REPORTS/R.TXT", Pattern(1500000));
        CreateWindows({ProcedureLine("Weekly accounts", "F:\\BACKUP\\ACCOUNTS"), Command(deep, true, true)});
        Select(0);
        DriveDialogs(
            [] {
                frmStartSave->chkSaveAll->setChecked(true);
                frmStartSave->chkSimule->setChecked(true);
                QTest::mouseClick(frmStartSave->btnOK, Qt::LeftButton);
            },
            {},
            [] {
                // Rendered while the summary is up: the run page still holds the options and paths
                // of the run, and pressing OK below lets the run end.
                RenderWindow(frmMain, "RunPage");
                // Joins the two option lines with a bar so that the report stays on one line. The
                // empty brackets expected after misfits mean that no text on the page is cut off,
                // the long source path included.
                Report("options " + QString(frmMain->lblOptions->text()).replace("\r\n", "|") +
                       "; misfits [" + TextsThatDoNotFit(frmMain).join(",") + "]");
                QTest::mouseClick(frmOkSave->BitBtn1, Qt::LeftButton);
            });
        QTest::mouseClick(frmMain->btnGO, Qt::LeftButton);
        EXPECT_TRUE(Main->ProgramEndAsked());
        EXPECT_THAT(
            ReportedText(),
            ContainsRegex(
                "options Save all files \\(even not modified\\)\\|Copy simulation; misfits \\[\\]\n"));
    }
    EXPECT_TRUE(HostTree(F).isEmpty()) << "a simulation writes nothing";
}
