// The procedure editor: both modes, the command grid and its buttons, browsing, the checks
// of OK, help and cancel, driven through the real dialogs.
#include "EditingFixture.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

namespace {

// The tests open the editor through `ExecEditor(mode, steps)`, mode 1 to add and 2 to modify; the
// steps run while the dialog is open and must close it, which is why most end in `reject()`. A
// `CreateMain` comes first in each test, as the editor works from the main window's list.
class ProcEditorTest : public EditingTest {
protected:
    // A main window over a parameter file of three procedures; the procedure list's entry
    // `selected` is selected.
    void CreateMainWithProcedures(int selected = 0) {
        // The order of the lines is the test data: the note cuts C:\ORPHAN off from Daily, the
        // spaces around Empty must be trimmed, and DAILY differs from Daily only in letter case.
        // In a command the first digit stands for sub-directories, the second for modified files,
        // so "10" shows as yes|no.
        WriteParFile(FileOf({
            ProcLine("Daily", "F:\\BACKUP"),
            CmdLine("C:\\DATA", "10"),
            CmdLine("C:\\MAIL", "01"),
            "; a note",
            CmdLine("C:\\ORPHAN", "11"),
            ProcLine("  Empty  ", "  G:\\EMPTY  "),
            ProcLine("DAILY", "H:\\OTHER"),
            CmdLine("H:\\X", "11"),
        }));
        // The file has to exist before the main window is created, and the list has entries to
        // select only afterwards.
        CreateMain();
        Main->lstProcedure->setCurrentRow(selected);
    }

    // An empty grid still has two rows: the titles in row 0 and a blank placeholder in row 1. One
    // real command also makes two rows, so the row count alone does not tell them apart and
    // `CommandGridEmpty` is asked as well.
    void ExpectEmptyGrid() {
        EXPECT_EQ(Editor->GridCommande->rowCount(), 2);
        EXPECT_TRUE(Editor->CommandGridEmpty());
        EXPECT_FALSE(Editor->btnModifier->isEnabled());
        EXPECT_FALSE(Editor->btnSupprimer->isEnabled());
        EXPECT_TRUE(Editor->btnCreer->isEnabled());
    }
};

TEST_F(ProcEditorTest, AddModeOpensEmptyAndShowsNoTraceOfAModify) {
    CreateMainWithProcedures();
    // A modify first, so that the add that follows has something to forget.
    ExecEditor(2, [this] {
        EXPECT_EQ(Editor->txtProcName->text(), "Daily");
        Editor->reject();
    });
    // The same editor object serves both modes, so the name, destination and commands of Daily
    // would show up here if opening in add mode did not clear them.
    ExecEditor(1, [this] {
        EXPECT_EQ(Editor->windowTitle(), "Add procedure");
        EXPECT_EQ(Editor->txtProcName->text(), "");
        EXPECT_EQ(Editor->txtDestDir->text(), "");
        ExpectEmptyGrid();
        EXPECT_EQ(Editor->Cell(1, 0), "");
        EXPECT_EQ(Editor->Cell(1, 1), "");
        EXPECT_EQ(Editor->Cell(1, 2), "");
        EXPECT_EQ(Editor->focusWidget(), Editor->txtProcName);
        Editor->reject();
    });
}

TEST_F(ProcEditorTest, ModifyModeLoadsTheProcedureFromTheLines) {
    // `Entry` is the row in the main window's list; `Rows` holds the expected commands as
    // directory|sub-directories|modified, the form `GridRows` returns.
    struct Case {
        int Entry;
        QString Name;
        QString Dest;
        QStringList Rows;
    } cases[] = {
        // Only the commands that directly follow: the note ends the group.
        {0, "Daily", "F:\\BACKUP", {"C:\\DATA|yes|no", "C:\\MAIL|no|yes"}},
        {1, "Empty", "G:\\EMPTY", {}},
        // DAILY matches Daily's line first, ignoring letter case: the editor shows Daily's.
        {2, "DAILY", "F:\\BACKUP", {"C:\\DATA|yes|no", "C:\\MAIL|no|yes"}},
    };
    CreateMainWithProcedures();
    for (const Case& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.Entry) + ", " + c.Name.toStdString());
        // Modify mode takes the procedure from the list's current entry, so the selection comes
        // before the editor opens.
        Main->lstProcedure->setCurrentRow(c.Entry);
        ExecEditor(2, [&, this] {
            EXPECT_EQ(Editor->windowTitle(), "Modify procedure");
            // For entry 2 the name box keeps the list's spelling DAILY although destination and
            // commands come from Daily's line; H:\OTHER and H:\X must not appear.
            EXPECT_EQ(Editor->txtProcName->text(), c.Name);
            // The whole name is selected on opening, so that typing replaces it.
            EXPECT_EQ(Editor->txtProcName->selectedText(), c.Name);
            EXPECT_EQ(Editor->focusWidget(), Editor->txtProcName);
            EXPECT_EQ(Editor->txtDestDir->text(), c.Dest);
            // A procedure without commands shows the blank placeholder row, which `GridRows` gives
            // as "||"; an empty `Rows` is turned into that before comparing.
            EXPECT_EQ(GridRows(), c.Rows.isEmpty() ? QStringList{"||"} : c.Rows) << c.Name.toStdString();
            EXPECT_EQ(Editor->GridCommande->currentRow(), 1);
            EXPECT_EQ(Editor->btnModifier->isEnabled(), !c.Rows.isEmpty());
            EXPECT_EQ(Editor->btnSupprimer->isEnabled(), !c.Rows.isEmpty());
            Editor->reject();
        });
    }
}

