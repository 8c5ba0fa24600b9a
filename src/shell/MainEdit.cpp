// Add, Modify and Delete of the main window: procedure list maintenance. Every change is
// made to lstParms and lstProcedure together, then the whole parameter file is rewritten.
// When the rewrite fails (it shows its own error box) the change stays in memory and the
// next successful change writes it with the rest.
#include "shell/Main.h"

#include "dialogs/Gestproc.h"
#include "platform/MsgBox.h"
#include "shell/RunState.h"
#include "shell/Texts.h"
#include "store/ParFile.h"
#include "store/ProcList.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

namespace {

// The command rows 1 .. rowCount() - 1 of the procedure editor's grid.
QList<CommandRow> EditedCommands(const TfrmGestionProcedure& editor) {
    QList<CommandRow> rows;
    for (int row = 1; row < editor.GridCommande->rowCount(); ++row)
        rows.append({editor.Cell(row, 0), editor.Cell(row, 1), editor.Cell(row, 2)});
    return rows;
}

// Appends the procedure the editor holds at the end of lstParms and of the procedure list,
// makes it the current procedure, then rewrites the file.
void AppendEditedProcedure(TfrmMain& main, const TfrmGestionProcedure& editor) {
    const QString name = editor.txtProcName->text();
    const QStringList lines = BuildProcedureLines(name, editor.txtDestDir->text(), EditedCommands(editor));
    main.lstParms.Add(lines.first());
    main.lstProcedure->addItem(TrimBlanks(name));
    main.lstProcedure->setCurrentRow(main.lstProcedure->count() - 1);
    main.lstProcedureClick();
    for (qsizetype i = 1; i < lines.size(); ++i)
        main.lstParms.Add(lines[i]);
    SaveParFile(ParFileName, main.lstParms);
}

QString SelectedName(const TfrmMain& main) {
    const int index = main.SelectedIndex();
    return index >= 0 ? main.lstProcedure->item(index)->text() : QString();
}

} // namespace

void TfrmMain::btnAddClick() {
    frmGestionProcedure->EditMode = 1;
    if (frmGestionProcedure->exec() != QDialog::Accepted)
        return;
    AppendEditedProcedure(*this, *frmGestionProcedure);
}

void TfrmMain::btnModClick() {
    if (SelectedIndex() < 0)
        return;
    frmGestionProcedure->EditMode = 2;
    if (frmGestionProcedure->exec() != QDialog::Accepted)
        return;
    // The changed procedure always goes to the end, also when nothing in it changed.
    DeleteProcLines(lstParms, lstProcedure, SelectedName(*this));
    AppendEditedProcedure(*this, *frmGestionProcedure);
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
    DeleteProcLines(lstParms, lstProcedure, name);
    if (!SaveParFile(ParFileName, lstParms))
        return;
    // The entry that took the deleted one's place, or the new last one.
    if (lstProcedure->count() > 0)
        lstProcedure->setCurrentRow(qMin(index, lstProcedure->count() - 1));
    lstProcedureClick();
}
