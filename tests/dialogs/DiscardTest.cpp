#include "dialogs/Discard.h"
#include "DialogsReset.h"
#include "HoldingProcess.h"
#include "ModalDriver.h"
#include "ReviewSession.h"
#include "RunSteps.h"
#include "TestSupport.h"
#include "base/RunState.h"
#include "engine/FileOps.h"
#include "engine/RunSession.h"

#include "../engine/EngineSupport.h"
#include "FileOpsByPath.h"
#include "engine/CopyPool.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFaults.h"
#include "platform/ProgramEnd.h"
#include <cerrno>

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DiscardReview : public ::testing::Test {
protected:
    void SetUp() override {
        Drives.Map('C');
        Drives.Map('D');
        // The review counts the whole run: earlier commands' files count, the last
        // command's own counters (here smaller) do not.
        RunState.FileCount = 1;
        RunState.TotalBytes = 10;
    }
    void TearDown() override { ResetDialogsState(); }

    // Loads the review with the entries added, as a session over them would show them:
    // entry i not saved for reasons[i] (none told when not given), tried again as a file of
    // its own folder, after a run that saved 5 files of 1 000 bytes.
    void Load(const TextList& in, const TextList& out, const QList<TFailReason>& reasons = {}) {
        Session = ReviewSession(in, out, 5, 1000, reasons);
        dlg.LoadSession(*Session);
    }
    void Load(const QList<TFailReason>& reasons = {}) { Load(In, Out, reasons); }
    qint64 SavedFiles() const { return Session->Outcome().FileCount; }
    qint64 SavedBytes() const { return Session->Outcome().TotalBytes; }

    // Adds one discarded file: its DOS source path (created with `bytes` unless null) and
    // its destination.
    void AddEntry(const QString& relative, const QByteArray* bytes, const QString& destination) {
        const QString source = "C:\\" + QString(relative).replace('/', '\\');
        if (bytes != nullptr)
            WriteHostFile(Drives.Host('C', relative), *bytes);
        In.Add(source);
        Out.Add(destination);
    }
    QStringList Shown() const {
        QStringList texts;
        for (int i = 0; i < dlg.lstDiscardIn->count(); ++i)
            texts << dlg.lstDiscardIn->item(i)->text();
        return texts;
    }

    TempDrives Drives;
    TextList In, Out;
    std::unique_ptr<TRunSession> Session;
    TfrmDiscard dlg;
};

