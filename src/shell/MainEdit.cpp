// Add, Modify and Delete of the main window: procedure list maintenance. Every change is
// made to lstParms and lstProcedure together, then the whole parameter file is rewritten.
// When the rewrite fails (it shows its own error box) the change stays in memory and the
// next successful change writes it with the rest.
#include "shell/Main.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/Gestproc.h"
#include "platform/MsgBox.h"
#include "store/ParFile.h"
#include "store/ProcList.h"
#include "store/Procedure.h"

#include <QListWidget>

namespace {

// Whether lstParms can take the edited procedure's lines once freed lines have gone.
// When it cannot, an error box says so and nothing is to be changed: a procedure line
// written without its commands would lose them without a word.
bool EditedLinesFit(const TfrmMain& main, qsizetype lines, qsizetype freed) {
    if (main.lstParms.HasRoomFor(lines - freed))
        return true;
    ShowMessage(MsgKind::Error,
                LangText("Trop de procédures et de commandes: la procédure n'a pas été enregistrée.",
                         "Too many procedures and commands: the procedure was not saved."),
                MsgButtons::Ok);
    return false;
}

// Appends the procedure's lines at the end of lstParms and its name at the end of the
// procedure list, makes it the current procedure, then rewrites the file. The caller has
// made sure that every line fits.
void AppendProcedure(TfrmMain& main, const QString& name, const QStringList& lines) {
    main.lstParms.Add(lines.first());
    main.lstProcedure->addItem(TrimBlanks(name));
    main.lstProcedure->setCurrentRow(main.lstProcedure->count() - 1);
    main.lstProcedureClick();
    for (qsizetype i = 1; i < lines.size(); ++i)
        main.lstParms.Add(lines[i]);
    SaveParFile(ParFileName, main.lstParms);
}

constexpr int HelpTopicParamsError = 6030;

QString SelectedName(const TfrmMain& main) {
    const int index = main.SelectedIndex();
    return index >= 0 ? main.lstProcedure->item(index)->text() : QString();
}

} // namespace

bool DeleteProcLines(TextList& lstParms, QListWidget* lstProcedure, const QString& name) {
    if (!lstParms.IsEmpty()) {
        const QList<QListWidgetItem*> selected = lstProcedure->selectedItems();
        if (!selected.isEmpty())
            delete lstProcedure->takeItem(lstProcedure->row(selected.first()));
    }
    if (RemoveProcedureLines(lstParms, name))
        return true;
    ShowMessage(MsgKind::Error, LangText("Erreur interne accès paramètres.", "Parameters access error."),
                MsgButtons::OkHelp, HelpTopicParamsError);
    return false;
}

// To modify, the editor shows the selected entry's name, and the destination and commands
// of the first procedure line of that name in any letter case (none when there is none).
void TfrmMain::PrepareProcEditor(TfrmGestionProcedure& editor, int mode) const {
    editor.EditMode = mode;
    TProcedure procedure;
    if (mode == 2) {
        const QString entry = SelectedName(*this);
        const qsizetype found = FindProcLineNoCase(lstParms, entry);
        if (found >= 0)
            procedure = ProcedureAt(lstParms, found);
        procedure.Name = entry;
    }
    editor.SetProcedure(ProcedureNames(), procedure);
}

void TfrmMain::btnAddClick() {
    PrepareProcEditor(*frmGestionProcedure, 1);
    if (frmGestionProcedure->exec() != QDialog::Accepted)
        return;
    const TProcedure edited = frmGestionProcedure->Procedure();
    const QStringList lines = ProcedureLines(edited);
    if (!EditedLinesFit(*this, lines.size(), 0))
        return;
    AppendProcedure(*this, edited.Name, lines);
}

void TfrmMain::btnModClick() {
    if (SelectedIndex() < 0)
        return;
    PrepareProcEditor(*frmGestionProcedure, 2);
    if (frmGestionProcedure->exec() != QDialog::Accepted)
        return;
    const QString selected = SelectedName(*this);
    const TProcedure edited = frmGestionProcedure->Procedure();
    const QStringList lines = ProcedureLines(edited);
    // A procedure whose lines are not found ends the program once DeleteProcLines said so.
    const qsizetype freed = ProcedureLineCount(lstParms, selected);
    if (freed > 0 && !EditedLinesFit(*this, lines.size(), freed))
        return;
    // The changed procedure always goes to the end, also when nothing in it changed.
    if (!DeleteProcLines(lstParms, lstProcedure, selected)) {
        AskProgramEnd();
        return;
    }
    AppendProcedure(*this, edited.Name, lines);
}

void TfrmMain::btnDelClick() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    const QString name = SelectedName(*this);
    const MsgAnswer answer = ShowMessage(
        MsgKind::Warning,
        LangText("Confirmez la suppression de la procédure:", "You are about to delete the procedure:") +
            "\r\n" + name,
        MsgButtons::OkCancel);
    if (answer != MsgAnswer::Ok)
        return;
    if (!DeleteProcLines(lstParms, lstProcedure, name)) {
        AskProgramEnd();
        return;
    }
    if (!SaveParFile(ParFileName, lstParms))
        return;
    // The entry that took the deleted one's place, or the new last one.
    if (lstProcedure->count() > 0)
        lstProcedure->setCurrentRow(qMin(index, lstProcedure->count() - 1));
    lstProcedureClick();
}
