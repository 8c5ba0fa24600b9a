// The command editor: both modes, the checks on the source, browsing and help.
#include "PickerFixture.h"
#include "ProcedurePrinters.h"

#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace {

// Each test gets mapped DOS drives from the base class, a directory picker and a command editor.
// The editor's browse button opens the picker published in frmGetPath, so tests hook that same
// object to act while it is shown. EditMode is 1 for adding and 2 for modifying, and must be set
// before the editor is shown.
class GestcomTest : public PickerDrives {
protected:
    void SetUp() override {
        PickerDrives::SetUp();
        // The message log is shared, and tests count its entries from zero.
        MsgClearLog();
        Picker = std::make_unique<TfrmGetPath>();
        frmGetPath = Picker.get();
        Editor = std::make_unique<TfrmGestionCommande>();
    }
    void TearDown() override {
        PickerDrives::TearDown();
        // The editor goes before the picker, the reverse of their creation.
        Editor.reset();
        Picker.reset();
    }

    // Opens the editor in add mode with text in the source box.
    void ShowWithSource(const QString& text) {
        Editor->EditMode = 1;
        Editor->show();
        // Set after show(), because showing in add mode empties the source box.
        Editor->txtDir->setText(text);
    }

    // Presses OK inside the modal loop; when a box comes up the dialog must still be open,
    // and it is then cancelled.
    struct OkOutcome {
        // -1 is neither Accepted nor Rejected, so an outcome never filled in cannot pass for a
        // real one.
        int Result = -1;
        bool OpenAfterOk = false;
        bool FocusOnSource = false;
    };
    OkOutcome PressOk(const QString& text) {
        OkOutcome outcome;
        Editor->EditMode = 1;
        outcome.Result = ExecWith(*Editor, [&] {
            Editor->txtDir->setText(text);
            // The focus is moved away first, so that finding it on the source box afterwards
            // proves that the refusal put it there.
            Editor->chkArcOnly->setFocus();
            // Queued before the click, since the box comes up and wants its answer inside click().
            MsgQueueAnswer(MsgAnswer::Ok);
            Editor->btnOK->click();
            outcome.OpenAfterOk = Editor->isVisible();
            outcome.FocusOnSource = Editor->focusWidget() == Editor->txtDir;
            // A refused OK leaves the dialog open; without this the modal loop would go on
            // waiting.
            if (Editor->isVisible())
                Editor->reject();
        });
        return outcome;
    }

    // Browses with the picker; pick runs inside the picker's modal loop and closes it.
    void Browse(const std::function<void()>& pick) {
        // Armed before the click, which returns only once the picker has closed.
        WhenShown(*Picker, pick);
        Editor->btnParcourir->click();
    }

    // Owned here; frmGetPath only points at it.
    std::unique_ptr<TfrmGetPath> Picker;
    std::unique_ptr<TfrmGestionCommande> Editor;
};

TEST_F(GestcomTest, AddModeOpensEmptyWithBothOptionsOn) {
    // A first showing leaves an old source and both options off, so the add showing below has
    // something to reset.
    Editor->show();
    Editor->txtDir->setText("C:\\OLD");
    Editor->chkIncludeSubDir->setChecked(false);
    Editor->chkArcOnly->setChecked(false);
    Editor->hide();

    Editor->EditMode = 1;
    Editor->show();
    EXPECT_EQ(Editor->windowTitle(), "Add command");
    EXPECT_TRUE(Editor->txtDir->text().isEmpty());
    EXPECT_TRUE(Editor->chkIncludeSubDir->isChecked());
    EXPECT_TRUE(Editor->chkArcOnly->isChecked());
}

