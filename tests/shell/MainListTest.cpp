// The procedure list of the main window: it keeps one selected entry while it has any,
// and shows a name too long for it whole as the entry's tool tip.
#include "MainFixture.h"

#include <QHelpEvent>
#include <QToolTip>

#include <functional>

namespace {

// One procedure with a single command for each name, in the order given, so the row in the list is
// the index in `names`: three names make six lines and rows 0 to 2.
QByteArray ProcedureLines(const QList<QByteArray>& names) {
    QList<QByteArray> lines;
    for (const QByteArray& name : names)
        lines << ProcLine(name, "F:\\BACKUP") << CmdLine("C:\\DATA", "11");
    return FileOf(lines);
}

// Each case selects row 1 of three, acts on the list and checks which row is selected afterwards.
// Start-up selects row 0, so a list that merely fell back to its first entry would not pass.
TEST_F(MainWindowTest, ListKeepsOneSelectedEntryWhileItHasAny) {
    struct Case {
        const char* Name;
        std::function<void(QListWidget*)> Act;
        // The row expected after the act: 1 where the selection must survive, 2 where it must
        // move.
        int Selected;
    } cases[] = {
        {"click on the blank area under the entries",
         [](QListWidget* list) {
             // Three pixels above the bottom edge of the viewport, where the three entries do not
             // reach.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                               QPoint(10, list->viewport()->height() - 3));
         },
         1},
        {"Ctrl+click on the selected entry",
         [](QListWidget* list) {
             // In Qt, Ctrl+click on a selected item normally deselects it, which would leave the
             // list without a selection.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                               list->visualItemRect(list->item(1)).center());
         },
         1},
        {"Ctrl+Space on the selected entry",
         [](QListWidget* list) { QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier); }, 1},
        {"selection cleared by the program", [](QListWidget* list) { list->clearSelection(); }, 1},
        {"Ctrl+click on another entry",
         [](QListWidget* list) {
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                               list->visualItemRect(list->item(2)).center());
         },
         2},
    };
    // Every case writes the file and creates the window again, so no selection is carried over
    // from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteParFile(ProcedureLines({"Daily", "Weekly", "Monthly"}));
        TfrmMain* w = Create();
        ShowActive();
        QListWidget* list = w->lstProcedure;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        ASSERT_EQ(w->SelectedIndex(), 1);

        c.Act(list);
        EXPECT_EQ(w->SelectedIndex(), c.Selected);
        // Qt keeps the current row apart from the selection: clearSelection() leaves the current
        // row alone. Index, current row and RunState.CurProcName are therefore checked one by one,
        // and all must name the same entry.
        EXPECT_EQ(list->currentRow(), c.Selected);
        EXPECT_EQ(RunState.CurProcName, list->item(c.Selected)->text());
        for (QWidget* button : std::initializer_list<QWidget*>{w->btnGO, w->btnMod, w->btnDel})
            EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, EntryToolTipIsTheWholeName) {
    const QByteArray longest(40, 'W');
    // The double space and the ampersand would be changed if the name were treated as HTML or as a
    // label with a shortcut letter.
    WriteParFile(ProcedureLines({"Daily", longest, "Name with spaces  & more"}));
    TfrmMain* w = Create();
    ShowActive();
    QListWidget* list = w->lstProcedure;
    // The longest name is wider than the list: its end cannot be read there.
    ASSERT_GT(list->fontMetrics().horizontalAdvance(QString(longest)), list->viewport()->width());
    for (int row = 0; row < list->count(); ++row) {
        SCOPED_TRACE(row);
        const QPoint at = list->visualItemRect(list->item(row)).center();
        // Sent straight to the viewport instead of waiting for the mouse to rest there. The event
        // carries the same point twice, in viewport and in screen coordinates.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), list->item(row)->text());
        QToolTip::hideText();
    }
    // The item itself holds all forty characters, so the comparison in the loop was not made
    // against a shortened name.
    EXPECT_EQ(list->item(1)->text(), QString(longest));
}

} // namespace
