// The procedure editor as a value: the procedure it is handed is what it shows, its grid
// is drawn from its commands, and the procedure it gives back is what the user left.
#include "PickerFixture.h"
#include "ProcedurePrinters.h"

#include "base/Texts.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <memory>

namespace {

// Drives the procedure editor through its widgets and compares the TProcedure it gives back, its
// grid rows and the logged messages with what was put in. The fixture owns the editor and the two
// dialogs behind it, and publishes them through the global form pointers. A test sets EditMode,
// hands over a procedure with SetProcedure if it has one, and then shows the editor. Edits run as
// steps while the dialog is open, with message box answers queued beforehand, and Procedure() is
// read at the end.
class GestprocTest : public PickerDrives {
protected:
    // The base goes first, so the drives and the current folder are in place before a dialog is
    // built. The globals only borrow the objects; the unique_ptr members own them. Clearing the
    // log keeps messages of earlier tests out of the check on its last entry.
    void SetUp() override {
        PickerDrives::SetUp();
        MsgClearLog();
        Picker = std::make_unique<TfrmGetPath>();
        frmGetPath = Picker.get();
        CommandEditor = std::make_unique<TfrmGestionCommande>();
        frmGestionCommande = CommandEditor.get();
        Editor = std::make_unique<TfrmGestionProcedure>();
        frmGestionProcedure = Editor.get();
    }
    // The base resets the dialogs' state while the three dialogs still exist; they are then
    // destroyed in reverse order of creation.
    void TearDown() override {
        PickerDrives::TearDown();
        Editor.reset();
        CommandEditor.reset();
        Picker.reset();
    }

    // The command rows of the grid, each as "source|sub|modified".
    QStringList GridRows() const {
        QStringList rows;
        // Commands start at row 1. A grid without commands still has one blank row there, so it
        // reads as "||" and not as an empty list.
        for (int row = 1; row < Editor->GridCommande->rowCount(); ++row)
            rows << Editor->Cell(row, 0) + "|" + Editor->Cell(row, 1) + "|" + Editor->Cell(row, 2);
        return rows;
    }

    // Clicks a speed button that opens the command editor, which takes the command given.
    void EditCommand(QToolButton* button, const TCommand& command) {
        // Must be registered before the click that shows the command editor. The command is
        // captured by value, so the step has its own copy whenever it runs.
        WhenShown(*CommandEditor, [this, command] {
            CommandEditor->txtDir->setText(command.SourceDir);
            CommandEditor->chkIncludeSubDir->setChecked(command.SubDirs);
            CommandEditor->chkArcOnly->setChecked(command.ModifiedOnly);
            CommandEditor->btnOK->click();
        });
        button->click();
    }

    std::unique_ptr<TfrmGetPath> Picker;
    std::unique_ptr<TfrmGestionCommande> CommandEditor;
    std::unique_ptr<TfrmGestionProcedure> Editor;
};

TEST_F(GestprocTest, ModifyShowsTheProcedureHandedInAndGivesItBack) {
    const QString yes = YesNoText(true);
    const QString no = YesNoText(false);
    struct Case {
        TProcedure Handed;
        QStringList Rows;
        QList<TCommand> Given; // the commands given back before any edit
        bool Empty;
    } cases[] = {
        {{"Daily", "F:\\BACKUP", {{"C:\\DATA", true, false}, {"C:\\MAIL", false, true}}, 4},
         {"C:\\DATA|" + yes + "|" + no, "C:\\MAIL|" + no + "|" + yes},
         {{"C:\\DATA", true, false}, {"C:\\MAIL", false, true}},
         false},
        {{"  Spaced ", "g:\\low", {}, 0}, {"||"}, {}, true},
        // A blank source in the only row counts as an empty grid, whose row the next
        // command takes.
        {{"Blank", "F:\\", {{"", true, true}, {"C:\\X", false, false}}, 2},
         {"C:\\X|" + no + "|" + no},
         {{"C:\\X", false, false}},
         false},
        {{"Blank", "F:\\", {{"", true, true}}, 2}, {"|" + yes + "|" + yes}, {{"", true, true}}, true},
        {{"Last", "F:\\", {{"C:\\A", true, true}, {"", false, false}}, 2},
         {"C:\\A|" + yes + "|" + yes, "|" + no + "|" + no},
         {{"C:\\A", true, true}, {"", false, false}},
         false},
    };
    // The lone blank source shows that the two checks differ: CommandGridEmpty() is true, yet
    // Procedure() still gives that one command back. A blank source after C:\A keeps its own row,
    // because the grid is no longer empty by then.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Handed.Name.toStdString() + " " + c.Rows.join(",").toStdString());
        Editor->EditMode = 2;
        Editor->SetProcedure({"Daily", "Weekly"}, c.Handed);
        Editor->show();
        EXPECT_EQ(Editor->txtProcName->text(), c.Handed.Name);
        EXPECT_EQ(Editor->txtDestDir->text(), c.Handed.DestDir);
        EXPECT_EQ(GridRows(), c.Rows);
        EXPECT_EQ(Editor->CommandGridEmpty(), c.Empty);
        EXPECT_EQ(Editor->btnModifier->isEnabled(), !c.Empty);
        // The expected last field is -1, not the 4, 0 or 2 handed in.
        EXPECT_EQ(Editor->Procedure(), (TProcedure{c.Handed.Name, c.Handed.DestDir, c.Given, -1}));
        // Hiding makes the next show() a real showing; on a visible window it would do nothing.
        Editor->hide();
    }

