// The check of a backup from its window, on real trees: the full and the quick check with
// their differences listed in pelkano-run's words, the copies of deleted files, a check
// cancelled while it goes, a destination that is not there, the keys and the help.
#include "dialogs/Verifier.h"
#include "../engine/EngineSupport.h"
#include "DialogsReset.h"
#include "FileOpsByPath.h"
#include "ModalDriver.h"
#include "TestProcedures.h"
#include "base/RunStep.h"
#include "base/Texts.h"
#include "engine/FailText.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// A procedure of one command, C:\DATA with its sub-directories, saved to F:\BACKUP\, whose
// copies hold one file as it is, one edited since (same size, its archive attribute
// cleared, so that only its content tells), none of a third, and the copy of a file
// deleted since.
class VerifierLang : public EngineTest {
protected:
    TfrmVerifier Window;

    void SetUp() override {
        EngineTest::SetUp();
        ClearArchiveBit(Source("DATA/SAME.TXT", "same"));
        Source("DATA/SUB/EDITED.TXT", "new!");
        ClearArchiveBit("C:\\DATA\\SUB\\EDITED.TXT");
        Source("DATA/SUB/NOCOPY.TXT", "never saved");
        WriteHostFile(FHost("BACKUP/DATA/SAME.TXT"), "same");
        WriteHostFile(FHost("BACKUP/DATA/SUB/EDITED.TXT"), "old!");
        WriteHostFile(FHost("BACKUP/DATA/GONE.TXT"), "deleted since");
        Window.SetProcedure(Daily("F:\\BACKUP"));
        MsgClearLog();
    }
    void TearDown() override {
        HoldRunSteps(false);
        ResetDialogsState();
    }

    static TProcedure Daily(const QString& dest) {
        return DailyProcedure({TCommand{"C:\\DATA", true, false}}, dest);
    }

    QStringList Listed() const {
        QStringList lines;
        for (int i = 0; i < Window.lstDifferences->count(); ++i)
            lines << Window.lstDifferences->item(i)->text();
        lines.sort(); // in the order the host lists the folders
        return lines;
    }
    void WaitForTheEnd() { QTRY_VERIFY_WITH_TIMEOUT(!Window.IsChecking(), ModalGiveUpMs); }
};

QString Line(const char* french, const char* english, const QString& path) {
    return LangText(french, english) + path;
}

