/*
 * Checks the two information dialogs by running each through ExecWith, which shows it, calls a
 * lambda inside its event loop and returns the dialog's result. The summary takes its figures from
 * the shared RunState, so the test fills that before each showing and reads the labels afterwards.
 * The parameterised tests at the end put both dialogs through the same key and close checks.
 */
#include "ModalRun.h"
#include "dialogs/About.h"
#include "dialogs/Oksave.h"
#include "shell/RunState.h"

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
    // One dialog serves all the cases, so text left from the showing before would fail. Units step
    // by 1024: 1572864 / 1048576 = 1.5 Mb, and 3000000000 / 1073741824 = 2.79 Gb.
    for (const CounterCase& c : cases) {
        RunState.FileCount = c.Count;
        RunState.TotalBytes = c.Bytes;
        QWidget* focus = nullptr;
        int result = ExecWith(dlg, [&] {
            // Read while the dialog is open, ahead of the click that ends it.
            focus = dlg.focusWidget();
            dlg.BitBtn1->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(focus, dlg.BitBtn1);
        EXPECT_EQ(dlg.lblNbFichiers->text(), c.CountText) << c.Count;
        EXPECT_EQ(dlg.lblSizeFichiers->text(), c.SizeText) << c.Bytes;
    }
}

TEST(About, WritesTheVersionAtEachShowingAndShowsThePicture) {
    TfrmAbout dlg;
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

// Both information windows: Escape does nothing, Enter presses OK, closing closes.
class InfoWindow : public ::testing::TestWithParam<const char*> {
protected:
    std::unique_ptr<QDialog> Make() {
        // Compared as a QString, since == between two char pointers would compare addresses.
        if (QString(GetParam()) == "summary")
            return std::make_unique<TfrmOkSave>();
        return std::make_unique<TfrmAbout>();
    }
};

TEST_P(InfoWindow, EscapeDoesNothingEnterCloses) {
    auto dlg = Make();
    bool openAfterEscape = false;
    int result = ExecWith(*dlg, [&] {
        PressKey(*dlg, Qt::Key_Escape);
        // Lets anything the Escape press queued take effect before visibility is read.
        QApplication::processEvents();
        openAfterEscape = dlg->isVisible();
        PressKey(*dlg, Qt::Key_Return);
    });
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST_P(InfoWindow, WindowCloseCommandCloses) {
    auto dlg = Make();
    int result = ExecWith(*dlg, [&] { dlg->close(); });
    EXPECT_EQ(result, QDialog::Rejected);
}

INSTANTIATE_TEST_SUITE_P(RunDialogs, InfoWindow, ::testing::Values("summary", "about"));

} // namespace