    // Add mode opens empty whatever was handed before.
    Editor->EditMode = 1;
    // SetProcedure is not called again, so the "Last" procedure is what this showing has to clear.
    Editor->show();
    EXPECT_EQ(Editor->Procedure(), (TProcedure{"", "", {}, -1}));
    EXPECT_EQ(GridRows(), QStringList{"||"});
}

TEST_F(GestprocTest, EditsGoToTheCommandsItGives) {
    Editor->EditMode = 2;
    Editor->SetProcedure({"Daily"},
                         {"Daily", "F:\\BACKUP", {{"C:\\A", true, true}, {"C:\\B", true, true}}, 0});
    TProcedure given;
    const int result = ExecWith(*Editor, [&, this] {
        // Row 2 is C:\B, which becomes C:\B2; C:\NEW is then added and row 1, C:\A, deleted. That
        // leaves B2 and NEW, in this order.
        Editor->GridCommande->setCurrentCell(2, 0);
        EditCommand(Editor->btnModifier, {"c:\\b2", false, true});
        EditCommand(Editor->btnCreer, {"  c:\\new  ", true, false});
        Editor->GridCommande->setCurrentCell(1, 0);
        // Deleting asks for confirmation, so the answer has to be waiting before the click.
        MsgQueueAnswer(MsgAnswer::Ok);
        Editor->btnSupprimer->click();
        // A cancelled command editor changes nothing.
        WhenShown(*CommandEditor, [this] {
            CommandEditor->txtDir->setText("C:\\CANCELLED");
            CommandEditor->btnAnnuler->click();
        });
        Editor->btnModifier->click();
        Editor->txtProcName->setText("Weekly ");
        Editor->txtDestDir->setText("G:\\SAVE");
        Editor->btnOK->click();
    });
    ASSERT_EQ(result, QDialog::Accepted);
    // Sources come back trimmed and in upper case, "  c:\new  " as C:\NEW, while the procedure
    // name keeps its trailing space.
    EXPECT_EQ(Editor->Procedure(),
              (TProcedure{"Weekly ", "G:\\SAVE", {{"C:\\B2", false, true}, {"C:\\NEW", true, false}}, -1}));
    EXPECT_EQ(GridRows(), (QStringList{"C:\\B2|" + YesNoText(false) + "|" + YesNoText(true),
                                       "C:\\NEW|" + YesNoText(true) + "|" + YesNoText(false)}));

    // Deleting every command leaves none, and OK refuses the procedure.
    Editor->EditMode = 2;
    Editor->SetProcedure({"Daily"}, {"Daily", "F:\\BACKUP", {{"C:\\A", true, true}}, 0});
    const int refused = ExecWith(*Editor, [this] {
        MsgQueueAnswer(MsgAnswer::Ok);
        Editor->btnSupprimer->click();
        EXPECT_TRUE(Editor->Procedure().Commands.isEmpty());
        // This answer is for the refusal message. The editor stays open after it, so Cancel is
        // needed to end the modal run.
        MsgQueueAnswer(MsgAnswer::Ok);
        Editor->btnOK->click();
        EXPECT_TRUE(Editor->isVisible());
        Editor->btnAnnuler->click();
    });
    EXPECT_EQ(refused, QDialog::Rejected);
    EXPECT_EQ(MsgLog().last().Text, "You must define at least one command.");
}

} // namespace