TEST_F(ProcEditorTest, AddingCommandsFillsThePlaceholderThenAppends) {
    CreateMain();
    ExecEditor(1, [this] {
        AddCommand("  c:\\data  ", true, false);
        // One row and not two: the first command takes the place of the placeholder. The directory
        // has lost its outer spaces and is in upper case.
        EXPECT_EQ(GridRows(), QStringList{"C:\\DATA|yes|no"});
        EXPECT_EQ(Editor->GridCommande->currentRow(), 1);
        EXPECT_TRUE(Editor->btnModifier->isEnabled());
        EXPECT_TRUE(Editor->btnSupprimer->isEnabled());

        AddCommand("C:\\MAIL", false, true);
        EXPECT_EQ(GridRows(), (QStringList{"C:\\DATA|yes|no", "C:\\MAIL|no|yes"}));
        // With the placeholder gone the second command is appended as row 2, and the added row
        // becomes the current one.
        EXPECT_EQ(Editor->GridCommande->currentRow(), 2);

        // Cancelling the command editor adds nothing.
        bool cancelled = false;
        // The steps for the command editor are registered before the key that opens it, since they
        // have to run while it is shown.
        WhenShown(*CommandEditor, [&, this] {
            CommandEditor->txtDir->setText("C:\\NEVER");
            PressKey(*CommandEditor, Qt::Key_Escape);
            cancelled = true;
        });
        // The condition holds only when the steps have run and the command editor is closed again,
        // so the grid is read after the cancel has taken effect.
        PressAlt(*Editor, Qt::Key_A, [&, this] { return cancelled && !CommandEditor->isVisible(); });
        // Without this flag an accelerator that opened nothing would also leave two rows and pass.
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(GridRows().size(), 2);
        Editor->reject();
    });
}

TEST_F(ProcEditorTest, ModifyCommandChangesOnlyTheCurrentRow) {
    CreateMain();
    ExecEditor(1, [this] {
        AddCommand("C:\\A", true, true);
        AddCommand("C:\\B", true, true);
        AddCommand("C:\\C", true, true);
        // After three additions row 3 is current. Moving to row 2, C:\B, gives the test a
        // neighbour on each side that must stay unchanged.
        Editor->GridCommande->setCurrentCell(2, 0);
        bool changed = false;
        WhenShown(*CommandEditor, [&, this] {
            // The command editor shows the current row.
            EXPECT_EQ(CommandEditor->txtDir->text(), "C:\\B");
            // The spaces must be trimmed on OK: " C:\B2 " is expected in the grid as C:\B2.
            CommandEditor->txtDir->setText(" C:\\B2 ");
            CommandEditor->chkIncludeSubDir->setChecked(false);
            CommandEditor->btnOK->click();
            changed = true;
        });
        PressAlt(*Editor, Qt::Key_M, [&, this] { return changed && !CommandEditor->isVisible(); });
        EXPECT_TRUE(changed);
        // Only the sub-directory box was cleared, so row 2 goes from yes|yes to no|yes, and the
        // rows above and below keep their values.
        EXPECT_EQ(GridRows(), (QStringList{"C:\\A|yes|yes", "C:\\B2|no|yes", "C:\\C|yes|yes"}));
        EXPECT_EQ(Editor->GridCommande->currentRow(), 2);

        // The second round edits the row just changed and cancels, so the cell must still hold
        // C:\B2, neither C:\CHANGED nor the first C:\B.
        bool cancelled = false;
        WhenShown(*CommandEditor, [&, this] {
            CommandEditor->txtDir->setText("C:\\CHANGED");
            CommandEditor->btnAnnuler->click();
            cancelled = true;
        });
        PressAlt(*Editor, Qt::Key_M, [&, this] { return cancelled && !CommandEditor->isVisible(); });
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(Editor->Cell(2, 0), "C:\\B2");
        Editor->reject();
    });
}

