// The string grid as assistive technologies read it: only its shown rows, under the
// header's titles, wherever its hidden rows lie.
#include "controls/StringGridAccessible.h"
#include "controls/StringGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A grid of five rows "r0" to "r4" in two columns, rows 0 and 2 hidden.
class StringGridAccessible : public ::testing::Test {
protected:
    void SetUp() override {
        Grid.setColumnCount(2);
        Grid.setRowCount(5);
        Grid.setHorizontalHeaderLabels({"Path", "Flag"});
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 2; ++column)
                Grid.setItem(row, column, new QTableWidgetItem(QString("r%1c%2").arg(row).arg(column)));
        Grid.setRowHidden(0, true);
        Grid.setRowHidden(2, true);
        Grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        Grid.setSelectionMode(QAbstractItemView::SingleSelection);
        Grid.resize(300, 200);
        Grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
        Iface = QAccessible::queryAccessibleInterface(&Grid);
        ASSERT_NE(Iface, nullptr);
        Table = Iface->tableInterface();
        ASSERT_NE(Table, nullptr);
    }

    QStringList Rows() const {
        QStringList rows;
        for (int row = 0; row < Table->rowCount(); ++row)
            rows << Table->cellAt(row, 0)->text(QAccessible::Name) + " " +
                        Table->cellAt(row, 1)->text(QAccessible::Name);
        return rows;
    }

    TStringGrid Grid;
    QAccessibleInterface* Iface = nullptr;
    QAccessibleTableInterface* Table = nullptr;
};

TEST_F(StringGridAccessible, HiddenRowsAreNotRowsOfTheTable) {
    EXPECT_EQ(Iface->role(), QAccessible::Table);
    EXPECT_EQ(Table->rowCount(), 3);
    EXPECT_EQ(Table->columnCount(), 2);
    EXPECT_EQ(Rows(), QStringList({"r1c0 r1c1", "r3c0 r3c1", "r4c0 r4c1"}));
    EXPECT_EQ(Table->cellAt(3, 0), nullptr);
    EXPECT_EQ(Table->cellAt(0, 2), nullptr);
    EXPECT_EQ(Table->columnDescription(1), "Flag");
    EXPECT_EQ(Table->rowDescription(0), QString()); // not the hidden row number "2"

    // The children: the two titles, then the cells row by row, each found again by its
    // index; none of them is a cell of a hidden row.
    ASSERT_EQ(Iface->childCount(), 2 + 3 * 2);
    QStringList names;
    for (int i = 0; i < Iface->childCount(); ++i) {
        QAccessibleInterface* child = Iface->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(Iface->indexOfChild(child), i);
        EXPECT_EQ(child, Iface->child(i)) << "the same interface each time";
        names << child->text(QAccessible::Name);
    }
    EXPECT_EQ(names, QStringList({"Path", "Flag", "r1c0", "r1c1", "r3c0", "r3c1", "r4c0", "r4c1"}));

    // Showing a row makes it a row of the table, in its place.
    Grid.setRowHidden(2, false);
    EXPECT_EQ(Rows(), QStringList({"r1c0 r1c1", "r2c0 r2c1", "r3c0 r3c1", "r4c0 r4c1"}));
}

TEST_F(StringGridAccessible, CurrentCellAndPointsAreFoundByTheSameNumbering) {
    Grid.setFocus();
    for (int row : {1, 3, 4}) {
        SCOPED_TRACE(row);
        Grid.setCurrentCell(row, 1);
        // The index the grid announces when its current cell moves is that cell's.
        const int announced = GridAccessibleChildIndex(&Grid, Grid.currentIndex());
        ASSERT_GE(announced, 0);
        EXPECT_EQ(Iface->child(announced), Iface->focusChild());
        EXPECT_EQ(Iface->focusChild()->text(QAccessible::Name), QString("r%1c1").arg(row));
        EXPECT_EQ(Iface->focusChild()->tableCellInterface()->rowIndex(), GridExposedRow(&Grid, row));

        // A point inside the cell on the screen finds it.
        const QRect cell = Grid.visualRect(Grid.currentIndex());
        const QPoint inside = Grid.viewport()->mapToGlobal(cell.center());
        EXPECT_EQ(Iface->childAt(inside.x(), inside.y()), Iface->focusChild());
        EXPECT_EQ(Iface->focusChild()->rect().center(), inside);
    }
    EXPECT_EQ(GridAccessibleChildIndex(&Grid, Grid.model()->index(2, 0)), -1);

    // A point on a title finds the title.
    const QHeaderView* header = Grid.horizontalHeader();
    const QPoint onTitle =
        header->mapToGlobal(QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QAccessibleInterface* title = Iface->childAt(onTitle.x(), onTitle.y());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(title->text(QAccessible::Name), "Flag");

    // Choosing a row through the table makes that grid row current and selected.
    EXPECT_TRUE(Table->selectRow(1));
    EXPECT_EQ(Grid.currentRow(), 3);
    EXPECT_EQ(Table->selectedRows(), QList<int>{1});
    EXPECT_EQ(Table->selectedCellCount(), 2);
}

TEST_F(StringGridAccessible, RowsThatGoAreNoLongerRead) {
    QAccessibleInterface* last = Table->cellAt(2, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isValid());
    Grid.removeRow(4);
    EXPECT_FALSE(last->isValid());
    EXPECT_TRUE(last->state().invalid);
    EXPECT_EQ(Rows(), QStringList({"r1c0 r1c1", "r3c0 r3c1"}));
}

} // namespace
