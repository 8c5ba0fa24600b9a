// The procedure editor's command grid as its list of commands grows past what it shows.
#include "EditingFixture.h"

#include <QScrollBar>

namespace {

class CommandGridTest : public EditingTest {};

TEST_F(CommandGridTest, ColumnZeroGivesWayToTheVerticalScrollBar) {
    for (int commands : {1, 3, 4, 5, 8, 30}) {
        SCOPED_TRACE(commands);
        QList<QByteArray> lines = {ProcLine("Many", "F:\\BACKUP")};
        for (int i = 1; i <= commands; ++i)
            lines << CmdLine("C:\\DIR" + QByteArray::number(i), "11");
        WriteParFile(FileOf(lines));
        frmMain = nullptr;
        Main.reset();
        CreateMain();
        Main->PrepareProcEditor(*Editor, 2);
        Editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
        QApplication::processEvents();

        QTableWidget* grid = Editor->GridCommande;
        const QScrollBar* vertical = grid->verticalScrollBar();
        ASSERT_EQ(grid->rowCount(), commands + 1);
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        EXPECT_EQ(grid->columnWidth(1), 64);
        EXPECT_EQ(grid->columnWidth(2), 64);
        EXPECT_EQ(grid->columnWidth(0), vertical->isVisible() ? 325 - vertical->width() : 325);
        EXPECT_LE(grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2),
                  grid->viewport()->width());
        if (commands >= 5) {
            EXPECT_TRUE(vertical->isVisible());
            // The rows keep the whole height of the grid below its titles.
            EXPECT_GE(grid->viewport()->height(), 3 * grid->rowHeight(1));
        }
        if (commands == 8)
            RenderWindow(Editor.get(), "proc-editor-eight-commands");
        // Scrolled to the last command, the grid still shows no horizontal bar.
        grid->setCurrentCell(commands, 0);
        grid->scrollToBottom();
        QApplication::processEvents();
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
        Editor->hide();
    }
}

} // namespace