TEST_F(VerifierLang, FullAndQuickChecksListTheDifferencesAsPelkanoRunDoes) {
    const QString missing = Line("Absent: ", "Missing: ", "C:\\DATA\\SUB\\NOCOPY.TXT");
    const QString different = Line("Différent: ", "Different: ", "C:\\DATA\\SUB\\EDITED.TXT");
    const QString extra = Line("En trop: ", "Extra: ", "F:\\BACKUP\\DATA\\GONE.TXT");
    const struct {
        const char* Name;
        Qt::Key Check; // the check's key with Alt
        bool Extra;
        QStringList Expected;
    } cases[] = {
        {"full", LanguageCode == 0 ? Qt::Key_C : Qt::Key_F, false, {different, missing}},
        {"quick: the edited file keeps its size",
         LanguageCode == 0 ? Qt::Key_R : Qt::Key_Q,
         false,
         {missing}},
        {"full, with the copies of deleted files",
         LanguageCode == 0 ? Qt::Key_C : Qt::Key_F,
         true,
         {different, extra, missing}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList listed;
        QString totals, title;
        const int result = ExecWith(Window, [&] {
            title = Window.windowTitle();
            PressAlt(Window, c.Check);
            if (c.Extra)
                PressAlt(Window, LanguageCode == 0 ? Qt::Key_S : Qt::Key_D,
                         [&] { return Window.chkExtra->isChecked(); });
            PressKey(Window, Qt::Key_Return); // Start is the default button
            WaitForTheEnd();
            listed = Listed();
            totals = Window.lblStatus->text();
            PressKey(Window, Qt::Key_Escape); // idle, Escape closes
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(title, LangText("Vérifier", "Verify"));
        QStringList expected = c.Expected;
        expected.sort();
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(Window.Result().Findings, c.Expected.size());
        EXPECT_TRUE(totals.startsWith(LangText("Fichiers vérifiés: 3 - ", "Verified files: 3 - ")))
            << totals.toStdString();
        EXPECT_TRUE(
            totals.endsWith(LangText("différences: ", "differences: ") + QString::number(c.Expected.size())))
            << totals.toStdString();
    }
    // Nothing was written: the copies are as they were, and no folder of copies was made.
    EXPECT_EQ(HostTree(F),
              QStringList({"BACKUP", "BACKUP/DATA", "BACKUP/DATA/GONE.TXT", "BACKUP/DATA/SAME.TXT",
                           "BACKUP/DATA/SUB", "BACKUP/DATA/SUB/EDITED.TXT"}));
    EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/SUB/EDITED.TXT")), "old!");
    EXPECT_FALSE(ArchiveSet("C:\\DATA\\SUB\\EDITED.TXT"));
    EXPECT_TRUE(MsgLog().isEmpty());
}

// Cancel (and Escape) while a check goes stops it at its next step and keeps the window
// with what it found; Cancel once it has stopped closes the window.
TEST_F(VerifierLang, CancelStopsACheckUnderWayAndThenClosesTheWindow) {
    for (const Qt::Key stop : {Qt::Key_Escape, Qt::Key_Space}) {
        SCOPED_TRACE(stop == Qt::Key_Escape ? "Escape" : "Cancel");
        bool busyBar = false, optionsLocked = false, stillOpen = false;
        QString status;
        const int result = ExecWith(Window, [&] {
            HoldRunSteps(true); // the check waits at its first step
            Window.btnStart->click();
            busyBar = Window.IsChecking() && Window.pbProgress->maximum() == 0;
            optionsLocked = !Window.rbQuick->isEnabled() && !Window.btnStart->isEnabled();
            if (stop == Qt::Key_Space) {
                Window.btnAnnuler->setFocus();
                PressKey(Window, Qt::Key_Space);
            } else {
                PressKey(Window, Qt::Key_Escape);
            }
            WaitForTheEnd();
            HoldRunSteps(false);
            stillOpen = Window.isVisible();
            status = Window.lblStatus->text();
            Window.btnAnnuler->click();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_TRUE(busyBar);
        EXPECT_TRUE(optionsLocked);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(status, LangText("Vérification annulée.", "Check cancelled."));
        EXPECT_EQ(Window.Result().Files, 0);
    }
}

// Closing the window while a check goes stops the check first.
TEST_F(VerifierLang, ClosingTheWindowDuringACheckStopsIt) {
    const int result = ExecWith(Window, [&] {
        HoldRunSteps(true);
        Window.btnStart->click();
        Window.close();
        HoldRunSteps(false);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(Window.IsChecking());
    EXPECT_FALSE(Window.isVisible());
}

// A destination that is not there is named in an error box, and nothing is compared; the
// window stays for another try.
TEST_F(VerifierLang, ADestinationThatIsNotThereIsNamedAndNothingIsCompared) {
    for (const char* dest : {"F:\\NOWHERE", "G:\\BACKUP"}) {
        SCOPED_TRACE(dest);
        Window.SetProcedure(Daily(dest));
        MsgClearLog();
        MsgQueueAnswer(MsgAnswer::Ok);
        bool stayed = false;
        ExecWith(Window, [&] {
            Window.btnStart->click();
            stayed = Window.isVisible() && !Window.IsChecking();
            Window.btnAnnuler->click();
        });
        EXPECT_TRUE(stayed);
        ASSERT_EQ(MsgLog().size(), 1);
        EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error);
        // The design's two lines, then the one that names the drive and why.
        const QStringList lines = MsgLog()[0].Text.split("\r\n");
        ASSERT_EQ(lines.size(), 3) << MsgLog()[0].Text.toStdString();
        EXPECT_EQ(lines[0] + "\r\n" + lines[1], InvalidDirectoryText(QString(dest) + "\\"));
        EXPECT_TRUE(lines[2].startsWith(
            LangText("destination inaccessible: ", "destination not reachable: ") + dest + "\\ - "))
            << lines[2].toStdString();
        EXPECT_EQ(MsgLog()[0].HelpTopic, 217);
        EXPECT_EQ(Window.lstDifferences->count(), 0);
        EXPECT_TRUE(Window.lblStatus->text().isEmpty());
    }
}

TEST_F(VerifierLang, HelpButtonAndF1OpenItsTopicAndKeepTheWindow) {
    HelpStartRecording();
    const qsizetype before = HelpTopicsAsked().size();
    bool openAfterButton = false, openAfterF1 = false;
    ExecWith(Window, [&] {
        Window.btnAide->click();
        openAfterButton = Window.isVisible();
        Window.lstDifferences->setFocus();
        PressKey(Window, Qt::Key_F1);
        openAfterF1 = Window.isVisible();
        Window.btnAnnuler->click();
    });
    EXPECT_TRUE(openAfterButton);
    EXPECT_TRUE(openAfterF1);
    EXPECT_EQ(HelpTopicsAsked().mid(before), QList<int>({6050, 6050}));
}

} // namespace
