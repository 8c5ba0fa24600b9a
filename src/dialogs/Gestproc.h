#pragma once
// TfrmGestionProcedure: the procedure editor, where a procedure's name, its destination
// directory and its list of commands are entered or changed.
//
// The grid's row r is the editor's row r: row 0 is the title row (source directory,
// sub-directories, modified only), rows 1 .. rowCount() - 1 are the commands. A grid with
// only one command row that is blank counts as empty.

#include "base/TextList.h"
#include "store/Procedure.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TfrmGestionCommande;

class TfrmGestionProcedure : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGestionProcedure(QWidget* parent = nullptr);

    // 1 add a procedure, 2 modify the procedure handed in by SetProcedures.
    int EditMode = 1;

    // What the editor works on, handed by its caller before it is shown: the names of the
    // procedure list (a new procedure's name must differ from them), the parameter lines
    // and, to modify, the list entry whose lines are read from them.
    void SetProcedures(const QStringList& names, const TextList& lstParms, const QString& entry = QString());

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtProcName = nullptr;
    QLineEdit* txtDestDir = nullptr;
    QToolButton* btnParcourir = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QTableWidget* GridCommande = nullptr;
    QToolButton* btnModifier = nullptr;
    QToolButton* btnCreer = nullptr;
    QToolButton* btnSupprimer = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAnnuler = nullptr;
    QPushButton* btnAide = nullptr;

    // True when the grid holds no command: one command row whose source cell is blank.
    bool CommandGridEmpty() const;
    // The row a new command goes to: row 1 when the grid is empty, else a new last row.
    int NextCommandRow();
    // Modify and Delete are enabled only when there is a command to act on.
    void UpdateCommandButtons();
    // Removes command row `row` (blanks it when it is the only one).
    void DeleteCommandRow(int row);
    // Back to the title row and one blank command row.
    void ResetCommandGrid();
    // The text of a cell (empty for a cell never filled).
    QString Cell(int row, int column) const;
    // The procedure the editor holds: the name and destination as typed, one command per
    // command row, its yes/no words read as the flags.
    TProcedure EditedProcedure() const;

    // Hands the command editor what it works on in a mode (1 add, 2 modify the command of
    // the grid's current row).
    void PrepareCommandEditor(TfrmGestionCommande& editor, int mode) const;

    void FormCreate();
    void FormActivate();
    void btnCreerClick();
    void btnModifierClick();
    void btnSupprimerClick();
    void btnParcourirClick();
    void btnOKClick();
    void btnAideClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList ProcNames;
    TextList Parms;
    QString Entry;

    void FitSourceColumn();
    void SetCell(int row, int column, const QString& text);
    void SetCurrentRow(int row);
    void SetRowFromCommandEditor(int row);
};

extern TfrmGestionProcedure* frmGestionProcedure;
