// The main window as the user sees it, in the build's language: both pages, every text
// within its control.
#include "MainFixture.h"

#include "TestSupport.h"
#include "base/Format.h"
#include "base/Texts.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTest>

using RenderMainLang = MainWindowTest;

namespace {

// The visible controls that reach past the window's edge, where their text is cut off
// although each one is wide enough for it.
QStringList ControlsOutsideWindow(QWidget* window) {
    QStringList outside;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        const QRect area(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!window->rect().contains(area))
            outside << w->objectName();
    }
    return outside;
}

} // namespace

TEST_F(RenderMainLang, BothPagesShowEveryText) {
    WriteParFile(TwoProcedures());
    TfrmMain* w = Create();
    ShowActive();

    EXPECT_EQ(RenderWindow(w, "main-procedures"), QSize(407, w->height()));
    EXPECT_EQ(TextsThatDoNotFit(w), QStringList());
    EXPECT_EQ(ControlsOutsideWindow(w), QStringList());

    // A run in progress, with the longest options text.
    w->lblProc->setText("Daily");
    w->lblDest->setText("F:\\BACKUP\\");
    w->lblOptions->setText(
        LangText("Ne pas tenir compte de l'attribut archive", "Save all files (even not modified)") + "\r\n" +
        LangText("Simuler la sauvegarde", "Copy simulation"));
    w->lblSourcePath->setText("C:\\DATA\\");
    w->lblIncludeSubDir->setText(YesNoText(true));
    w->lblArcFilesOnly->setText(YesNoText(false));
    EnterRunPage();
    w->ShowProgress(12345, 987654321);
    w->FlushProgress();
    // A large copy under way, a third of the command's work found so far done.
    w->ShowWork(1234567890, 3703703670LL);
    QTest::qWait(100); // the status line's next repaint

    EXPECT_EQ(w->lblStatus->text(), ProgressText(12345, 1234567890));
    EXPECT_EQ(w->pbProgress->value(), w->pbProgress->maximum() / 3);
    EXPECT_EQ(w->frameGeometry().height(), 355);
    EXPECT_EQ(RenderWindow(w, "main-run"), QSize(407, w->height()));
    EXPECT_EQ(TextsThatDoNotFit(w), QStringList());
    EXPECT_EQ(ControlsOutsideWindow(w), QStringList());
    // Both option lines have room.
    EXPECT_GE(w->lblOptions->height(), 2 * w->lblOptions->fontMetrics().lineSpacing());
}
