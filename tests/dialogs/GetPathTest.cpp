// The directory picker on a drive table of temporary folders.
#include "PickerFixture.h"

#include "dialogs/GetPath.h"
#include "platform/Help.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

namespace {

// Works the directory picker with mouse, keys and direct calls on temporary drives, then reads
// back the open directory, the directory and file lists, the path label and the drive list. The
// tests keep apart the highlighted entry, which a click or an arrow key moves, and the open
// directory, which Directory() reports and OK returns. Opening a directory changes the lines
// listed, so items are looked up by their text again before each use. Tests that need a modal
// result run their steps through ExecWith, while the others call show() and act on the visible
// window.
class GetPathTest : public PickerDrives {
protected:
    // The picker is built but not shown, so a test can still change drives or folders before the
    // first showing reads them.
    void SetUp() override {
        PickerDrives::SetUp();
        Picker = std::make_unique<TfrmGetPath>();
    }

    QStringList FileNames() const {
        QStringList names;
        for (int i = 0; i < Picker->FileListBox1->count(); ++i)
            names << Picker->FileListBox1->item(i)->text();
        return names;
    }
    // Every line of the directory list from the top, indented by its depth.
    QStringList DirLines() const {
        QStringList lines;
        for (QTreeWidgetItemIterator it(Picker->DirList); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            lines << QString(depth, ' ') + (*it)->text(0);
        }
        return lines;
    }
    // The search has to be recursive, because below the drive root the entries are child items. If
    // a name occurs at several depths the first match is taken; a missing one gives nullptr.
    QTreeWidgetItem* DirItem(const QString& text) const {
        const auto found = Picker->DirList->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list widget around it.
    void Click(QTreeWidgetItem* item) {
        QTest::mouseClick(Picker->DirList->viewport(), Qt::LeftButton, {},
                          Picker->DirList->visualItemRect(item).center());
    }
    // Press, release, double click, release: what the window system sends for a double click.
    void DoubleClick(QTreeWidgetItem* item) {
        // The point is taken once at the start, so the last release does not need the item after
        // the double click may have changed the list.
        const QPoint at = Picker->DirList->visualItemRect(item).center();
        QWidget* viewport = Picker->DirList->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }

    std::unique_ptr<TfrmGetPath> Picker;
};

TEST_F(GetPathTest, FirstShowingOpensTheProgramsCurrentDirectory) {
    Picker->show();
    EXPECT_EQ(Picker->Directory(), "C:\\DATA");
    // The list holds the path from the drive root down to the open directory, then that
    // directory's own sub-directories.
    EXPECT_EQ(DirLines(), QStringList({"C:\\", " DATA", "  SUB1", "  SUB2"}));
    EXPECT_EQ(Picker->DirList->currentItem(), DirItem("DATA"));
    EXPECT_EQ(FileNames(), QStringList({"a.txt", "b.doc"}));
    EXPECT_EQ(Picker->lblRepertoire->text(), "C:\\DATA");
    EXPECT_EQ(Picker->DriveComboBox1->currentText(), "C:");
}

TEST_F(GetPathTest, DrivesListedAreTheMappedOnes) {
    Picker->show();
    QStringList drives;
    for (int i = 0; i < Picker->DriveComboBox1->count(); ++i)
        drives << Picker->DriveComboBox1->itemText(i);
    // Z: is listed although the fixture maps only C: and D:; the tool tip test shows that it
    // stands for the host's root folder.
    EXPECT_EQ(drives, QStringList({"C:", "D:", "Z:"}));
}

// A drive mapped while the program runs (a link made in dosdevices/ after the table was
// read) is listed, and can be opened, at the picker's next showing; one removed is gone.
TEST_F(GetPathTest, EachShowingListsTheDrivesMappedSinceTheLast) {
    const auto listed = [this] {
        QStringList drives;
        for (int i = 0; i < Picker->DriveComboBox1->count(); ++i)
            drives << Picker->DriveComboBox1->itemText(i);
        return drives;
    };
    QStringList first, second;
    // This showing lists the drives before the change and is cancelled, so that the next one has
    // something to differ from.
    ExecWith(*Picker, [&] {
        first = listed();
        Picker->btnAnnuler->click();
    });
    const QString disk = Drives.Host('C') + "-disk";
    QDir().mkpath(disk + "/BACKUP");
    // The link is named in lower case, "f:", and is listed as "F:".
    ASSERT_TRUE(QFile::link(disk, Drives.ExeDir() + "dosdevices/f:"));
    ASSERT_TRUE(QFile::remove(Drives.ExeDir() + "dosdevices/d:"));
    ExecWith(*Picker, [&] {
        second = listed();
        Picker->DriveComboBox1->setFocus();
        // With D: gone the list reads C:, F:, Z:, so a single Down from C: lands on F:.
        QTest::keyClick(Picker->DriveComboBox1, Qt::Key_Down); // from C: to the next drive
        Picker->btnOK->click();
    });
    EXPECT_EQ(first, QStringList({"C:", "D:", "Z:"}));
    EXPECT_EQ(second, QStringList({"C:", "F:", "Z:"}));
    EXPECT_EQ(Picker->Directory(), "F:\\");
    EXPECT_EQ(DirLines(), QStringList({"F:\\", " BACKUP"}));
}

TEST_F(GetPathTest, EachDriveShowsItsHostFolderAsItsToolTip) {
    // E: names a folder that is not there (a disk not mounted): a drive not ready.
    const QString missing = Drives.Host('C') + "-unmounted";
    Drives.MapTo('E', missing);
    Picker->show();
    // Existing folders are compared by canonical path, with links resolved. The missing folder has
    // none, as Qt returns an empty string for it, so its path is expected as it was mapped.
    const struct {
        QString Drive, Tip;
    } rows[] = {
        {"C:", QDir(Drives.Host('C')).canonicalPath()},
        {"D:", QDir(Drives.Host('D')).canonicalPath()},
        {"E:", missing + " (drive not ready)"},
        {"Z:", "/"},
    };
    // An ASSERT, because the loop below indexes rows by the combo box's count and would run past
    // the table if more drives were listed.
    ASSERT_EQ(Picker->DriveComboBox1->count(), int(std::size(rows)));
    for (int i = 0; i < Picker->DriveComboBox1->count(); ++i) {
        SCOPED_TRACE(rows[i].Drive.toStdString());
        EXPECT_EQ(Picker->DriveComboBox1->itemText(i), rows[i].Drive);
        EXPECT_EQ(Picker->DriveComboBox1->itemData(i, Qt::ToolTipRole).toString(), rows[i].Tip);
    }
    // The closed list shows the folder of the drive it stands on.
    EXPECT_EQ(Picker->DriveComboBox1->toolTip(), rows[0].Tip);
    Picker->DriveComboBox1->setFocus();
    QTest::keyClick(Picker->DriveComboBox1, Qt::Key_Down);
    EXPECT_EQ(Picker->DriveComboBox1->currentText(), "D:");
    EXPECT_EQ(Picker->DriveComboBox1->toolTip(), rows[1].Tip);
}

TEST_F(GetPathTest, SingleClickHighlightsDoubleClickOpens) {
    Picker->show();
    Click(DirItem("SUB1"));
    EXPECT_EQ(Picker->DirList->currentItem()->text(0), "SUB1");
    EXPECT_EQ(Picker->Directory(), "C:\\DATA");
    EXPECT_EQ(FileNames(), QStringList({"a.txt", "b.doc"}));

    DoubleClick(DirItem("SUB1"));
    EXPECT_EQ(Picker->Directory(), "C:\\DATA\\SUB1");
    // SUB2 is gone from the list: it is neither on the path to SUB1 nor inside it.
    EXPECT_EQ(DirLines(), QStringList({"C:\\", " DATA", "  SUB1"}));
    EXPECT_TRUE(FileNames().isEmpty());
    EXPECT_EQ(Picker->lblRepertoire->text(), "C:\\DATA\\SUB1");

    // Up the path: the drive root opens with its directories and files.
    DoubleClick(DirItem("C:\\"));
    EXPECT_EQ(Picker->Directory(), "C:\\");
    EXPECT_EQ(DirLines(), QStringList({"C:\\", " DATA"}));
    EXPECT_EQ(FileNames(), QStringList({"ROOT.TXT"}));
}

TEST_F(GetPathTest, ArrowsHighlightEnterOpensWithoutClosing) {
    Picker->show();
    Picker->DirList->setFocus();
    // The highlight starts on the open directory, DATA, so the first Down reaches SUB1 and the
    // second SUB2.
    QTest::keyClick(Picker->DirList, Qt::Key_Down);
    EXPECT_EQ(Picker->DirList->currentItem()->text(0), "SUB1");
    EXPECT_EQ(Picker->Directory(), "C:\\DATA");
    QTest::keyClick(Picker->DirList, Qt::Key_Down);
    QTest::keyClick(Picker->DirList, Qt::Key_Return);
    EXPECT_EQ(Picker->Directory(), "C:\\DATA\\SUB2");
    EXPECT_TRUE(Picker->isVisible());
    // Rejected is also a dialog's result before anything has accepted it, so together with the
    // visible window this shows that Enter did not take the directory.
    EXPECT_EQ(Picker->result(), QDialog::Rejected);
}

TEST_F(GetPathTest, ChoosingADriveGoesToItsRootThenToItsLastDirectory) {
    Picker->show();
    // Leaves C: in a directory other than the one it started in, so the return from D: shows
    // whether the drive's last directory was kept.
    DoubleClick(DirItem("SUB2"));
    Picker->DriveComboBox1->setFocus();
    QTest::keyClick(Picker->DriveComboBox1, Qt::Key_Down);
    EXPECT_EQ(Picker->Directory(), "D:\\");
    EXPECT_EQ(DirLines(), QStringList({"D:\\", " OTHER"}));
    EXPECT_TRUE(FileNames().isEmpty());

    // D: had not been visited and opened at its root; C: comes back at SUB2, not at its root or at
    // DATA.
    QTest::keyClick(Picker->DriveComboBox1, Qt::Key_Up);
    EXPECT_EQ(Picker->Directory(), "C:\\DATA\\SUB2");
    EXPECT_EQ(Picker->DriveComboBox1->currentText(), "C:");
}

TEST_F(GetPathTest, OkReturnsTheOpenDirectoryNotTheHighlightedOne) {
    Picker->show();
    const int result = ExecWith(*Picker, [this] {
        // Only moves the highlight to SUB1; DATA stays open and is what OK returns.
        Click(DirItem("SUB1"));
        Picker->btnOK->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Picker->Directory(), "C:\\DATA");
}

TEST_F(GetPathTest, CancelEscapeAndCloseBoxGiveCancel) {
    const std::function<void()> ways[] = {
        [this] { Picker->btnAnnuler->click(); },
        [this] { QTest::keyClick(Picker->DirList, Qt::Key_Escape); },
        [this] { Picker->close(); },
    };
    for (const auto& way : ways) {
        // The loop variable is a reference into the array, so the pointer difference is the index,
        // 0 to 2, of the way that failed.
        SCOPED_TRACE("way " + std::to_string(&way - ways));
        EXPECT_EQ(ExecWith(*Picker, way), QDialog::Rejected);
        EXPECT_FALSE(Picker->isVisible());
    }
}

TEST_F(GetPathTest, EachShowingStartsWhereThePreviousEnded) {
    // The first showing ends with Cancel on purpose: the place reached, SUB1, is kept even when
    // the dialog is not accepted.
    ExecWith(*Picker, [this] {
        DoubleClick(DirItem("SUB1"));
        Picker->btnAnnuler->click();
    });
    // The program's current folder moving elsewhere does not move the picker; what changed
    // on disk meanwhile shows.
    QDir::setCurrent(Drives.Host('D', "OTHER"));
    QDir().mkpath(Drives.Host('C', "DATA/SUB1/NEW"));
    WriteHostFile(Drives.Host('C', "DATA/SUB1/new.txt"), "n");
    QString seen;
    QStringList dirs, files;
    ExecWith(*Picker, [&] {
        // Collected before OK is clicked, so the values are what the second showing opened with
        // and not something left by closing it.
        seen = Picker->Directory();
        dirs = DirLines();
        files = FileNames();
        Picker->btnOK->click();
    });
    EXPECT_EQ(seen, "C:\\DATA\\SUB1");
    EXPECT_EQ(dirs, QStringList({"C:\\", " DATA", "  SUB1", "   NEW"}));
    EXPECT_EQ(files, QStringList({"new.txt"}));
    EXPECT_EQ(Picker->Directory(), "C:\\DATA\\SUB1");
}

TEST_F(GetPathTest, FileListIsDisabledAndTakesNoFocus) {
    Picker->show();
    EXPECT_FALSE(Picker->FileListBox1->isEnabled());
    EXPECT_EQ(Picker->FileListBox1->focusPolicy(), Qt::NoFocus);
    // Tab order: the directory list, then the drive list.
    EXPECT_EQ(NextTabStop(Picker->DirList), Picker->DriveComboBox1);
    // Row heights are fixed in pixels, 13 for files and 16 for directories. The fixture's DATA
    // folder has two files, so the loop does check rows.
    for (int i = 0; i < Picker->FileListBox1->count(); ++i)
        EXPECT_EQ(Picker->FileListBox1->visualItemRect(Picker->FileListBox1->item(i)).height(), 13);
    EXPECT_EQ(Picker->DirList->visualItemRect(DirItem("DATA")).height(), 16);
}

TEST_F(GetPathTest, AcceleratorsMoveTheFocus) {
    Picker->show();
    Picker->activateWindow();
    // Qt reports a focus widget only for an active window, so without this wait the checks below
    // could see null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Picker.get()));
    EXPECT_EQ(QApplication::focusWidget(), Picker->DirList);
    QTest::keyClick(Picker.get(), Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Picker->DriveComboBox1);
    QTest::keyClick(Picker.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Picker->DirList);
}

TEST_F(GetPathTest, DirectoryThatCannotBeListedShowsEmpty) {
    Picker->show();
    // A directory that does not exist still becomes the open one: its name is listed under the
    // root, with no sub-directories and no files.
    Picker->OpenDirectory("C:\\NOPE");
    EXPECT_EQ(Picker->Directory(), "C:\\NOPE");
    EXPECT_EQ(DirLines(), QStringList({"C:\\", " NOPE"}));
    EXPECT_TRUE(FileNames().isEmpty());

    // A drive whose folder has gone away.
    QDir(Drives.Host('D')).removeRecursively();
    // The fixture's folder for D: was deleted just before, yet the root line stays, now without
    // OTHER.
    Picker->OpenDirectory("D:\\");
    EXPECT_EQ(DirLines(), QStringList({"D:\\"}));
    EXPECT_TRUE(FileNames().isEmpty());
}

TEST_F(GetPathTest, OddHostNamesAreShownAsTheyAre) {
    // Markup and "&" stay text; a colon reads as one and is picked as typed; a backslash
    // inside a name reads as %5C, never as a folder separator.
    QDir().mkpath(Drives.Host('C', "DATA/SUB1/A\\B"));
    QDir().mkpath(Drives.Host('C', "DATA/SUB1/<i>R&D"));
    QDir().mkpath(Drives.Host('C', "DATA/SUB1/10:30"));
    WriteHostFile(Drives.Host('C', "DATA/SUB1/10:30/XML::Simple.3pm"), "m");
    Picker->show();
    DoubleClick(DirItem("SUB1"));
    QStringList lines = DirLines();
    // The first three lines are the path and stay in place; only the sub-directories are sorted,
    // so the test does not depend on the order the picker lists them in. By character code "1"
    // comes before "<" and "<" before "A".
    std::sort(lines.begin() + 3, lines.end());
    EXPECT_EQ(lines, QStringList({"C:\\", " DATA", "  SUB1", "   10:30", "   <i>R&D", "   A%5CB"}));
    DoubleClick(DirItem("<i>R&D"));
    EXPECT_EQ(Picker->Directory(), "C:\\DATA\\SUB1\\<i>R&D");
    EXPECT_EQ(Picker->lblRepertoire->textFormat(), Qt::PlainText);
    // Back to SUB1, because its other sub-directories left the list when one of them was opened.
    Picker->OpenDirectory("C:\\DATA\\SUB1");
    DoubleClick(DirItem("10:30"));
    EXPECT_EQ(Picker->Directory(), "C:\\DATA\\SUB1\\10:30");
    EXPECT_EQ(Picker->lblRepertoire->text(), "C:\\DATA\\SUB1\\10:30");
    EXPECT_EQ(FileNames(), QStringList{"XML::Simple.3pm"});
    Picker->OpenDirectory("C:\\DATA\\SUB1");
    DoubleClick(DirItem("A%5CB"));
    EXPECT_EQ(Picker->lblRepertoire->text(), "C:\\DATA\\SUB1\\A%5CB");
    // The folder counts as a single level, three deep; had its backslash split the name, B would
    // be a line of its own.
    EXPECT_EQ(DirLines().last(), "   A%5CB");
}

TEST_F(GetPathTest, LongPathLabelKeepsDriveAndLastDirectories) {
    QString relative = "DATA";
    for (const char* name : {"FIRSTLEVEL", "SECONDLEVEL", "THIRDLEVEL", "FOURTHLEVEL", "LAST"})
        relative += QString("/") + name;
    QDir().mkpath(Drives.Host('C', relative));
    Picker->show();
    // replace() changes the string it is called on, so it works on a copy; relative is needed
    // again for the last check.
    Picker->OpenDirectory("C:\\" + QString(relative).replace('/', '\\'));
    const QString shown = Picker->lblRepertoire->text();
    EXPECT_TRUE(shown.startsWith("C:\\...\\")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("\\LAST")) << shown.toStdString();
    EXPECT_LE(Picker->lblRepertoire->fontMetrics().horizontalAdvance(shown), Picker->DirList->width());
    // Only the label is shortened; Directory() still gives the full path.
    EXPECT_EQ(Picker->Directory(), "C:\\" + QString(relative).replace('/', '\\'));
}

// A plain TEST, since the function needs just a path, font metrics and a width, with no picker or
// drives.
TEST(ShortenPathForWidth, DropsLeadingDirectoriesUntilItFits) {
    const QFontMetrics metrics(QApplication::font());
    // Widths are measured rather than written as numbers, so the cases hold for whatever font is
    // in use. With room for exactly the prefix and BBBB\CCCC, only AAAA is dropped; with room for
    // the prefix and CCCC, BBBB goes too. An exact fit counts as fitting.
    const int dots = metrics.horizontalAdvance("C:\\...\\");
    struct Case {
        QString Path;
        int Width;
        QString Expected;
    } cases[] = {
        {"C:\\", 1000, "C:\\"},
        {"C:\\AB\\CD", 1000, "C:\\AB\\CD"},
        {"C:\\AAAA\\BBBB\\CCCC", dots + metrics.horizontalAdvance("BBBB\\CCCC"), "C:\\...\\BBBB\\CCCC"},
        {"C:\\AAAA\\BBBB\\CCCC", dots + metrics.horizontalAdvance("CCCC"), "C:\\...\\CCCC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortenPathForWidth(c.Path, metrics, c.Width), c.Expected) << c.Path.toStdString();

    // A last name too long on its own is cut, and still fits.
    const QString cut = ShortenPathForWidth("C:\\A\\" + QString(60, 'W'), metrics, 100);
    // Sixty W's are far wider than 100 pixels, so dropping directories is not enough here; the
    // drive must still lead the result.
    EXPECT_LE(metrics.horizontalAdvance(cut), 100);
    EXPECT_TRUE(cut.startsWith("C:\\")) << cut.toStdString();
}

TEST_F(GetPathTest, HelpKeyDoesNothing) {
    HelpStartRecording();
    // Compared with a count taken beforehand, so topics already recorded do not matter. F1 is sent
    // to the list, which has the keyboard, and to the dialog itself.
    const qsizetype before = HelpTopicsAsked().size();
    Picker->show();
    QTest::keyClick(Picker->DirList, Qt::Key_F1);
    QTest::keyClick(Picker.get(), Qt::Key_F1);
    EXPECT_EQ(HelpTopicsAsked().size(), before);
    EXPECT_TRUE(Picker->isVisible());
}

} // namespace