TEST_F(ProcEditorTest, DeleteCommandRules) {
    // `Deleted` and `Current` are grid rows and count from 1, as row 0 holds the titles. Deleting
    // row 3 of three leaves rows 1 and 2, so the current row moves back to 2; deleting row 2 keeps
    // 2, which now holds C:\C.
    struct Case {
        QStringList Sources;
        int Deleted;
        QStringList Left;
        int Current;
    } cases[] = {
        {{"C:\\A", "C:\\B", "C:\\C"}, 2, {"C:\\A", "C:\\C"}, 2}, // the one that followed is current
        {{"C:\\A", "C:\\B", "C:\\C"}, 3, {"C:\\A", "C:\\B"}, 2}, // the new last row is current
        {{"C:\\A", "C:\\B", "C:\\C"}, 1, {"C:\\B", "C:\\C"}, 1},
        {{"C:\\A"}, 1, {""}, 1}, // the only command: the placeholder row stays
    };
    CreateMain();
    for (const Case& c : cases) {
        SCOPED_TRACE("deleting row " + std::to_string(c.Deleted) + " of " +
                     c.Sources.join(",").toStdString());
        ExecEditor(1, [&, this] {
            for (const QString& source : c.Sources)
                AddCommand(source, true, false);
            // Delete acts on the current row, and after the additions that is the last one; each
            // case therefore sets its own row.
            Editor->GridCommande->setCurrentCell(c.Deleted, 0);

            // Cancel keeps the command.
            MsgQueueAnswer(MsgAnswer::Cancel);
            PressAltForBox(*Editor, Qt::Key_D);
            // The title row plus one row for each command: with three commands the count must
            // still be 4 after Cancel.
            EXPECT_EQ(Editor->GridCommande->rowCount(), 1 + c.Sources.size());

            // The cancelled confirmation is in the log too; clearing it lets the size check below
            // count just the second box.
            MsgClearLog();
            MsgQueueAnswer(MsgAnswer::Ok);
            PressAltForBox(*Editor, Qt::Key_D);
            ASSERT_EQ(MsgLog().size(), 1);
            EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Warning);
            EXPECT_EQ(MsgLog()[0].Buttons, MsgButtons::OkCancel);
            EXPECT_EQ(MsgLog()[0].Text, "Confirm the deletion of the command.");

            // Reading starts at row 1 to leave out the titles. When the only command is deleted
            // the placeholder is still read, which gives a list of one empty string and not an
            // empty list.
            QStringList left;
            for (int row = 1; row < Editor->GridCommande->rowCount(); ++row)
                left << Editor->Cell(row, 0);
            EXPECT_EQ(left, c.Left) << c.Deleted;
            EXPECT_EQ(Editor->GridCommande->currentRow(), c.Current) << c.Deleted;
            // The placeholder counts as no command, so Modify and Delete must be disabled again
            // after the last deletion.
            const bool empty = c.Left == QStringList{""};
            EXPECT_EQ(Editor->CommandGridEmpty(), empty);
            EXPECT_EQ(Editor->btnModifier->isEnabled(), !empty);
            EXPECT_EQ(Editor->btnSupprimer->isEnabled(), !empty);
            Editor->reject();
        });
    }
}

TEST_F(ProcEditorTest, AClearedAnswerDoesNotAnswerTheNextBox) {
    CreateMain();
    ExecEditor(1, [this] {
        AddCommand("C:\\A", true, false);
        // Were this Ok still queued, it would answer the confirmation ahead of the Cancel and C:\A
        // would be deleted.
        MsgQueueAnswer(MsgAnswer::Ok); // left over, as by a test whose box never came
        MsgClearAnswers();
        MsgQueueAnswer(MsgAnswer::Cancel);
        PressAltForBox(*Editor, Qt::Key_D);
        EXPECT_EQ(Editor->Cell(1, 0), "C:\\A"); // the confirmation got Cancel
        Editor->reject();
    });
}

TEST_F(ProcEditorTest, DisabledModifyAndDeleteIgnoreTheirAccelerators) {
    CreateMain();
    ExecEditor(1, [this] {
        // In a new add the grid holds only the placeholder, so both buttons are disabled. Their
        // keys must neither ask to delete that blank row nor open the command editor on it.
        PressAlt(*Editor, Qt::Key_D);
        PressAlt(*Editor, Qt::Key_M);
        EXPECT_TRUE(MsgLog().isEmpty());
        EXPECT_FALSE(CommandEditor->isVisible());
        Editor->reject();
    });
}

