// The command editor in both modes and the directory picker, as the user sees them.
#include "PickerFixture.h"

#include "base/Texts.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"
#include "platform/MsgBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <QTableWidget>

namespace {

// Checks the command editor and the directory picker as real widgets: their size, a saved picture,
// their captions and the box for a missing source. The RenderPickers tests fix the sizes and take
// the pictures, while the PickerTextsLang tests compare captions with the French or English
// wording that LanguageCode selects. In the first test a procedure editor prepares the command
// editor, and the global frmGestionProcedure points at it until the test ends.
class RenderPickers : public PickerDrives {};

TEST_F(RenderPickers, CommandEditorBothModes) {
    TfrmGestionProcedure procEditor;
    frmGestionProcedure = &procEditor;
    procEditor.SetRowCommand(procEditor.NextCommandRow(), {"C:\\DATA\\LETTERS", true, false});
    procEditor.GridCommande->setCurrentCell(1, 0);

    TfrmGestionCommande editor;
    // One editor object serves both modes, hidden in between, so the second pass also shows that
    // the first left nothing behind that changes the size or the fit.
    for (int mode : {1, 2}) {
        procEditor.PrepareCommandEditor(editor, mode);
        editor.show();
        EXPECT_EQ(editor.size(), QSize(502, 155));
        EXPECT_EQ(RenderWindow(&editor, mode == 1 ? "command-editor-add" : "command-editor-modify"),
                  QSize(502, 155));
        EXPECT_EQ(TextsThatDoNotFit(&editor), QStringList());
        editor.hide();
    }
    // procEditor is a local, so the global must drop it before the scope ends. An ASSERT in the
    // loop above would return early and skip this line.
    frmGestionProcedure = nullptr;
}

TEST_F(RenderPickers, DirectoryPicker) {
    TfrmGetPath picker;
    picker.show();
    EXPECT_EQ(picker.size(), QSize(457, 203));
    EXPECT_EQ(RenderWindow(&picker, "directory-picker"), QSize(457, 203));
    EXPECT_EQ(TextsThatDoNotFit(&picker), QStringList());
}

// Both windows in the language of the build: their own texts, and every one fits.
class PickerTextsLang : public PickerDrives {};

TEST_F(PickerTextsLang, CommandEditorTexts) {
    const bool french = LanguageCode == 0;
    TfrmGestionCommande editor;
    editor.EditMode = 1;
    editor.show();
    EXPECT_EQ(editor.windowTitle(), french ? "Ajouter une commande" : "Add command");
    EXPECT_EQ(editor.Label1->text(), french ? "&Répertoire source:" : "Source &directory:");
    EXPECT_EQ(editor.chkArcOnly->text(),
              french ? "Sauver les fichiers &modifiés seulement" : "Save only &modified files");
    EXPECT_EQ(editor.btnAnnuler->text(), french ? "&Annuler" : "&Cancel");
    EXPECT_EQ(editor.btnAide->text(), french ? "A&ide" : "&Help");
    EXPECT_EQ(TextsThatDoNotFit(&editor), QStringList());
    editor.hide();

    // A missing source in the language of the build.
    MsgClearLog();
    // The answer has to be waiting before OK is clicked, because the box opens during the click.
    MsgQueueAnswer(MsgAnswer::Ok);
    editor.show();
    editor.btnOK->click();
    // ASSERT rather than EXPECT, since entry 0 is read next.
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Text,
              french ? "Le répertoire de départ doit être renseigné." : "Missing source directory.");
}

TEST_F(PickerTextsLang, DirectoryPickerTexts) {
    const bool french = LanguageCode == 0;
    TfrmGetPath picker;
    picker.show();
    EXPECT_EQ(picker.windowTitle(), french ? "Sélectionner un répertoire" : "Select directory");
    EXPECT_EQ(picker.Label1->text(), french ? "&Répertoires:" : "&Directories:");
    EXPECT_EQ(picker.Label3->text(), french ? "Fichiers:" : "Files:");
    EXPECT_EQ(picker.Label4->text(), french ? "&Lecteurs:" : "Dri&ves:");
    EXPECT_EQ(picker.btnOK->text(), "&OK");
    EXPECT_EQ(TextsThatDoNotFit(&picker), QStringList());
}

} // namespace
