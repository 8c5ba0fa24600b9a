#include "ModalDriver.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/About.h"
#include "dialogs/Discard.h"
#include "dialogs/Oksave.h"
#include "platform/Help.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

namespace {

struct CounterCase {
    qint64 Count;
    qint64 Bytes;
    const char* CountText;
    const char* SizeText;
};

TEST(Summary, ShowsTheCountersAsTheyStandAtEachShowing) {
    const CounterCase cases[] = {
        {0, 0, "0", "0 byte"},
        {1234, 1572864, "1 234", "1.5 Mb"},
        {70000, 3000000000LL, "70 000", "2.79 Gb"},
        {7, 1, "7", "1 byte"},
    };
    TfrmOkSave dlg;
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.CountText);
        // The summary shows the totals it is given; the current command's counters differ on
        // purpose.
        dlg.SetTotals(c.Count, c.Bytes);
        RunState.FileCount = 99;
        RunState.TotalBytes = 99;
        QWidget* focus = nullptr;
        int result = ExecWith(dlg, [&] {
            focus = dlg.focusWidget();
            dlg.BitBtn1->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(focus, dlg.BitBtn1);
        EXPECT_EQ(dlg.lblNbFichiers->text(), c.CountText) << c.Count;
        EXPECT_EQ(dlg.lblSizeFichiers->text(), c.SizeText) << c.Bytes;
    }
}

// The headline tells a normal end only when the review left nothing unsaved; otherwise it
// gives the count of the files not saved, at each showing.
TEST(SummaryLang, HeadlineGivesTheFilesLeftUnsaved) {
    const bool fr = LanguageCode == 0;
    const struct {
        qint64 NotSaved;
        QString Headline;
    } cases[] = {
        {0, fr ? "La sauvegarde s'est terminée normalement." : "Save: Normal termination."},
        {1, fr ? "1 fichier(s) non sauvegardé(s)." : "Save: 1 file(s) not saved."},
        {12345, fr ? "12 345 fichier(s) non sauvegardé(s)." : "Save: 12 345 file(s) not saved."},
        {0, fr ? "La sauvegarde s'est terminée normalement." : "Save: Normal termination."},
    };
    TfrmOkSave dlg;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.NotSaved);
        dlg.SetNotSaved(c.NotSaved);
        QString shown;
        ExecWith(dlg, [&] {
            shown = dlg.Label1->text();
            dlg.BitBtn1->click();
        });
        EXPECT_EQ(shown, c.Headline);
    }
}

TEST(About, WritesTheVersionAtEachShowingAndShowsThePicture) {
    TfrmAbout dlg;
    // If the showing did not rewrite the label, this text would still be there.
    dlg.lblVersion->setText("stale");
    ExecWith(dlg, [&] { dlg.OKButton->click(); });
    EXPECT_EQ(dlg.lblVersion->text(), "1.0a");
    EXPECT_EQ(dlg.Label1->text(), "Pelkano");

    const QImage picture = dlg.Image1->pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(146, 113));
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    EXPECT_LE(colours.size(), 16);
    EXPECT_GE(colours.size(), 8); // a drawing, not a blank square
}

// The windows without a cancel button or a help topic: Escape and F1 do nothing, Enter
// presses the focused button (OK; Retry in the review, whose pass over an empty list
// closes it with OK), the window's close command closes.
class WindowWithoutCancel : public ::testing::TestWithParam<const char*> {
protected:
    std::unique_ptr<QDialog> Make() {
        // As a QString, the parameter is compared by its characters; comparing the const char*
        // values would compare addresses.
        const QString kind = GetParam();
        if (kind == "summary")
            return std::make_unique<TfrmOkSave>();
        if (kind == "review")
            return std::make_unique<TfrmDiscard>();
        return std::make_unique<TfrmAbout>();
    }
};

TEST_P(WindowWithoutCancel, EscapeAndF1DoNothingEnterCloses) {
    auto dlg = Make();
    HelpStartRecording();
    const qsizetype topicsBefore = HelpTopicsAsked().size();
    bool openAfterKeys = false;
    int result = ExecWith(*dlg, [&] {
        PressKey(*dlg, Qt::Key_Escape);
        PressKey(*dlg, Qt::Key_F1);
        QApplication::processEvents();
        // Read before Enter is pressed, since the dialog is closed by the time ExecWith returns.
        openAfterKeys = dlg->isVisible();
        PressKey(*dlg, Qt::Key_Return);
    });
    EXPECT_TRUE(openAfterKeys);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(HelpTopicsAsked().size(), topicsBefore);
}

TEST_P(WindowWithoutCancel, WindowCloseCommandCloses) {
    auto dlg = Make();
    int result = ExecWith(*dlg, [&] { dlg->close(); });
    EXPECT_EQ(result, QDialog::Rejected);
}

INSTANTIATE_TEST_SUITE_P(RunDialogs, WindowWithoutCancel, ::testing::Values("summary", "about", "review"));

} // namespace
