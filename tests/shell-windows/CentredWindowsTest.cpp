// Every window that opens centred stands with its client area in the middle of the screen,
// at each showing, also after the user moved it.
#include "FakeUserSession.h"
#include "TestSupport.h"

#include "base/RunState.h"
#include "dialogs/About.h"
#include "dialogs/Discard.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"
#include "dialogs/Oksave.h"
#include "dialogs/RestoreWin.h"
#include "dialogs/Schedule.h"
#include "dialogs/Strtsave.h"
#include "dialogs/Verifier.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Halves the space left over on each axis and adds the area's own origin, which need not be 0,0
// when a panel takes up an edge. The division drops a half pixel: an area 800 wide from x = 0 and
// a window 301 wide give 499 / 2 = 249. Width and height leave out the window frame, so the result
// is comparable with geometry(), not with pos().
QPoint CentredTopLeft(const QWidget& window) {
    const QRect area = window.screen()->availableGeometry();
    return {area.x() + (area.width() - window.width()) / 2, area.y() + (area.height() - window.height()) / 2};
}

TEST(CentredWindows, ClientAreaIsCentredOnTheScreenAtEachShowing) {
    TempDrives drives;
    drives.Map('C');
    const FakeUserSession session;
    // RunState is global: reset here, it carries nothing over from a test run earlier in the same
    // process.
    RunState = TRunState();
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<QDialog>()> Make;
    } cases[] = {
        {"procedure editor", [] { return std::make_unique<TfrmGestionProcedure>(); }},
        {"command editor", [] { return std::make_unique<TfrmGestionCommande>(); }},
        {"directory picker", [] { return std::make_unique<TfrmGetPath>(); }},
        {"run options",
         [] {
             auto w = std::make_unique<TfrmStartSave>();
             w->SetProcedure("DAILY", "F:\\BACKUP\\");
             return w;
         }},
        {"discard review", [] { return std::make_unique<TfrmDiscard>(); }},
        {"summary", [] { return std::make_unique<TfrmOkSave>(); }},
        {"about box", [] { return std::make_unique<TfrmAbout>(); }},
        {"schedule", [] { return std::make_unique<TfrmSchedule>(); }},
        {"restore window", [] { return std::make_unique<TfrmRestore>(); }},
        {"verify", [] { return std::make_unique<TfrmVerifier>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<QDialog> window = c.Make();
        window->show();
        // A window that never appears ends the whole test here, the later cases included; a wrong
        // position below is only recorded and the loop goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->geometry().topLeft(), CentredTopLeft(*window));

        // Moved by the user, then shown again: centred again.
        window->hide();
        // pos() and move() both count from the frame's corner, so the shift is exactly this
        // offset: 100,100 becomes 137,77. Both parts are non-zero, so an axis left uncentred shows
        // up.
        window->move(window->pos() + QPoint(37, -23));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->geometry().topLeft(), CentredTopLeft(*window));
        window->hide();
    }
}

} // namespace