TEST_F(GestcomTest, ModifyModeShowsTheCurrentGridRow) {
    TfrmGestionProcedure procEditor;
    // The global points at a local object, so it is set back to null below, before that object
    // goes out of scope.
    frmGestionProcedure = &procEditor;
    const TCommand rows[] = {
        {"C:\\DATA", true, false},
        {"\\\\SRV\\SHARE", false, true},
        {"D:\\X", false, false},
    };
    for (const TCommand& row : rows)
        procEditor.SetRowCommand(procEditor.NextCommandRow(), row);
    for (int r = 0; r < int(std::size(rows)); ++r) {
        SCOPED_TRACE(rows[r].SourceDir.toStdString());
        // The first command sits in grid row 1, so rows[r] is at r + 1. The row must be current
        // before PrepareCommandEditor, which hands its command and the mode (2) to the editor.
        procEditor.GridCommande->setCurrentCell(r + 1, 0);
        procEditor.PrepareCommandEditor(*Editor, 2);
        Editor->show();
        EXPECT_EQ(Editor->windowTitle(), "Modify command");
        EXPECT_EQ(Editor->txtDir->text(), rows[r].SourceDir);
        EXPECT_EQ(Editor->chkIncludeSubDir->isChecked(), rows[r].SubDirs);
        EXPECT_EQ(Editor->chkArcOnly->isChecked(), rows[r].ModifiedOnly);
        // Hidden so that the next pass is a new showing, which loads the next row.
        Editor->hide();
    }
    frmGestionProcedure = nullptr;
}

TEST_F(GestcomTest, ModifyModeShowsTheCommandHandedIn) {
    const TCommand commands[] = {
        {"C:\\DATA", true, false},
        {"\\\\SRV\\SHARE", false, true},
        {"d:\\Mixed Case", false, false},
        {"C:\\", true, true},
    };
    for (const TCommand& command : commands) {
        SCOPED_TRACE(command.SourceDir.toStdString());
        Editor->EditMode = 2;
        Editor->SetCommand(command);
        Editor->show();
        EXPECT_EQ(Editor->windowTitle(), "Modify command");
        EXPECT_EQ(Editor->txtDir->text(), command.SourceDir); // the program's text is kept as it is
        EXPECT_EQ(Editor->chkIncludeSubDir->isChecked(), command.SubDirs);
        EXPECT_EQ(Editor->chkArcOnly->isChecked(), command.ModifiedOnly);
        Editor->hide();
    }
}