TEST_F(ProcEditorTest, OkChecksInOrder) {
    const QString nameMissing = "The procedure name is mandatory.";
    const QString destInvalid = "The destination directory is invalid.";
    const QString noCommand = "You must define at least one command.";
    const QString exists = "The procedure already exists.";
    // `Focus` tells which box must have the focus after a refused OK. `Name` and `Dest` are also
    // members of `Case`; in the table's last column they are these enumerators.
    enum Focus { None, Name, Dest };
    // Each case is one press of OK: `Mode` is 1 to add or 2 to modify, and `WithCommand` puts the
    // single command C:\DATA in the grid. An empty `Message` means that the editor must close as
    // accepted without any box.
    struct Case {
        int Mode;
        QString Name;
        QString Dest;
        bool WithCommand;
        QString Message; // empty: accepted
        Focus FocusOn;
    } cases[] = {
        {1, "", "C:", false, nameMissing, Name}, // only the first failure is shown
        {1, "    ", "C:\\", true, nameMissing, Name},
        {1, "New", "", true, destInvalid, Dest},
        {1, "New", "C:", true, destInvalid, Dest},
        {1, "New", "1:\\", true, destInvalid, Dest},
        {1, "New", "C:BACKUP", true, destInvalid, Dest},
        {1, "New", "C:\\BACK\u0142", true, destInvalid, Dest}, // not storable in the file
        // "." and ".." would lead the copies to another directory than the one shown.
        {1, "New", "F:\\..\\..\\OUT", true, destInvalid, Dest},
        {1, "New", "F:\\BACKUP\\..", true, destInvalid, Dest},
        {1, "New", "F:\\.\\BACKUP", true, destInvalid, Dest},
        {1, "New", "F:\\BACKUP\\.\\", true, destInvalid, Dest},
        {1, "New", "\\\\SERVER\\SHARE\\..\\OTHER", true, destInvalid, Dest},
        {2, "Daily", "F:\\..", true, destInvalid, Dest},
        {1, "New", "F:\\...\\.B\\A..", true, {}, None}, // dots inside names are names
        {1, "New", "F:\\BACKUP", false, noCommand, Dest},
        {1, "  daily ", "F:\\BACKUP", true, exists, Name},
        {1, "WEEKLY", "F:\\BACKUP", true, exists, Name},
        {1, "New", "  D:\\  ", true, {}, None},
        // The command's copies (C:\DATA saved to C:\ is C:\DATA) would land on its source.
        {1, "New", "  C:\\  ", true, destInvalid, Dest},
        {2, "Daily", "C:\\", true, destInvalid, Dest},
        {1, "New", "C:\\DATA", true, {}, None}, // C:\DATA\DATA: the walk leaves it out
        {1, "New", "\\\\SERVER\\SHARE", true, {}, None},
        {1, "Dailyé", "F:\\BACKUP", true, {}, None},
        {2, "Weekly", "F:\\BACKUP", true, {}, None}, // modify mode: names are not compared
        {2, "Daily", "F:\\BACKUP", true, {}, None},
    };
    // Two names are taken, so "  daily " and WEEKLY are refused in add mode; spaces around a name
    // and letter case make no difference to the comparison, while Dailyé is another name.
    WriteParFile(FileOf({ProcLine("Daily", "F:\\B"), CmdLine("C:\\DATA", "11"), ProcLine("Weekly", "G:\\W"),
                         CmdLine("C:\\", "10")}));
    CreateMain();
    // The cases of mode 2 all edit Daily, so the one named Weekly renames it to a name already in
    // the list, and that is accepted.
    Main->lstProcedure->setCurrentRow(0);
    for (const Case& c : cases) {
        const std::string label = (c.Name + " / " + c.Dest).toStdString();
        SCOPED_TRACE(label);
        MsgClearLog();
        bool openAfterOk = false;
        QWidget* focus = nullptr;
        QString selectedText;
        const int result = ExecEditor(c.Mode, [&, this] {
            // Modify mode has loaded Daily's own command. The grid is emptied so that each case
            // has exactly the commands it states; otherwise a case without a command could not be
            // tested in that mode.
            Editor->ResetCommandGrid();
            if (c.WithCommand)
                AddCommand("C:\\DATA", true, false);
            Editor->txtProcName->setText(c.Name);
            Editor->txtDestDir->setText(c.Dest);
            // Selections are dropped and the focus is put on the grid, so that a selected text or
            // a focused box found after OK can only come from the failed check.
            Editor->txtProcName->deselect();
            Editor->txtDestDir->deselect();
            Editor->GridCommande->setFocus();
            // An answer is queued only when a box is expected, so that an accepted case leaves
            // none behind for the next one.
            if (!c.Message.isEmpty())
                MsgQueueAnswer(MsgAnswer::Ok);
            // Return is pressed while the grid has the focus: it must still reach OK, the default
            // button.
            PressKey(*Editor, Qt::Key_Return);
            // Whether the editor is open, its focus and its selection are copied here, because
            // they must be read before the dialog closes and are checked after `ExecEditor`
            // returns.
            openAfterOk = Editor->isVisible();
            focus = Editor->focusWidget();
            selectedText = focus == Editor->txtProcName  ? Editor->txtProcName->selectedText()
                           : focus == Editor->txtDestDir ? Editor->txtDestDir->selectedText()
                                                         : QString();
            // A refused OK leaves the editor open and the test must close it, which gives the
            // result Rejected. After an accepted OK it is already closed, and rejecting it would
            // spoil the result.
            if (Editor->isVisible())
                Editor->reject();
        });
        if (c.Message.isEmpty()) {
            EXPECT_EQ(result, QDialog::Accepted) << label;
            EXPECT_FALSE(openAfterOk) << label;
            EXPECT_TRUE(MsgLog().isEmpty()) << label;
            continue;
        }
        EXPECT_EQ(result, QDialog::Rejected) << label;
        EXPECT_TRUE(openAfterOk) << label;
        ASSERT_EQ(MsgLog().size(), 1) << label;
        EXPECT_EQ(MsgLog()[0].Text, c.Message) << label;
        EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error) << label;
        EXPECT_EQ(MsgLog()[0].Buttons, MsgButtons::Ok) << label;
        // The missing command also sends the focus to the destination box, not to the grid or the
        // Add button.
        EXPECT_EQ(focus, c.FocusOn == Name ? static_cast<QWidget*>(Editor->txtProcName) : Editor->txtDestDir)
            << label;
        // The name and destination failures select the box's text; the missing command
        // selects nothing.
        const QString whole = c.FocusOn == Name ? c.Name : c.Dest;
        // The selection covers the text as entered, spaces included: "  daily " is expected back
        // with its spaces, not as the trimmed name that was compared.
        EXPECT_EQ(selectedText, c.Message == noCommand ? QString() : whole) << label;
    }
}

