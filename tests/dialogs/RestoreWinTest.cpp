// The restore window on real copies: the tree read folder by folder, the checked entries
// restored to a folder or to their places, files that differ kept or replaced, a cancel,
// the entries not restored with their reasons, and the window's keys and help.
#include "dialogs/RestoreWin.h"
#include "DarkPalette.h"
#include "DialogsReset.h"
#include "ModalDriver.h"
#include "TestSupport.h"
#include "base/Format.h"
#include "base/RunStep.h"
#include "base/Texts.h"
#include "dialogs/CopiesTree.h"
#include "dialogs/GetPath.h"
#include "engine/FailText.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

class RestoreWindowLang : public ::testing::Test {
protected:
    TempDrives Drives;
    QString C = Drives.Map('C');
    QString E = Drives.Map('E');
    QString F = Drives.Map('F');
    TProcedure Procedure{"DAILY", "F:\\BACKUP", {TCommand{"C:\\DOCS", true, false}}};
    TfrmRestore dlg;

    // The copies of C:\DOCS in F:\BACKUP: two files and a sub-folder holding one.
    void SetUp() override {
        WriteHostFile(F + "/BACKUP/DOCS/A.TXT", "alpha");
        WriteHostFile(F + "/BACKUP/DOCS/B.TXT", "bravo");
        WriteHostFile(F + "/BACKUP/DOCS/SUB/C.TXT", "charlie");
        dlg.SetProcedure(Procedure);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    void TearDown() override {
        HoldRunSteps(false);
        ResetDialogsState();
    }

    QTreeWidgetItem* Item(const QString& path) { return dlg.Copies()->ItemOf(path); }
    void Uncheck(const QString& path) {
        QTreeWidgetItem* item = Item(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        item->setCheckState(0, Qt::Unchecked);
    }
    // Presses Restore and waits for the restore to end.
    void RestoreAndWait() {
        ASSERT_TRUE(dlg.btnRestaurer->isEnabled());
        dlg.btnRestaurer->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return dlg.LastResult() != nullptr; }, 20000));
    }
    QStringList NotRestoredLines() const {
        QStringList lines;
        for (int i = 0; i < dlg.lstNotRestored->count(); ++i)
            lines << dlg.lstNotRestored->item(i)->text();
        return lines;
    }
};