// What OK gives: the source as typed without its blanks, the options as the user left them;
// a refused OK leaves the command handed in.
TEST_F(GestcomTest, OkGivesTheCommandAsEntered) {
    struct Case {
        int Mode;
        QString Typed;
        bool UntickSubDirs;
        bool TickModified;
        TCommand Given;
    } cases[] = {
        {1, "  c:\\data  ", true, false, {"C:\\DATA", false, true}},
        {1, "d:\\x", false, false, {"D:\\X", true, true}},
        {2, "e:\\mail", true, true, {"E:\\MAIL", false, true}},
        {2, " \\\\srv\\share", false, true, {"\\\\SRV\\SHARE", true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        Editor->EditMode = c.Mode;
        // Handed in for both modes, but only modify mode starts from it. In mode 1 both options
        // open ticked: "d:\x" with nothing touched gives true, true. In mode 2 they open as true,
        // false: "e:\mail" with the first unticked and the second ticked gives false, true.
        Editor->SetCommand({"C:\\BEFORE", true, false});
        const int result = ExecWith(*Editor, [&] {
            // In modify mode the box opens with the handed source, which the typed text would
            // otherwise join.
            Editor->txtDir->clear();
            Editor->txtDir->setFocus();
            // Typed key by key so that the box's own rules put it in upper case; the blanks around
            // it are still there until OK removes them.
            QTest::keyClicks(Editor->txtDir, c.Typed);
            if (c.UntickSubDirs)
                Editor->chkIncludeSubDir->setChecked(false);
            if (c.TickModified)
                Editor->chkArcOnly->setChecked(true);
            Editor->btnOK->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(Editor->Command(), c.Given);
    }

    const TCommand handed{"C:\\KEPT", false, true};
    Editor->EditMode = 2;
    Editor->SetCommand(handed);
    const int refused = ExecWith(*Editor, [this] {
        // No backslash follows the colon, so OK warns and stays open, and Cancel then ends the
        // loop. Command() must still give the handed source, not the text left in the box.
        Editor->txtDir->setText("C:DATA");
        MsgQueueAnswer(MsgAnswer::Ok);
        Editor->btnOK->click();
        Editor->btnAnnuler->click();
    });
    EXPECT_EQ(refused, QDialog::Rejected);
    EXPECT_EQ(Editor->Command(), handed);
}

TEST_F(GestcomTest, SourceChecks) {
    const QString missing = "Missing source directory.";
    const QString invalid = "Invalid source directory.";
    struct Case {
        QString Source;
        QString Message; // empty: accepted
    } cases[] = {
        {"", missing},
        {"     ", missing},
        {"C:", invalid},
        {"1:\\", invalid},
        {"C:DATA", invalid},
        {" C:\\", {}}, // blanks are removed before the form is tested
        {"C:\\DIR\u0142", invalid},
        // "." and ".." would lead the copies to another directory than the one shown.
        {"C:\\..\\..\\OUT", invalid},
        {"C:\\DATA\\.", invalid},
        {"C:\\.\\DATA", invalid},
        {"C:\\DATA\\..\\", invalid},
        {"\\\\SRV\\SHARE\\..\\X", invalid},
        {"\\\\..", invalid},
        {"C:\\...\\.HIDDEN\\A..B", {}},
        {"\\\\SRV", {}},
        {"C:\\NOPE", {}},
        {"  D:\\OTHER  ", {}},
        {"C:\\PRIX\u20AC", {}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the single entry expected below belongs to this source
        // alone.
        MsgClearLog();
        const OkOutcome outcome = PressOk(c.Source);
        SCOPED_TRACE(c.Source.toStdString());
        if (c.Message.isEmpty()) {
            EXPECT_EQ(outcome.Result, QDialog::Accepted);
            EXPECT_FALSE(outcome.OpenAfterOk);
            EXPECT_TRUE(MsgLog().isEmpty());
        } else {
            EXPECT_TRUE(outcome.OpenAfterOk);
            EXPECT_TRUE(outcome.FocusOnSource);
            ASSERT_EQ(MsgLog().size(), 1);
            EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Warning);
            EXPECT_EQ(MsgLog()[0].Buttons, MsgButtons::Ok);
            EXPECT_EQ(MsgLog()[0].Text, c.Message);
            // This result comes from PressOk's own reject(), after the refusal left the dialog
            // open.
            EXPECT_EQ(outcome.Result, QDialog::Rejected);
        }
    }
}

TEST_F(GestcomTest, EnterInTheSourceBoxPressesOk) {
    const int result = ExecWith(*Editor, [this] {
        Editor->txtDir->setFocus();
        QTest::keyClicks(Editor->txtDir, "c:\\data");
        QTest::keyClick(Editor->txtDir, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Editor->txtDir->text(), "C:\\DATA");
}

TEST_F(GestcomTest, CancelAndEscapeCloseWithoutChecks) {
    // No source is entered, which OK would refuse with a warning, so an empty log shows that these
    // ways out skip the checks.
    const std::function<void()> ways[] = {
        [this] { Editor->btnAnnuler->click(); },
        [this] { QTest::keyClick(Editor->txtDir, Qt::Key_Escape); },
        [this] { Editor->close(); },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE("way " + std::to_string(&way - ways));
        EXPECT_EQ(ExecWith(*Editor, way), QDialog::Rejected);
        EXPECT_TRUE(MsgLog().isEmpty());
    }
}

TEST_F(GestcomTest, BrowseOkPutsThePickedDirectoryInUpperCase) {
    QDir().mkpath(Drives.Host('C', "DATA/Mixed.Dir"));
    ShowWithSource("D:\\EARLIER");
    Browse([this] {
        // The tree item carries its full DOS path under Qt::UserRole, and that path is what
        // OpenDirectory takes.
        auto found = Picker->DirList->findItems("Mixed.Dir", Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        Picker->OpenDirectory(found[0]->data(0, Qt::UserRole).toString());
        Picker->btnOK->click();
    });
    EXPECT_EQ(Editor->txtDir->text(), "C:\\DATA\\MIXED.DIR");
    // Coming back from the picker is no new showing: the options stay as they were.
    EXPECT_TRUE(Editor->isVisible());
    EXPECT_EQ(Editor->windowTitle(), "Add command");
}

TEST_F(GestcomTest, BrowseCancelKeepsTheText) {
    ShowWithSource("D:\\EARLIER");
    Browse([this] {
        // A directory other than the one in the box is opened, so a cancelled pick that was copied
        // anyway would show.
        Picker->OpenDirectory("C:\\DATA\\SUB1");
        Picker->btnAnnuler->click();
    });
    EXPECT_EQ(Editor->txtDir->text(), "D:\\EARLIER");
}

TEST_F(GestcomTest, PickedDirectoryOutsideTheCodePageIsRefusedAtOk) {
    QDir().mkpath(Drives.Host('C', "DATA/\u0142ódź"));
    ShowWithSource(QString());
    Browse([this] {
        Picker->OpenDirectory("C:\\DATA\\\u0142ódź");
        Picker->btnOK->click();
    });
    // The picked path goes into the box even with a character outside the code page. Only a to z
    // are raised, so just the "d" of the last name changes.
    EXPECT_EQ(Editor->txtDir->text(), "C:\\DATA\\\u0142óDź");
    // Queued only now: browsing brought up no box, as the single log entry below confirms.
    MsgQueueAnswer(MsgAnswer::Ok);
    Editor->btnOK->click();
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Text, "Invalid source directory.");
    EXPECT_TRUE(Editor->isVisible());
}

TEST_F(GestcomTest, PickedPathLongerThanTheBoxIsRefusedNotCut) {
    QString relative;
    // Each pass adds 9 characters, so the loop stops after ten at 90; with "C:" in front the DOS
    // path has 92, more than the box takes.
    while (relative.size() < 90)
        relative += "/LONGNAME";
    QDir().mkpath(Drives.Host('C', relative.mid(1)));
    const QString dos = "C:" + QString(relative).replace('/', '\\');
    ShowWithSource("D:\\EARLIER");
    // Here the refusal comes while the browse click is still running, not at OK, so the answer
    // must be waiting before Browse.
    MsgQueueAnswer(MsgAnswer::Ok);
    Browse([&] {
        Picker->OpenDirectory(dos);
        Picker->btnOK->click();
    });
    EXPECT_EQ(Editor->txtDir->text(), "D:\\EARLIER");
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Text, "Invalid source directory.");
}

TEST_F(GestcomTest, BrowseButtonShowsThreeDotsAndFollowsTheSourceBoxInTheTabOrder) {
    Editor->show();
    EXPECT_EQ(Editor->btnParcourir->size(), QSize(25, 20));
    EXPECT_FALSE(Editor->btnParcourir->icon().isNull());
    EXPECT_TRUE(Editor->btnParcourir->text().isEmpty());
    // Tab order: the source box, its "..." button, then the two options; Space on the
    // button opens the picker, as a click does.
    Editor->activateWindow();
    // Keyboard focus is only dependable in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    Editor->txtDir->setFocus();
    for (QWidget* next : std::initializer_list<QWidget*>{Editor->btnParcourir, Editor->chkIncludeSubDir,
                                                         Editor->chkArcOnly}) {
        PressKey(*Editor, Qt::Key_Tab);
        EXPECT_EQ(Editor->focusWidget(), next) << next->objectName().toStdString();
    }
    // Two steps back from chkArcOnly, past chkIncludeSubDir, to the browse button.
    PressKey(*Editor, Qt::Key_Tab, Qt::ShiftModifier);
    PressKey(*Editor, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(Editor->focusWidget(), Editor->btnParcourir);
    bool opened = false;
    // The picker is cancelled as soon as it shows; otherwise the Space press below would not
    // return.
    WhenShown(*Picker, [&] {
        opened = true;
        Picker->btnAnnuler->click();
    });
    QTest::keyClick(Editor->btnParcourir, Qt::Key_Space);
    EXPECT_TRUE(opened);
}

TEST_F(GestcomTest, AcceleratorsMoveTheFocus) {
    Editor->show();
    Editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    const struct {
        Qt::Key Key;
        QWidget* Target;
    } keys[] = {
        {Qt::Key_S, Editor->chkIncludeSubDir}, {Qt::Key_M, Editor->chkArcOnly}, {Qt::Key_D, Editor->txtDir}};
    // Each key goes to whichever widget has the focus at that moment. D comes last, with the focus
    // on chkArcOnly, so reaching the source box takes a real move.
    for (const auto& k : keys) {
        QTest::keyClick(QApplication::focusWidget(), k.Key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), k.Target) << char(k.Key);
    }
}

TEST_F(GestcomTest, HelpButtonAndF1OpenTopic6010AndStayOpen) {
    HelpStartRecording();
    Editor->show();
    // Topics asked for before the presses are skipped, so the list compared below holds one 6010
    // from the button and one from F1 on each of two different widgets.
    const qsizetype before = HelpTopicsAsked().size();
    Editor->btnAide->click();
    QTest::keyClick(Editor->txtDir, Qt::Key_F1);
    QTest::keyClick(Editor->chkArcOnly, Qt::Key_F1);
    EXPECT_EQ(HelpTopicsAsked().mid(before), QList<int>({6010, 6010, 6010}));
    EXPECT_TRUE(Editor->isVisible());
}

} // namespace