TEST_F(ProcEditorTest, CancelClosesWithoutAnyCheck) {
    CreateMain();
    // Four ways out are tried: Escape, the button, its accelerator and closing the window. The
    // name is empty each time, which OK would refuse, so a box in the log would show that a check
    // had run. Wrapping each lambda in `std::function` gives the list one element type.
    for (auto cancel :
         {std::function<void()>([this] { PressKey(*Editor, Qt::Key_Escape); }),
          std::function<void()>([this] { Editor->btnAnnuler->click(); }), std::function<void()>([this] {
              PressAlt(*Editor, Qt::Key_C, [this] { return !Editor->isVisible(); });
          }),
          std::function<void()>([this] { Editor->close(); })}) {
        MsgClearLog();
        EXPECT_EQ(ExecEditor(1, cancel), QDialog::Rejected);
        EXPECT_TRUE(MsgLog().isEmpty());
    }
}

TEST_F(ProcEditorTest, BrowsePutsThePickedDirectoryInUpperCase) {
    CreateMain();
    ExecEditor(1, [this] {
        Editor->txtDestDir->setText("F:\\OLD");
        // Cancel leaves the box as it was.
        WhenShown(*Picker, [this] {
            Picker->OpenDirectory("C:\\MAIL");
            Picker->btnAnnuler->click();
        });
        Editor->btnParcourir->click();
        EXPECT_EQ(Editor->txtDestDir->text(), "F:\\OLD");

        // The host folder is "Data": the box gets the upper-case path.
        WhenShown(*Picker, [this] {
            Picker->OpenDirectory("C:\\Data\\Sub");
            Picker->btnOK->click();
        });
        Editor->btnParcourir->click();
        EXPECT_EQ(Editor->txtDestDir->text(), "C:\\DATA\\SUB");
        // The activation did not run again: the name box was not emptied meanwhile.
        Editor->reject();
    });
}

TEST_F(ProcEditorTest, BrowseRefusesADirectoryLongerThanTheField) {
    // A path of more than 80 characters would be cut into another directory.
    QString dos = "C:";
    QString host = Drives.Host('C');
    // Each level adds 9 characters to the 2 of "C:". Eight levels make 74, which still fits, and
    // the ninth makes 83, so the loop ends with a path just over the limit.
    while (dos.size() <= 80) {
        dos += "\\ABCDEFGH";
        host += "/ABCDEFGH";
    }
    // The nested folders must really exist under the host folder of drive C, or the picker could
    // not open them.
    QDir().mkpath(host);
    CreateMain();
    ExecEditor(1, [&, this] {
        Editor->txtDestDir->setText("F:\\OLD");
        WhenShown(*Picker, [&, this] {
            Picker->OpenDirectory(dos);
            // Makes sure that the picker stands on the long path; otherwise the refusal below
            // would say nothing about its length.
            ASSERT_EQ(Picker->Directory(), dos);
            Picker->btnOK->click();
        });
        // The error box comes up during the click, once the picker has been accepted, so its
        // answer has to be queued beforehand.
        MsgQueueAnswer(MsgAnswer::Ok);
        Editor->btnParcourir->click();
        EXPECT_EQ(Editor->txtDestDir->text(), "F:\\OLD");
        ASSERT_EQ(MsgLog().size(), 1);
        EXPECT_EQ(MsgLog()[0].Text, "The destination directory is invalid.");
        Editor->reject();
    });
}

TEST_F(ProcEditorTest, EditsSurviveNestedDialogs) {
    CreateMain();
    // The editor fills its boxes when it opens. Coming back from the command editor, a message box
    // or the picker activates it again, and that must not load the boxes anew or empty them; the
    // three kinds of dialog are gone through in turn.
    ExecEditor(1, [this] {
        Editor->txtProcName->setText("Kept");
        Editor->txtDestDir->setText("F:\\KEPT");
        AddCommand("C:\\DATA", true, true);
        MsgQueueAnswer(MsgAnswer::Cancel);
        PressAltForBox(*Editor, Qt::Key_D);
        WhenShown(*Picker, [this] { Picker->btnAnnuler->click(); });
        Editor->btnParcourir->click();
        EXPECT_EQ(Editor->txtProcName->text(), "Kept");
        EXPECT_EQ(Editor->txtDestDir->text(), "F:\\KEPT");
        EXPECT_EQ(GridRows(), QStringList{"C:\\DATA|yes|yes"});
        Editor->reject();
    });
}

