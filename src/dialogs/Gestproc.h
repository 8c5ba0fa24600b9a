#pragma once
// TfrmGestionProcedure: the procedure editor, where a procedure's name, its destination
// directory and its list of commands are entered or changed.
//
// The grid shows the editor's list of commands and every edit goes to that list: row 0 is
// the title row (source directory, sub-directories, modified only), command row r shows
// command r - 1. A list with no command, or only one whose source is blank, counts as
// empty and shows one blank command row.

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

    // 1 add a procedure, 2 modify the procedure handed in by SetProcedure.
    int EditMode = 1;

    // What the editor works on, handed by its caller before it is shown: the names of the
    // procedure list (a new procedure's name must differ from them) and, to modify, the
    // procedure to show.
    void SetProcedure(const QStringList& names, const TProcedure& procedure = TProcedure());
    // The procedure the editor holds: the name and destination as typed, and its commands.
    TProcedure Procedure() const;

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

    // True when the grid holds no command: one command row whose source is blank.
    bool CommandGridEmpty() const;
    // The row a new command goes to: row 1 when the grid is empty (a blank command there
    // is dropped), else a new last row. The command there is blank until SetRowCommand.
    int NextCommandRow();
    // Puts a command in command row `row` and shows it there.
    void SetRowCommand(int row, const TCommand& command);
    // Modify and Delete are enabled only when there is a command to act on.
    void UpdateCommandButtons();
    // Removes command row `row` (blanks it when it is the only one).
    void DeleteCommandRow(int row);
    // Back to the title row and one blank command row.
    void ResetCommandGrid();
    // The text of a cell (empty for a cell never filled).
    QString Cell(int row, int column) const;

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
    TProcedure Handed;
    // The commands the grid shows: command row r shows Commands[r - 1]; none shows the
    // blank row alone.
    QList<TCommand> Commands;

    void FitSourceColumn();
    void ShowCommands();
    void SetCell(int row, int column, const QString& text);
    void SetCurrentRow(int row);
};

extern TfrmGestionProcedure* frmGestionProcedure;