TEST_F(RestoreWindowLang, TheTreeReadsAFolderOnlyWhenItIsOpenedWithTheCopiesSizesAndDates) {
    ASSERT_EQ(dlg.tvCopies->topLevelItemCount(), 1);
    QTreeWidgetItem* docs = dlg.tvCopies->topLevelItem(0);
    EXPECT_EQ(docs->text(0), "C:\\DOCS\\");
    EXPECT_EQ(docs->checkState(0), Qt::Checked);
    // Nothing below it is read before it is opened, and it shows it can be.
    EXPECT_EQ(docs->childCount(), 0);
    EXPECT_EQ(docs->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    dlg.tvCopies->expandItem(docs);
    ASSERT_EQ(docs->childCount(), 3);
    // Folders first, then the files, each with its copy's size and date.
    EXPECT_EQ(docs->child(0)->text(0), "SUB");
    EXPECT_EQ(docs->child(0)->text(1), "");
    EXPECT_EQ(docs->child(0)->childCount(), 0);
    EXPECT_EQ(docs->child(1)->text(0), "A.TXT");
    EXPECT_EQ(docs->child(1)->text(1), FormatSize(5));
    EXPECT_EQ(docs->child(2)->text(1), FormatSize(5));
    EXPECT_EQ(docs->child(1)->text(2),
              QFileInfo(F + "/BACKUP/DOCS/A.TXT").lastModified().toString("yyyy-MM-dd hh:mm"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(docs->child(i)->checkState(0), Qt::Checked);

    // A folder of copies that cannot be listed says so where its entries would be.
    QDir(F + "/BACKUP/DOCS/SUB").removeRecursively();
    dlg.tvCopies->expandItem(docs->child(0));
    ASSERT_EQ(docs->child(0)->childCount(), 1);
    EXPECT_TRUE(docs->child(0)->child(0)->text(0).contains(SystemErrorText(ENOENT)));
    EXPECT_FALSE(docs->child(0)->child(0)->flags() & Qt::ItemIsUserCheckable);
}

// A folder checked or unchecked carries what it holds; entries checked in part show on
// the folders above them; the paths handed to the restore are the smallest set.
TEST_F(RestoreWindowLang, ChecksFollowFromAFolderToItsEntriesAndBackUp) {
    EXPECT_EQ(dlg.Options().Paths, QStringList({"C:\\DOCS\\"}));
    Uncheck("C:\\DOCS\\B.TXT");
    QTreeWidgetItem* docs = Item("C:\\DOCS\\");
    EXPECT_EQ(docs->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(dlg.Options().Paths, QStringList({"C:\\DOCS\\SUB\\", "C:\\DOCS\\A.TXT"}));

    // The sub-folder, opened after it was checked, holds checked entries; unchecking the
    // one it holds unchecks it.
    Uncheck("C:\\DOCS\\SUB\\C.TXT");
    EXPECT_EQ(Item("C:\\DOCS\\SUB\\")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(dlg.Options().Paths, QStringList({"C:\\DOCS\\A.TXT"}));

    Uncheck("C:\\DOCS\\A.TXT");
    EXPECT_EQ(docs->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(dlg.Options().Paths.isEmpty());
    EXPECT_FALSE(dlg.btnRestaurer->isEnabled());

    // The space bar checks the entry that has the focus, as a click on its box does.
    dlg.tvCopies->setFocus();
    dlg.tvCopies->setCurrentItem(docs);
    QTest::keyClick(dlg.tvCopies, Qt::Key_Space);
    EXPECT_EQ(docs->checkState(0), Qt::Checked);
    EXPECT_EQ(Item("C:\\DOCS\\SUB\\C.TXT")->checkState(0), Qt::Checked);
    EXPECT_EQ(dlg.Options().Paths, QStringList({"C:\\DOCS\\"}));
    EXPECT_TRUE(dlg.btnRestaurer->isEnabled());
}

// To a folder picked with the directory picker, only what is checked goes, with the
// copies' layout below that folder.
TEST_F(RestoreWindowLang, TheCheckedEntriesGoBelowTheFolderPicked) {
    QDir().mkpath(E + "/OUT");
    Uncheck("C:\\DOCS\\B.TXT");
    WhenModalShown("frmGetPath", [](QDialog* picker) {
        auto* getPath = static_cast<TfrmGetPath*>(picker);
        getPath->OpenDirectory("E:\\OUT");
        getPath->btnOK->click();
    });
    dlg.rbFolder->click();
    ASSERT_EQ(dlg.ToFolder(), "E:\\OUT\\");
    EXPECT_TRUE(dlg.rbFolder->isChecked());
    EXPECT_EQ(dlg.lblToDir->text(), "E:\\OUT\\");

    RestoreAndWait();
    EXPECT_EQ(ReadHostFile(E + "/OUT/DOCS/A.TXT"), "alpha");
    EXPECT_EQ(ReadHostFile(E + "/OUT/DOCS/SUB/C.TXT"), "charlie");
    EXPECT_FALSE(QFileInfo::exists(E + "/OUT/DOCS/B.TXT"));
    EXPECT_FALSE(QFileInfo::exists(C + "/DOCS"));
    EXPECT_EQ(dlg.LastResult()->Files, 2);
    EXPECT_EQ(dlg.LastResult()->Failures, 0);
    EXPECT_TRUE(NotRestoredLines().isEmpty());
    EXPECT_EQ(dlg.pbRestore->value(), dlg.pbRestore->maximum());
    EXPECT_TRUE(dlg.lblStatus->text().startsWith(LangText("Fichiers restaurés: 2", "Restored files: 2")))
        << dlg.lblStatus->text().toStdString();
    // The window stays for another restore; their places again.
    EXPECT_TRUE(dlg.isVisible());
    dlg.rbPlaces->click();
    EXPECT_TRUE(dlg.ToFolder().isEmpty());
}

// A folder chosen, then the picker cancelled with none picked before: their places stay.
TEST_F(RestoreWindowLang, APickerCancelledLeavesTheirPlaces) {
    WhenModalShown("frmGetPath", [](QDialog* picker) { picker->reject(); });
    dlg.rbFolder->click();
    EXPECT_TRUE(dlg.ToFolder().isEmpty());
    EXPECT_TRUE(dlg.rbPlaces->isChecked());
}

// The folder restored into may not lie in the copies or in a source: refused with a box.
TEST_F(RestoreWindowLang, AFolderInTheCopiesOrInASourceIsRefused) {
    QDir().mkpath(C + "/DOCS/INSIDE");
    for (const QString& folder : {QString("F:\\BACKUP\\DOCS\\"), QString("C:\\DOCS\\INSIDE\\")}) {
        SCOPED_TRACE(folder.toStdString());
        dlg.SetToFolder(folder);
        MsgQueueAnswer(MsgAnswer::Ok);
        const qsizetype boxes = MsgLog().size();
        dlg.btnRestaurer->click();
        ASSERT_EQ(MsgLog().size(), boxes + 1);
        EXPECT_EQ(MsgLog().last().Kind, MsgKind::Error);
        EXPECT_TRUE(MsgLog().last().Text.contains(folder)) << MsgLog().last().Text.toStdString();
        EXPECT_FALSE(dlg.IsRestoring());
        EXPECT_EQ(dlg.LastResult(), nullptr);
    }
    EXPECT_EQ(QDir(C + "/DOCS/INSIDE").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// To their places: what is missing comes back; a file that differs is kept and listed with
// its reason, or replaced when asked.
TEST_F(RestoreWindowLang, ToTheirPlacesAFileThatDiffersIsKeptOrReplaced) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        QDir(C + "/DOCS").removeRecursively();
        WriteHostFile(C + "/DOCS/B.TXT", "changed");
        dlg.SetProcedure(Procedure);
        dlg.chkReplace->setChecked(replace);
        RestoreAndWait();
        EXPECT_EQ(ReadHostFile(C + "/DOCS/A.TXT"), "alpha");
        EXPECT_EQ(ReadHostFile(C + "/DOCS/SUB/C.TXT"), "charlie");
        EXPECT_EQ(ReadHostFile(C + "/DOCS/B.TXT"), replace ? "bravo" : "changed");
        EXPECT_EQ(dlg.LastResult()->Files, replace ? 3 : 2);
        EXPECT_EQ(dlg.LastResult()->Failures, replace ? 0 : 1);
        if (replace) {
            EXPECT_TRUE(NotRestoredLines().isEmpty());
        } else {
            const TRestoreFailure differs{"C:\\DOCS\\B.TXT", TRestoreFault::Differs, {}};
            EXPECT_EQ(NotRestoredLines(),
                      QStringList({"C:\\DOCS\\B.TXT: " + RestoreWindowFailText(differs)}));
            // The window names its own option, not the command line's.
            EXPECT_FALSE(NotRestoredLines().join("").contains("--replace"));
        }
    }
}

// An entry that cannot be restored (a folder stands where the file belongs) is listed with
// why, and the others are restored all the same.
TEST_F(RestoreWindowLang, AFailureIsListedWithItsReason) {
    QDir().mkpath(C + "/DOCS/A.TXT/HELD");
    RestoreAndWait();
    const TRestoreFailure failure{"C:\\DOCS\\A.TXT", TRestoreFault::Failed, {TFailCause::System, EISDIR}};
    EXPECT_EQ(NotRestoredLines(), QStringList({"C:\\DOCS\\A.TXT: " + RestoreWindowFailText(failure)}));
    EXPECT_FALSE(RestoreWindowFailText(failure).isEmpty());
    EXPECT_TRUE(QFileInfo(C + "/DOCS/A.TXT").isDir());
    EXPECT_EQ(ReadHostFile(C + "/DOCS/B.TXT"), "bravo");
    EXPECT_EQ(dlg.LastResult()->Failures, 1);
    EXPECT_TRUE(dlg.lblStatus->text().contains(LangText("non restaurés: 1", "not restored: 1")));
}

// Cancel stops a restore under way at its next step and keeps the window open with what
// it did; a second Cancel closes the window.
TEST_F(RestoreWindowLang, CancelStopsTheRestoreThenClosesTheWindow) {
    dlg.hide();
    const int result = ExecWith(dlg, [this] {
        HoldRunSteps(true); // the restore waits at its first step
        dlg.btnRestaurer->click();
        EXPECT_TRUE(dlg.IsRestoring());
        EXPECT_FALSE(dlg.tvCopies->isEnabled());
        EXPECT_FALSE(dlg.btnRestaurer->isEnabled());
        EXPECT_EQ(dlg.pbRestore->maximum(), 0); // busy
        dlg.btnAnnuler->click();
        EXPECT_TRUE(QTest::qWaitFor([this] { return dlg.LastResult() != nullptr; }, 20000));
        HoldRunSteps(false);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.lblStatus->text().startsWith(LangText("Restauration annulée.", "Restore cancelled.")))
            << dlg.lblStatus->text().toStdString();
        EXPECT_TRUE(dlg.tvCopies->isEnabled());
        dlg.btnAnnuler->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(QFileInfo::exists(C + "/DOCS/A.TXT"));
    EXPECT_FALSE(QFileInfo::exists(C + "/DOCS/B.TXT"));
}

// Closed while restoring (the close box), the window cancels and closes once it stopped.
TEST_F(RestoreWindowLang, ClosedWhileRestoringItStopsTheRestoreAndCloses) {
    dlg.hide();
    const int result = ExecWith(dlg, [this] {
        HoldRunSteps(true);
        dlg.btnRestaurer->click();
        dlg.close();
        EXPECT_TRUE(dlg.isVisible()); // until the restore has stopped
    });
    HoldRunSteps(false);
    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_NE(dlg.LastResult(), nullptr);
    EXPECT_FALSE(dlg.IsRestoring());
    EXPECT_FALSE(QFileInfo::exists(C + "/DOCS/A.TXT"));
}

TEST_F(RestoreWindowLang, EscapeClosesItAndHelpAndF1OpenItsTopic) {
    HelpStartRecording();
    const qsizetype before = HelpTopicsAsked().size();
    dlg.btnAide->click();
    QTest::keyClick(dlg.tvCopies, Qt::Key_F1);
    QTest::keyClick(dlg.chkReplace, Qt::Key_F1);
    EXPECT_EQ(HelpTopicsAsked().mid(before), QList<int>({345, 345, 345}));
    dlg.hide();
    const int result = ExecWith(dlg, [this] {
        EXPECT_EQ(dlg.focusWidget(), dlg.tvCopies);
        PressKey(dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
}

// The keyboard reaches every control down the window, and the mnemonics work them.
TEST_F(RestoreWindowLang, TabGoesDownTheWindowAndTheMnemonicsWorkTheOptions) {
    dlg.hide();
    QList<QWidget*> order;
    const int result = ExecWith(dlg, [&] {
        for (int i = 0; i < 10; ++i) {
            order << dlg.focusWidget();
            PressKey(dlg, Qt::Key_Tab);
        }
        PressAlt(dlg, LangText("m", "p") == "m" ? Qt::Key_M : Qt::Key_P,
                 [&] { return dlg.chkReplace->isChecked(); });
        dlg.reject();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(order, (QList<QWidget*>{dlg.tvCopies, dlg.rbPlaces, dlg.rbFolder, dlg.btnParcourir,
                                      dlg.chkReplace, dlg.lstNotRestored, dlg.btnRestaurer, dlg.btnAnnuler,
                                      dlg.btnAide, dlg.tvCopies}));
    EXPECT_TRUE(dlg.chkReplace->isChecked());
}

// The window as it looks after a restore that left an entry: every text fits, nothing
// leaves the window, and its size is fixed.
using RenderRestoreLang = RestoreWindowLang;

TEST_F(RenderRestoreLang, AfterARestoreWithAnEntryNotRestored) {
    WriteHostFile(C + "/DOCS/B.TXT", "changed");
    dlg.tvCopies->expandItem(Item("C:\\DOCS\\"));
    RestoreAndWait();
    ASSERT_EQ(dlg.lstNotRestored->count(), 1);
    QApplication::processEvents();
    // The French pictures carry "-fr"; the English one on a dark scheme is the all-windows
    // render's.
    const QString name = LanguageCode == 0 ? "restore-fr" : "restore";
    EXPECT_EQ(RenderWindow(&dlg, name), QSize(520, 540));
    if (LanguageCode == 0) {
        const ScopedAppPalette dark(DarkPalette());
        EXPECT_EQ(TextsThatDoNotFit(&dlg).join("; ").toStdString(), "");
        RenderWindow(&dlg, name + "-dark");
    }
    EXPECT_EQ(dlg.minimumSize(), QSize(520, 540));
    EXPECT_EQ(dlg.maximumSize(), QSize(520, 540));
    EXPECT_EQ(TextsThatDoNotFit(&dlg).join("; ").toStdString(), "");
    for (QWidget* child : dlg.findChildren<QWidget*>())
        if (child->isVisibleTo(&dlg) && child->parentWidget() == &dlg) {
            EXPECT_TRUE(dlg.rect().contains(child->geometry())) << child->objectName().toStdString();
        }
}

} // namespace