// A name or directory pasted with a line break, a byte 26 or another control character
// would be listed on two lines and written to the file otherwise than it is held: every
// single-line box of both editors refuses such a paste whole, and takes a clean one.
TEST_F(ProcEditorTest, PastesWithControlCharactersAreRefusedInEveryBox) {
    // The control characters stand inside, at the end and at the start of the text, so checking
    // one position would not do. The null character is joined on as a `QChar`, since a plain
    // literal would end there. The clean "ab" shows that pasting works at all; without it the
    // refusals could pass because nothing was pasted.
    const struct {
        QString Pasted;
        bool Taken;
    } pastes[] = {
        {"ab\ncd", false},
        {"ab\r\n", false},
        {QString("ab") + QChar(26), false},
        {"\tab", false},
        {QString("a") + QChar(0) + "b", false},
        {QString("a") + QChar(0x1b), false},
        {"ab", true},
    };
    // Pastes into a box that holds "X" and checks what it holds afterwards.
    const auto pasteInto = [&](QLineEdit* box, bool upperCase) {
        for (const auto& p : pastes) {
            SCOPED_TRACE(box->objectName().toStdString() + ": " + p.Pasted.toStdString());
            box->setFocus();
            // Setting the text leaves the cursor at its end, so a paste that is taken gives "Xab".
            // A refused one must leave "X" alone, without the harmless letters of the paste.
            box->setText("X");
            QGuiApplication::clipboard()->setText(p.Pasted);
            QTest::keySequence(box, QKeySequence::Paste);
            // The directory boxes turn what is pasted into upper case, so "ab" arrives there as
            // "XAB".
            EXPECT_EQ(box->text(), p.Taken ? (upperCase ? "XAB" : "Xab") : "X");
        }
    };
    CreateMain();
    ExecEditor(1, [&, this] {
        pasteInto(Editor->txtProcName, false);
        pasteInto(Editor->txtDestDir, true);
        bool pasted = false;
        // The command editor's box can be tried only while that dialog is open, so the pastes run
        // in its steps and Cancel then closes it without adding a row.
        WhenShown(*CommandEditor, [&, this] {
            pasteInto(CommandEditor->txtDir, true);
            CommandEditor->btnAnnuler->click();
            pasted = true;
        });
        // The Add button's accelerator depends on the language: U in "Ajo&uter", A in "&Add".
        PressAlt(*Editor, LanguageCode == 0 ? Qt::Key_U : Qt::Key_A,
                 [&, this] { return pasted && !CommandEditor->isVisible(); });
        EXPECT_TRUE(pasted);
        Editor->reject();
    });
}

