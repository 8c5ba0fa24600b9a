// The directory picker's result and keyboard on host folders whose names differ only in
// letter case, and its directory list on deep trees.
#include "PickerFixture.h"

#include "dialogs/GetPath.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>
#include <sys/stat.h>

namespace {

class GetPathPickTest : public PickerDrives {
protected:
    void SetUp() override {
        PickerDrives::SetUp();
        Picker = std::make_unique<TfrmGetPath>();
    }

    QTreeWidgetItem* DirItem(const QString& text) const {
        const auto found = Picker->DirList->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // The host folder (device, inode) under drive C:.
    static DosFileId HostId(const QString& hostPath) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(hostPath).constData(), &st), 0) << hostPath.toStdString();
        return {quint64(st.st_dev), quint64(st.st_ino)};
    }

    std::unique_ptr<TfrmGetPath> Picker;
};

TEST_F(GetPathPickTest, PickedPathIsUpperCaseUnlessThatReachesAnotherFolder) {
    // Beside the fixture's C:\DATA (with SUB1, SUB2): a "data" of its own, a folder known
    // only in mixed case, and clashes one level down.
    for (const char* folder : {"data/sub1", "data/SUB1", "Mixed/Deep", "DATA/Low", "DATA/LOW"})
        QDir().mkpath(Drives.Host('C', folder));
    struct Case {
        QString Opened; // the host names as the picker lists them
        QString Picked;
    } cases[] = {
        {"C:\\data", "C:\\data"},
        {"C:\\DATA", "C:\\DATA"},
        {"C:\\data\\sub1", "C:\\data\\sub1"},
        {"C:\\data\\SUB1", "C:\\data\\SUB1"},
        {"C:\\DATA\\SUB2", "C:\\DATA\\SUB2"},
        {"C:\\Mixed\\Deep", "C:\\MIXED\\DEEP"},
        {"C:\\DATA\\Low", "C:\\DATA\\Low"},
        {"C:\\DATA\\LOW", "C:\\DATA\\LOW"},
        {"C:\\", "C:\\"},
    };
    Picker->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Opened.toStdString());
        Picker->OpenDirectory(c.Opened);
        const QString picked = Picker->PickedDirectory();
        EXPECT_EQ(picked, c.Picked);
        // What the run will resolve is the folder that was open.
        QString relative = c.Opened.mid(3);
        DosFileId reached;
        ASSERT_TRUE(DosGetFileId(picked, reached));
        EXPECT_EQ(reached, HostId(Drives.Host('C', relative.replace('\\', '/'))));
    }
}

TEST_F(GetPathPickTest, EnterTakesTheOpenDirectoryAndOpensAnyOtherEntry) {
    struct Case {
        const char* Name;
        const char* Highlight; // nullptr: nothing highlighted
        bool Closes;
        QString Directory;
    } cases[] = {
        {"the open directory", "DATA", true, "C:\\DATA"},
        {"nothing highlighted", nullptr, true, "C:\\DATA"},
        {"a sub-directory", "SUB2", false, "C:\\DATA\\SUB2"},
        {"the drive root above", "C:\\", false, "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Picker->OpenDirectory("C:\\DATA");
        bool open = true;
        QString after;
        const int result = ExecWith(*Picker, [&] {
            Picker->DirList->setFocus();
            Picker->DirList->setCurrentItem(c.Highlight ? DirItem(c.Highlight) : nullptr);
            QTest::keyClick(Picker->DirList, Qt::Key_Return);
            open = Picker->isVisible();
            after = Picker->Directory();
            if (open) {
                // Browsing went on: the entry opened is now the one highlighted, and a
                // second Enter takes it.
                const QString last = after.endsWith('\\') ? after : after.section('\\', -1);
                EXPECT_EQ(Picker->DirList->currentItem(), DirItem(last));
                QTest::keyClick(Picker->DirList, Qt::Key_Return);
            }
            // Enter that never takes the directory must not leave the dialog open.
            if (Picker->isVisible())
                Picker->reject();
        });
        EXPECT_EQ(!open, c.Closes);
        EXPECT_EQ(after, c.Directory);
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(Picker->Directory(), c.Directory);
    }
}

TEST_F(GetPathPickTest, EveryNameOfADeepPathStaysReadable) {
    struct Case {
        int Depth;
        QString LastName;
    } cases[] = {
        {1, "FOLDER01"},
        {7, "FOLDER07"},
        {16, "FOLDER16"},
        {40, "FOLDER40"},
        // A name wider than the list on its own is reached by scrolling sideways.
        {9, QString("LONGNAME").repeated(6)},
    };
    Picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Picker.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Depth);
        QString relative;
        for (int level = 1; level < c.Depth; ++level)
            relative += QString("FOLDER%1/").arg(level, 2, 10, QChar('0'));
        relative += c.LastName;
        QDir().mkpath(Drives.Host('C', relative + "/CHILD"));
        Picker->OpenDirectory("C:\\" + QString(relative).replace('/', '\\'));
        QApplication::processEvents();

        QTreeWidget* list = Picker->DirList;
        const QFontMetrics metrics(list->font());
        const int viewWidth = list->viewport()->width();
        const int scroll = list->horizontalScrollBar()->maximum();
        int rows = 0;
        for (QTreeWidgetItemIterator it(list); *it; ++it, ++rows) {
            const QRect rect = list->visualItemRect(*it);
            // The name itself, right of its picture.
            const int needed = list->iconSize().width() + metrics.horizontalAdvance((*it)->text(0));
            EXPECT_GE(rect.width(), needed) << (*it)->text(0).toStdString();
            EXPECT_LE(rect.left() + needed, viewWidth + scroll) << (*it)->text(0).toStdString();
            // A name of DOS length is read without scrolling.
            if ((*it)->text(0).size() <= 12) {
                EXPECT_LE(rect.left() + needed, viewWidth) << (*it)->text(0).toStdString();
            }
        }
        RenderWindow(Picker.get(), QString("picker-depth-%1").arg(c.Depth));
        EXPECT_EQ(rows, c.Depth + 2); // the root, each level, the open one's sub-directory
        EXPECT_EQ(list->currentItem()->text(0), c.LastName);
    }
}

} // namespace
