#include "DarkPalette.h"
#include "ReviewSession.h"
#include "TestSupport.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/About.h"
#include "dialogs/Discard.h"
#include "dialogs/Oksave.h"
#include "dialogs/Strtsave.h"
#include "dialogs/Verifier.h"
#include "engine/VerifyText.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// Shows a window as the user sees it, saves its picture and checks that every text fits
// and that the window has its fixed client size. Runs on both language builds: the
// French texts are the longer ones.
void ExpectWindowReadable(QDialog& window, const QString& name, QSize clientSize,
                          const std::function<void()>& fill = {}) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (fill)
        fill(); // what the window shows once it works
    EXPECT_EQ(RenderWindow(&window, name), clientSize);
    EXPECT_EQ(window.minimumSize(), clientSize);
    EXPECT_EQ(window.maximumSize(), clientSize);
    EXPECT_EQ(TextsThatDoNotFit(&window).join("; ").toStdString(), "") << name.toStdString();
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->isVisibleTo(&window) && child->parentWidget() == &window) {
            EXPECT_TRUE(window.rect().contains(child->geometry()))
                << name.toStdString() << ": " << child->objectName().toStdString() << " leaves the window";
        }
    }
    window.hide();
}

TEST(RenderRunDialogsLang, RunOptions) {
    TfrmStartSave dlg;
    dlg.SetProcedure("DAILY", "F:\\BACKUP\\");
    ExpectWindowReadable(dlg, "run-options", QSize(381, 190));
    // The values at the design's column, or further right where a caption's text needs it.
    EXPECT_GE(dlg.lblProcedure->x(), 144);
    EXPECT_EQ(dlg.lblDestPath->x(), dlg.lblProcedure->x());
    for (QPushButton* button : {dlg.btnOK, dlg.btnAnnuler, dlg.btnAide})
        EXPECT_EQ(button->size(), QSize(80, 27));
}

TEST(RenderRunDialogsLang, ReviewWithThreeEntries) {
    TfrmDiscard dlg;
    TextList in, out;
    for (const char* name :
         {"C:\\DATA\\LETTERS\\CLIENTS.DOC", "C:\\DATA\\ACCOUNTS.XLS", "C:\\MAIL\\INBOX.MBX"}) {
        in.Add(name);
        out.Add(QString("F:\\BACKUP\\") + (name + 3));
    }
    // Each entry with its reason after its path.
    const auto session =
        ReviewSession(in, out, 1234, 15938355,
                      {{TFailCause::System, EBUSY}, {TFailCause::Changed}, {TFailCause::System, ENOSPC}});
    dlg.LoadSession(*session);
    ExpectWindowReadable(dlg, "review", QSize(482, 386));
    EXPECT_EQ(dlg.lstDiscardIn->size(), QSize(457, 153));
    EXPECT_EQ(dlg.Label5->size(), QSize(457, 33));
    // The wrapped explanation must be whole inside its box.
    EXPECT_LE(dlg.Label5->heightForWidth(dlg.Label5->width()), dlg.Label5->height());
    EXPECT_EQ(dlg.btnRetenter->size(), QSize(88, 27));
    EXPECT_EQ(dlg.btnAbandon->size(), QSize(88, 27));
    EXPECT_LT(dlg.btnRetenter->x(), dlg.btnAbandon->x());
}

TEST(RenderRunDialogsLang, Summary) {
    TfrmOkSave dlg;
    dlg.SetTotals(1234, 2147483647);
    ExpectWindowReadable(dlg, "summary", QSize(312, 145));
    EXPECT_EQ(dlg.lblNbFichiers->x(), 208);
    EXPECT_EQ(dlg.lblSizeFichiers->x(), 208);
    // The headline of a run that left files unsaved, with a long count, fits as well.
    dlg.SetNotSaved(1234567);
    ExpectWindowReadable(dlg, "summary-not-saved", QSize(312, 145));
}

TEST(RenderRunDialogsLang, VerifyWithItsDifferences) {
    TfrmVerifier dlg;
    TProcedure daily;
    daily.Name = "DAILY";
    daily.DestDir = "F:\\BACKUP";
    dlg.SetProcedure(daily);
    // The program's own window: looked at in French too, and on a dark scheme.
    const QString name = LanguageCode == 0 ? "verify-fr" : "verify";
    ExpectWindowReadable(dlg, name, QSize(482, 412), [&] {
        for (const TVerifyFinding& finding :
             {TVerifyFinding{TVerifyKind::Different, "C:\\DATA\\LETTERS\\CLIENTS.DOC", {}, {}},
              TVerifyFinding{TVerifyKind::Missing, "C:\\DATA\\ACCOUNTS.XLS", {}, {}},
              TVerifyFinding{
                  TVerifyKind::NotCompared, "C:\\MAIL\\INBOX.MBX", {}, {TFailCause::System, EBUSY}},
              TVerifyFinding{TVerifyKind::Extra, {}, "F:\\BACKUP\\DATA\\OLD.TXT", {}}})
            dlg.lstDifferences->addItem(VerifyFindingText(finding));
        TVerifyResult totals;
        totals.Files = 1234;
        totals.Bytes = 15938355;
        totals.Findings = 4;
        dlg.lblStatus->setText(VerifyTotalsText(totals));
        dlg.pbProgress->setValue(1);
        const ScopedAppPalette dark(DarkPalette());
        RenderWindow(&dlg, name + "-dark");
    });
    EXPECT_EQ(dlg.lstDifferences->width(), 466);
    for (QPushButton* button : {dlg.btnStart, dlg.btnAnnuler, dlg.btnAide})
        EXPECT_EQ(button->size(), QSize(88, 27));
    EXPECT_EQ(dlg.lblProcedure->text(), "DAILY");
    EXPECT_EQ(dlg.lblDestPath->text(), "F:\\BACKUP\\");
}

TEST(RenderRunDialogsLang, AboutBox) {
    TfrmAbout dlg;
    ExpectWindowReadable(dlg, "about", QSize(369, 205));
    EXPECT_EQ(dlg.Panel1->size(), QSize(353, 153));
    EXPECT_EQ(dlg.Image1->size(), QSize(146, 113));
    EXPECT_FALSE(dlg.Image1->pixmap().isNull());
    EXPECT_EQ(dlg.Label1->font().pixelSize(), 35);
    EXPECT_EQ(dlg.lblVersion->font().pixelSize(), 19);
    // The name and the version stay inside the panel, right of the picture.
    for (QLabel* label : {dlg.Label1, dlg.lblVersion}) {
        EXPECT_TRUE(dlg.Panel1->contentsRect().contains(label->geometry()))
            << label->objectName().toStdString();
        EXPECT_GE(label->x(), dlg.Image1->geometry().right());
    }
}

} // namespace