TEST_F(ProcEditorTest, HelpButtonAndF1OpenTopic6020AndStayOpen) {
    CreateMain();
    // The list of topics asked for may already hold entries, so only those added after this point
    // are compared.
    const qsizetype before = HelpTopicsAsked().size();
    bool open = false;
    ExecEditor(1, [&, this] {
        Editor->btnAide->click();
        PressKey(*Editor, Qt::Key_F1);
        // F1 is pressed a second time from the grid, as a focused grid handles keys itself and
        // must let this one through. With the button that makes three requests for the topic.
        Editor->GridCommande->setFocus();
        PressKey(*Editor, Qt::Key_F1);
        // Read before the test itself closes the editor: asking for help must not have closed it.
        open = Editor->isVisible();
        Editor->reject();
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(HelpTopicsAsked().mid(before), (QList<int>{6020, 6020, 6020}));
}

TEST_F(ProcEditorTest, TitleRowIsNeverCurrent) {
    CreateMain();
    ExecEditor(1, [this] {
        AddCommand("C:\\A", true, true);
        AddCommand("C:\\B", true, true);
        Editor->GridCommande->setFocus();
        Editor->GridCommande->setCurrentCell(1, 0);
        // Row 1 is the first command row. Up from there must not reach row 0, the hidden row of
        // titles.
        PressKey(*Editor, Qt::Key_Up);
        EXPECT_EQ(Editor->GridCommande->currentRow(), 1);
        // The titles stand in the grid's header line: a click on them changes nothing.
        QHeaderView* titles = Editor->GridCommande->horizontalHeader();
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(20, titles->height() / 2));
        EXPECT_EQ(Editor->GridCommande->currentRow(), 1);
        PressKey(*Editor, Qt::Key_Down);
        EXPECT_EQ(Editor->GridCommande->currentRow(), 2);
        // A click below the last row keeps the current row, shown selected.
        QTest::mouseClick(Editor->GridCommande->viewport(), Qt::LeftButton, {},
                          QPoint(10, Editor->GridCommande->viewport()->height() - 3));
        EXPECT_EQ(Editor->GridCommande->currentRow(), 2);
        // Three selected items are the three cells of one row, so the click in the blank area has
        // neither cleared the selection nor added another row to it.
        ASSERT_EQ(Editor->GridCommande->selectedItems().size(), 3);
        EXPECT_EQ(Editor->GridCommande->selectedItems()[0]->row(), 2);
        Editor->reject();
    });
}

// The title row stays in view however far the commands are scrolled.
TEST_F(ProcEditorTest, TitleRowStaysInViewWhenTheCommandsScroll) {
    QList<QByteArray> lines = {ProcLine("Many", "F:\\BACKUP")};
    // Eight commands take rows 1 to 8, more than the grid can show at once.
    for (int i = 1; i <= 8; ++i)
        lines << CmdLine("C:\\DIR" + QByteArray::number(i), "11");
    WriteParFile(FileOf(lines));
    CreateMain();
    // Preparing and showing the editor without `ExecEditor` does not wait for it to be closed, so
    // the test goes straight on and hides it at the end.
    Main->PrepareProcEditor(*Editor, 2);
    Editor->show();
    QTableWidget* grid = Editor->GridCommande;
    // Pending events are handled first, so that the picture taken below shows the window laid out.
    QApplication::processEvents();
    // The top line of the grid over its first two columns, clear of its scroll bar.
    const QRect titleStrip(0, 0, grid->columnWidth(0) + grid->columnWidth(1),
                           grid->fontMetrics().height() + 4);
    const QImage before = grid->grab(titleStrip).toImage();
    grid->setCurrentCell(8, 0);
    grid->scrollToBottom();
    QApplication::processEvents();
    // If nothing had scrolled, the two pictures would be equal anyway and prove nothing.
    ASSERT_GT(grid->verticalScrollBar()->value(), 0) << "eight commands fill more than the grid";
    EXPECT_EQ(grid->grab(titleStrip).toImage(), before);
    EXPECT_EQ(Editor->Cell(0, 0), LangText("Répertoire de départ", "Source directory"));
    Editor->hide();
}

TEST_F(ProcEditorTest, WindowLayout) {
    CreateMain();
    Main->PrepareProcEditor(*Editor, 1);
    Editor->show();
    EXPECT_EQ(Editor->size(), QSize(578, 256));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(Editor->minimumSize(), Editor->maximumSize());
    QTableWidget* grid = Editor->GridCommande;
    EXPECT_EQ(grid->size(), QSize(457, 97));
    EXPECT_EQ(grid->columnCount(), 3);
    // The columns take 325 + 64 + 64 = 453 of the grid's 457 pixels, which leaves 4; a wider
    // column would no longer fit beside the others.
    EXPECT_EQ(grid->columnWidth(0), 325);
    EXPECT_EQ(grid->columnWidth(1), 64);
    EXPECT_EQ(grid->columnWidth(2), 64);
    // The title row is the grid's header line, so that it stays in view; row 0 holds the
    // same titles and is never shown as a command row.
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_TRUE(grid->isRowHidden(0));
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(grid->model()->headerData(column, Qt::Horizontal).toString(), Editor->Cell(0, column));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(grid->showGrid());
    EXPECT_FALSE(grid->font().bold());
    EXPECT_EQ(Editor->btnParcourir->size(), QSize(20, 20));
    EXPECT_FALSE(Editor->btnParcourir->icon().isNull());
    // The command buttons never take the focus, so clicking one leaves it where it was, and Tab
    // goes from the grid straight to OK as checked below.
    for (QWidget* w :
         std::initializer_list<QWidget*>{Editor->btnModifier, Editor->btnCreer, Editor->btnSupprimer})
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();
    for (QToolButton* b : {Editor->btnModifier, Editor->btnCreer, Editor->btnSupprimer}) {
        EXPECT_TRUE(b->autoRaise());
        EXPECT_FALSE(b->font().bold());
    }
    EXPECT_TRUE(Editor->btnOK->isDefault());
    EXPECT_EQ(Editor->txtProcName->maxLength(), 40);
    // The same 80 characters are the limit that browsing must respect.
    EXPECT_EQ(Editor->txtDestDir->maxLength(), 80);
    // Tab order: name, destination, its "..." button, grid, OK.
    Editor->activateWindow();
    // Keyboard focus belongs to the active window, so the Tab presses wait until the editor is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    Editor->txtProcName->setFocus();
    for (QWidget* next :
         std::initializer_list<QWidget*>{Editor->txtDestDir, Editor->btnParcourir, grid, Editor->btnOK}) {
        PressKey(*Editor, Qt::Key_Tab);
        EXPECT_EQ(Editor->focusWidget(), next) << next->objectName().toStdString();
    }
    // Letters typed into the destination become upper case; the name keeps its case.
    QTest::keyClicks(Editor->txtProcName, "Daily");
    // The letters are typed as key presses here, which takes them through the box's own input
    // handling as for a user.
    QTest::keyClicks(Editor->txtDestDir, "f:\\backup");
    EXPECT_EQ(Editor->txtProcName->text(), "Daily");
    EXPECT_EQ(Editor->txtDestDir->text(), "F:\\BACKUP");
    Editor->hide();
}

// The editor's texts in the language of the build.
class ProcEditorTextsLang : public EditingTest {};

TEST_F(ProcEditorTextsLang, CaptionsTitlesAndButtons) {
    // Language code 0 is French; each text below is chosen by this flag, so one test serves both
    // builds.
    const bool french = LanguageCode == 0;
    CreateMain();
    Main->PrepareProcEditor(*Editor, 1);
    Editor->show();
    EXPECT_EQ(Editor->windowTitle(), french ? "Créer une procédure" : "Add procedure");
    // The ampersand marks the accelerator, so these comparisons also fix the keys that the other
    // tests press with Alt.
    EXPECT_EQ(Editor->Label1->text(), french ? "&Nom de la procédure:" : "&Procedure name:");
    EXPECT_EQ(Editor->Label2->text(), french ? "&Répertoire destination:" : "D&estination directory:");
    EXPECT_EQ(Editor->GroupBox1->title(), french ? "Commandes" : "Commands");
    EXPECT_EQ(Editor->Cell(0, 0), french ? "Répertoire de départ" : "Source directory");
    EXPECT_EQ(Editor->Cell(0, 1), french ? "Sous-rép." : "Sub-dir.");
    EXPECT_EQ(Editor->Cell(0, 2), french ? "Modifiés" : "Mofified");
    EXPECT_EQ(Editor->btnModifier->text(), french ? "&Modifier" : "&Modify");
    EXPECT_EQ(Editor->btnCreer->text(), french ? "Ajo&uter" : "&Add");
    EXPECT_EQ(Editor->btnSupprimer->text(), french ? "&Supprimer" : "&Delete");
    EXPECT_EQ(Editor->btnOK->text(), "&OK");
    EXPECT_EQ(Editor->btnAnnuler->text(), french ? "&Annuler" : "&Cancel");
    EXPECT_EQ(Editor->btnAide->text(), french ? "A&ide" : "&Help");
    // French and English captions differ in length while the window's size is fixed, so each text
    // is checked to fit its control.
    EXPECT_EQ(TextsThatDoNotFit(Editor.get()), QStringList());
    Editor->hide();

    WriteParFile(FileOf({ProcLine("Daily", "F:\\B"), CmdLine("C:\\DATA", "10")}));
    // The first main window was created before this file was written. It is dropped and a new one
    // made so that Daily is in the list for modify mode.
    Main.reset();
    CreateMain();
    ExecEditor(2, [&, this] {
        EXPECT_EQ(Editor->windowTitle(), french ? "Modifier une procédure" : "Modify procedure");
        // The words for the two flags follow the language as well: "10" reads oui|non or yes|no.
        EXPECT_EQ(GridRows(), QStringList{french ? "C:\\DATA|oui|non" : "C:\\DATA|yes|no"});
        // The accelerator of Add in this language opens the command editor.
        AddCommand("C:\\MAIL", false, false);
        EXPECT_EQ(GridRows().size(), 2);
        Editor->reject();
    });
}

// The editor as the user sees it, with three commands.
class RenderProcEditor : public EditingTest {};

TEST_F(RenderProcEditor, ThreeCommands) {
    // The commands cover three of the four flag pairs and include a longer path and a network
    // path, so the picture shows the columns with varied contents.
    WriteParFile(
        FileOf({ProcLine("Daily", "F:\\BACKUP\\DAILY"), CmdLine("C:\\DATA", "11"),
                CmdLine("C:\\MAIL\\ARCHIVE\\2024", "10"), CmdLine("\\\\SERVER\\SHARE\\DOCS", "01")}));
    CreateMain();
    Main->PrepareProcEditor(*Editor, 2);
    Editor->show();
    Editor->activateWindow();
    (void)QTest::qWaitForWindowActive(Editor.get(), 1000);
    // The middle one of the three commands is made current, so the picture shows a selected row
    // between two plain ones.
    Editor->GridCommande->setCurrentCell(2, 0);
    EXPECT_EQ(RenderWindow(Editor.get(), "proc-editor"), QSize(578, 256));
    EXPECT_EQ(TextsThatDoNotFit(Editor.get()), QStringList());
    // The grid and the speed buttons lie inside the group box, the push buttons below it.
    const QRect group = Editor->GroupBox1->geometry();
    // The geometry of a child widget is relative to its parent, so the group box is taken as a
    // rectangle of its own size at (0, 0). The OK button is instead compared with the group's
    // place in the window.
    EXPECT_TRUE(QRect(QPoint(), group.size()).contains(Editor->GridCommande->geometry()));
    EXPECT_TRUE(QRect(QPoint(), group.size()).contains(Editor->btnSupprimer->geometry()));
    EXPECT_GE(Editor->btnOK->y(), group.bottom());
    // 578 is the width of the window: neither button may reach past its right edge.
    EXPECT_LE(Editor->btnAide->geometry().right(), 578);
    EXPECT_LE(Editor->btnParcourir->geometry().right(), 578);
    // Every row shows whole within the grid's 97 pixels.
    QTableWidget* grid = Editor->GridCommande;
    // Row 3 is the last command; if its lower edge lies within the visible area, the rows above it
    // do too.
    EXPECT_LE(grid->visualRect(grid->model()->index(3, 0)).bottom(), grid->viewport()->height());
    Editor->hide();
}

} // namespace