TEST_F(DiscardReview, EntriesThatFailAgainStayInOrderWithTheirDestinations) {
    const QByteArray middle("saved by the retry"), held("held open");
    AddEntry("DATA/GONE.TXT", nullptr, "D:\\BK\\DATA\\GONE.TXT"); // deleted meanwhile
    AddEntry("DATA/SUB/B.TXT", &middle, "D:\\BK\\DATA\\SUB\\B.TXT");
    AddEntry("DATA/HELD.TXT", &held, "D:\\BK\\DATA\\HELD.TXT");
    // Held open for writing by another, real process: its copy must fail.
    WriterHolding writer(Drives.Host('C', "DATA/HELD.TXT"));
    ASSERT_TRUE(writer.Ready);
    Load();

    bool openAfterPass = false;
    QString countAfterPass, sizeAfterPass;
    int result = ExecWith(dlg, [&] {
        dlg.btnRetenter->click();
        openAfterPass = dlg.isVisible();
        countAfterPass = dlg.lblNombre->text();
        sizeAfterPass = dlg.lblTaille->text();
        dlg.close();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(openAfterPass);
    // Each one with why it failed this time.
    EXPECT_EQ(Shown(), QStringList({"C:\\DATA\\GONE.TXT \u2014 not found",
                                    "C:\\DATA\\HELD.TXT \u2014 held open for writing by another program"}));
    EXPECT_EQ(dlg.lstDiscardOut.Strings(), QStringList({"D:\\BK\\DATA\\GONE.TXT", "D:\\BK\\DATA\\HELD.TXT"}));
    EXPECT_EQ(SavedFiles(), 6);
    EXPECT_EQ(SavedBytes(), 1000 + middle.size());
    EXPECT_EQ(countAfterPass, "6");
    EXPECT_EQ(sizeAfterPass, "1 018 bytes");
    EXPECT_EQ(ReadHostFile(Drives.Host('D', "BK/DATA/SUB/B.TXT")), middle);
    EXPECT_FALSE(QFile::exists(Drives.Host('D', "BK/DATA/HELD.TXT")));
    EXPECT_FALSE(QFile::exists(Drives.Host('D', "BK/DATA/GONE.TXT")));
}

TEST_F(DiscardReview, AllSavedClosesByItselfWithTheCountersIncludingThem) {
    const QByteArray a(3000, 'a'), b("bb"), c;
    AddEntry("DATA/A.TXT", &a, "D:\\BK\\DATA\\A.TXT");
    AddEntry("MAIL/B.TXT", &b, "D:\\BK\\MAIL\\B.TXT");
    AddEntry("C.TXT", &c, "D:\\C.TXT"); // a file saved at the destination drive's root
    Load();

    QString countAtShow;
    int result = ExecWith(dlg, [&] {
        countAtShow = dlg.lblNombre->text();
        PressKey(dlg, Qt::Key_Return); // Retry has the focus
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(countAtShow, "5");
    EXPECT_EQ(SavedFiles(), 8);
    EXPECT_EQ(SavedBytes(), 1000 + 3000 + 2);
    EXPECT_EQ(dlg.lblTaille->text(), "3 Kb");
    EXPECT_EQ(dlg.lstDiscardIn->count(), 0);
    EXPECT_EQ(dlg.lstDiscardOut.Count(), 0);
    EXPECT_EQ(ReadHostFile(Drives.Host('D', "BK/DATA/A.TXT")), a);
    EXPECT_EQ(ReadHostFile(Drives.Host('D', "BK/MAIL/B.TXT")), b);
    EXPECT_TRUE(QFile::exists(Drives.Host('D', "C.TXT")));
}

TEST_F(DiscardReview, AFileWhereTheDestinationFolderBelongsStaysUntouched) {
    // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
    const DosFaultScope kept(DosFaultNoMoveAside, true);
    // D:\BK\DATA is another file's backup, standing where the folder D:\BK\DATA\ is meant.
    const QByteArray other("backup of the file DATA"), bytes("retried");
    WriteHostFile(Drives.Host('D', "BK/DATA"), other);
    AddEntry("DATA/A.TXT", &bytes, "D:\\BK\\DATA\\A.TXT");
    Load();

    int result = ExecWith(dlg, [&] {
        dlg.btnRetenter->click();
        dlg.close();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(ReadHostFile(Drives.Host('D', "BK/DATA")), other);
    EXPECT_EQ(Shown(), QStringList({"C:\\DATA\\A.TXT \u2014 the destination folder cannot be made or "
                                    "reached: a file stands where a folder belongs"}));
    EXPECT_EQ(dlg.lstDiscardOut.Strings(), QStringList({"D:\\BK\\DATA\\A.TXT"}));
    EXPECT_EQ(SavedFiles(), 5);
    EXPECT_EQ(SavedBytes(), 1000);
}

TEST_F(DiscardReview, AFileSavedByRetryKeepsItsArchiveAttribute) {
    // Only meaningful where the attribute can be cleared at all.
    WriteHostFile(Drives.Host('C', "PROBE.TXT"), "p");
    ClearArchiveBit("C:\\PROBE.TXT");
    if (DosGetAttr("C:\\PROBE.TXT") & faArchive)
        GTEST_SKIP() << "the archive attribute cannot be cleared on this file system";

    const QByteArray bytes("retried");
    AddEntry("DATA/R.TXT", &bytes, "D:\\BK\\DATA\\R.TXT");
    Load();
    int result = ExecWith(dlg, [&] { dlg.btnRetenter->click(); });
    ASSERT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(ReadHostFile(Drives.Host('D', "BK/DATA/R.TXT")), bytes);
    EXPECT_TRUE(DosGetAttr("C:\\DATA\\R.TXT") & faArchive);
}

TEST_F(DiscardReview, ASecondRetryDuringAPassIsIgnored) {
    const QByteArray a(100, 'a'), b(200, 'b'), c(300, 'c');
    AddEntry("A.TXT", &a, "D:\\BK\\A.TXT");
    AddEntry("B.TXT", &b, "D:\\BK\\B.TXT");
    AddEntry("C.TXT", &c, "D:\\BK\\C.TXT");
    Load();

    int listedAtSecondPress = -1;
    int result = ExecWith(dlg, [&] {
        // Fires at the first processing of events inside the pass.
        QTimer::singleShot(0, &dlg, [&] {
            listedAtSecondPress = dlg.lstDiscardIn->count();
            dlg.btnRetenter->click();
        });
        dlg.btnRetenter->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(listedAtSecondPress, 3); // pressed while the first file was being saved
    EXPECT_EQ(SavedFiles(), 5 + 3);
    EXPECT_EQ(SavedBytes(), 1000 + 600);
}

TEST_F(DiscardReview, ClosingDuringAPassStopsItAndGivesCancel) {
    const QByteArray a(100, 'a'), b(200, 'b'), c(300, 'c');
    AddEntry("A.TXT", &a, "D:\\BK\\A.TXT");
    AddEntry("B.TXT", &b, "D:\\BK\\B.TXT");
    AddEntry("C.TXT", &c, "D:\\BK\\C.TXT");
    Load();

    // The window is closed from inside the first file's copy: the run waits at its next
    // step until the close has been handled.
    bool closing = false;
    AtEveryRunStep closeDuringTheFirstCopy([&] {
        if (std::exchange(closing, true))
            return;
        HoldRunSteps(true);
        QMetaObject::invokeMethod(
            &dlg,
            [&] {
                dlg.close();
                HoldRunSteps(false);
            },
            Qt::QueuedConnection);
    });
    int result = ExecWith(dlg, [&] { dlg.btnRetenter->click(); });
    EXPECT_TRUE(closing);
    EXPECT_EQ(result, QDialog::Rejected);
    // The file being copied when the window closed is saved and counted; the rest stay.
    EXPECT_EQ(Shown(), QStringList({"C:\\B.TXT", "C:\\C.TXT"}));
    EXPECT_EQ(dlg.lstDiscardOut.Strings(), QStringList({"D:\\BK\\B.TXT", "D:\\BK\\C.TXT"}));
    EXPECT_EQ(SavedFiles(), 6);
    EXPECT_FALSE(QFile::exists(Drives.Host('D', "BK/B.TXT")));
}

TEST_F(DiscardReview, RetryHasTheFocusTabSkipsTheListEscapeDoesNothing) {
    const QByteArray a("a");
    AddEntry("A.TXT", &a, "D:\\BK\\A.TXT");
    Load();
    QList<QWidget*> focus;
    bool openAfterEscape = false;
    int result = ExecWith(dlg, [&] {
        focus << dlg.focusWidget();
        PressKey(dlg, Qt::Key_Tab);
        focus << dlg.focusWidget();
        PressKey(dlg, Qt::Key_Tab);
        focus << dlg.focusWidget();
        PressKey(dlg, Qt::Key_Escape);
        QApplication::processEvents();
        openAfterEscape = dlg.isVisible();
        dlg.close();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(focus, QList<QWidget*>({dlg.btnRetenter, dlg.btnAbandon, dlg.btnRetenter}));
    EXPECT_EQ(Shown(), QStringList({"C:\\A.TXT"})); // nothing retried without a press
}

TEST_F(DiscardReview, LoadListsReplacesBothLists) {
    AddEntry("OLD.TXT", nullptr, "D:\\OLD.TXT");
    Load();
    TextList in, out;
    in.Add("C:\\NEW1.TXT");
    in.Add("C:\\NEW2.TXT");
    out.Add("D:\\NEW1.TXT");
    out.Add("D:\\NEW2.TXT");
    Load(in, out);
    EXPECT_EQ(Shown(), in.Strings());
    EXPECT_EQ(dlg.lstDiscardOut.Strings(), out.Strings());
}

// The explanation names one cause for every entry; each line of the list says its own
// after the path, so that the user knows what to do before pressing Retry. The hidden list
// and the retry work on the plain paths, and the reasons stay in step with the entries as
// Retry removes those it saves.
TEST_F(DiscardReview, EachEntryShowsItsOwnReasonAfterItsPath) {
    // A copy's place taken by an entry of another kind that cannot be moved aside blocks it.
    const DosFaultScope kept(DosFaultNoMoveAside, true);
    const QByteArray held("held open"), saved("saved by the retry");
    AddEntry("DATA/HELD.TXT", &held, "D:\\BK\\DATA\\HELD.TXT");
    AddEntry("DATA/OK.TXT", &saved, "D:\\BK\\DATA\\OK.TXT");
    AddEntry("DATA/SUB/", nullptr, "D:\\BK\\DATA\\SUB\\");
    const QByteArray blocked("a folder stands where its copy belongs");
    AddEntry("DATA/AT 10:30.TXT", &blocked, "D:\\BK\\DATA\\AT 10:30.TXT");
    ASSERT_TRUE(QDir().mkpath(Drives.Host('D', "BK/DATA/AT 10:30.TXT")));
    In.Add("X:\\DATA\\A.TXT"); // a drive that is not mapped
    Out.Add("D:\\BK\\DATA\\A.TXT");
    const QList<TFailReason> reasons{{TFailCause::System, EBUSY},
                                     {TFailCause::System, EACCES},
                                     {TFailCause::System, ENOENT},
                                     {TFailCause::System, EISDIR},
                                     {TFailCause::DestFolder, ENODEV}};
    WriterHolding writer(Drives.Host('C', "DATA/HELD.TXT"));
    ASSERT_TRUE(writer.Ready);
    Load(reasons);
    const QString dash = QString::fromUtf8(" \u2014 ");
    const QStringList heldLine = {"C:\\DATA\\HELD.TXT" + dash + "held open for writing by another program"};
    const QString folder = "C:\\DATA\\SUB\\" + dash + "folder cannot be listed: not found";
    const QString blockedLine = "C:\\DATA\\AT 10:30.TXT" + dash + "a folder stands where the file belongs";
    EXPECT_EQ(Shown(),
              heldLine + QStringList({"C:\\DATA\\OK.TXT" + dash + "permission denied", folder, blockedLine,
                                      "X:\\DATA\\A.TXT" + dash +
                                          "the destination folder cannot be made or reached: drive not "
                                          "ready or network share not reachable"}));
    EXPECT_EQ(dlg.Label5->text(), "They may be used by another application. If so, you must close this "
                                  "application, and click on Retry to save the remaining files.");

    ExecWith(dlg, [&] {
        dlg.btnRetenter->click();
        dlg.close();
    });
    // The saved entry left; the others show why they failed this time (the source on a
    // drive that is not mapped cannot be reached), and the blocked copy keeps its own.
    EXPECT_EQ(Shown(), heldLine + QStringList({folder, blockedLine,
                                               "X:\\DATA\\A.TXT" + dash +
                                                   "drive not ready or network share not reachable"}));
    EXPECT_EQ(dlg.SourceAt(0), "C:\\DATA\\HELD.TXT");
    EXPECT_EQ(dlg.SourceAt(3), "X:\\DATA\\A.TXT");
    EXPECT_EQ(dlg.lstDiscardOut.Strings(),
              QStringList({"D:\\BK\\DATA\\HELD.TXT", "D:\\BK\\DATA\\SUB\\", "D:\\BK\\DATA\\AT 10:30.TXT",
                           "D:\\BK\\DATA\\A.TXT"}));
    EXPECT_EQ(ReadHostFile(Drives.Host('D', "BK/DATA/OK.TXT")), saved);
}

// Abort during a pass: the run stops at its next step, inside the copy under way, and the
// program's end that follows removes that copy's temporary; nothing after it is copied.
TEST_F(DiscardReview, AbortDuringAPassStopsTheRunAndTheEndRemovesTheCopyInFlight) {
    const SharedFolder shared; // what the death test's child did is looked at here
    for (const char letter : {'C', 'D'}) {
        const QString folder = shared.Path + "/" + QChar(letter);
        QDir().mkpath(folder);
        Drives.MapTo(letter, folder);
    }
    const QByteArray big(4 << 20, 'a'), small(300, 'c');
    AddEntry("A.BIN", &big, "D:\\BK\\A.BIN");
    AddEntry("C.TXT", &small, "D:\\BK\\C.TXT");
    const QString copies = Drives.Host('D', "BK");
    EXPECT_EXIT(
        {
            SetRunCopyThreads(0); // the copy made on the run's own thread, step by step
            Load();
            std::atomic<bool> aborting{false};
            AtEveryRunStep abortInTheCopy([&] {
                if (QDir(copies).entryList({".pelkano-*"}, QDir::Files | QDir::Hidden).isEmpty() ||
                    aborting.exchange(true))
                    return;
                HoldRunSteps(true);
                QMetaObject::invokeMethod(
                    &dlg,
                    [&] {
                        dlg.btnAbandon->click();
                        HoldRunSteps(false);
                    },
                    Qt::QueuedConnection);
            });
            const int result = ExecWith(dlg, [&] { dlg.btnRetenter->click(); });
            QThread::msleep(300); // the run would have copied on meanwhile
            std::fprintf(stderr, "result %d, aborted %d, in the folder %d\n", result, int(dlg.AbortPressed()),
                         int(QDir(copies).entryList(QDir::Files | QDir::Hidden).size()));
            ProgramEnd();
        },
        ::testing::ExitedWithCode(0), "result 0, aborted 1, in the folder 1\n");
    EXPECT_EQ(QDir(copies).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Abort leaves the review at once with Cancel, and says so: no summary follows.
TEST_F(DiscardReview, AbortRejectsAndSaysSo) {
    AddEntry("A.TXT", nullptr, "D:\\A.TXT");
    Load();
    const int result = ExecWith(dlg, [&] { dlg.btnAbandon->click(); });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(dlg.AbortPressed());
    // Closing the window is no Abort: the summary follows then.
    Load();
    EXPECT_EQ(ExecWith(dlg, [&] { dlg.close(); }), QDialog::Rejected);
    EXPECT_FALSE(dlg.AbortPressed());
}

} // namespace
