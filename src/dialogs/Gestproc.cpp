// The procedure editor: a procedure's name, its destination directory and its commands.
// It shows the procedure its caller hands it and gives back the edited one; the main window
// writes it to the parameter file.
#include "dialogs/Gestproc.h"

#include "base/Texts.h"
#include "controls/AccessibleNames.h"
#include "controls/DialogSetup.h"
#include "controls/StdButtons.h"
#include "controls/StringGrid.h"
#include "dialogs/EditBoxes.h"
#include "dialogs/Gestcom.h"
#include "dialogs/GetPath.h"
#include "engine/RunStart.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"
#include "store/ParFile.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QToolButton>

// Edits a procedure in widgets alone: the grid is the only place where the commands live while the
// dialog is open. The caller sets EditMode and calls SetProcedures before exec(); showEvent then
// runs FormActivate, which fills the boxes and the grid. Add and Modify pass a row through the
// shared command editor and copy its widgets back after OK, while Delete works on the grid
// directly. One blank command row stands for an empty list, so code that adds, deletes or counts
// commands has to go through CommandGridEmpty and NextCommandRow. OK checks the whole entry and
// accepts, after which EditedProcedure still gives the result.
TfrmGestionProcedure* frmGestionProcedure = nullptr;

namespace {

constexpr int ClientWidth = 578;
constexpr int ClientHeight = 256;
constexpr int HelpTopic = 6020;
constexpr int NameLength = 40;
constexpr int DirLength = 80;

constexpr int GridWidth = 457;
constexpr int GridHeight = 97;
constexpr int DefaultColWidth = 64;
constexpr int GridLineWidth = 1;
// Column 0 takes the grid's outer width less the two flag columns and the grid lines.
constexpr int SourceColWidth = GridWidth - DefaultColWidth - DefaultColWidth - 4 * GridLineWidth;

constexpr int Margin = 8;
constexpr int BrowseSize = 20;

// A flat speed button with regular text that never takes the focus; its accelerator
// still works it.
QToolButton* NewSpeedButton(QWidget* parent, const char* name, const QFont& font) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFont(font);
    return button;
}

} // namespace

TfrmGestionProcedure::TfrmGestionProcedure(QWidget* parent) : QDialog(parent) {
    setObjectName("frmGestionProcedure");
    SetFixedDialogFrame(this, ClientWidth, ClientHeight, DialogFrame::TitleAndCloseOnly);
    setModal(true);

    // The window's text is bold; the grid and the speed buttons keep the regular weight.
    QFont regular = font();
    regular.setBold(false);
    SetBoldText(this);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    txtProcName = new QLineEdit(this);
    txtProcName->setObjectName("txtProcName");
    SetTextBoxRules(txtProcName, NameLength);
    Label1->setBuddy(txtProcName);

    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    txtDestDir = new QLineEdit(this);
    txtDestDir->setObjectName("txtDestDir");
    SetDirBoxRules(txtDestDir, DirLength);
    Label2->setBuddy(txtDestDir);

    btnParcourir = new QToolButton(this);
    btnParcourir->setObjectName("btnParcourir");
    btnParcourir->setIcon(ProgramIcon("ellipsis"));
    btnParcourir->setIconSize(QSize(BrowseSize - 6, BrowseSize - 6));
    btnParcourir->setFixedSize(BrowseSize, BrowseSize);
    btnParcourir->setFocusPolicy(Qt::TabFocus);
    btnParcourir->setAccessibleName(BrowseButtonName());

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    GridCommande = new TStringGrid(GroupBox1); // its hidden title row is not read out
    GridCommande->setObjectName("GridCommande");
    GridCommande->setFont(regular);
    GridCommande->setColumnCount(3);
    GridCommande->verticalHeader()->hide();
    GridCommande->verticalHeader()->setMinimumSectionSize(1);
    GridCommande->verticalHeader()->setDefaultSectionSize(GridCommande->fontMetrics().height() + 5);
    // The title row stays in view while the commands scroll: its titles are shown by the
    // grid's header, one line high, and row 0 itself, which holds them too, is never shown.
    QHeaderView* titles = GridCommande->horizontalHeader();
    titles->setMinimumSectionSize(1);
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setFont(regular);
    titles->setFixedHeight(GridCommande->verticalHeader()->defaultSectionSize());
    GridCommande->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridCommande->setSelectionMode(QAbstractItemView::SingleSelection);
    GridCommande->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridCommande->setShowGrid(true);
    GridCommande->setWordWrap(false);
    GridCommande->setTabKeyNavigation(false);
    GridCommande->setFixedSize(GridWidth, GridHeight);
    // The vertical scroll bar of a long command list narrows the grid's view: column 0
    // follows it, so that no horizontal scroll bar is forced.
    GridCommande->viewport()->installEventFilter(this);

    btnModifier = NewSpeedButton(GroupBox1, "btnModifier", regular);
    btnCreer = NewSpeedButton(GroupBox1, "btnCreer", regular);
    btnSupprimer = NewSpeedButton(GroupBox1, "btnSupprimer", regular);

    btnOK = NewKindButton(BtnKind::Ok, QString(), this);
    btnOK->setObjectName("btnOK");
    btnAnnuler = NewKindButton(BtnKind::Cancel, QString(), this);
    btnAnnuler->setObjectName("btnAnnuler");
    btnAide = NewKindButton(BtnKind::Help, QString(), this);
    btnAide->setObjectName("btnAide");
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnAnnuler->setAutoDefault(false);
    btnAide->setAutoDefault(false);

    // Tab order: name, destination and its "..." button, grid, then the push buttons.
    setTabOrder(txtProcName, txtDestDir);
    setTabOrder(txtDestDir, btnParcourir);
    setTabOrder(btnParcourir, GridCommande);
    setTabOrder(GridCommande, btnOK);
    setTabOrder(btnOK, btnAnnuler);
    setTabOrder(btnAnnuler, btnAide);

    // Exactly one command row is current and shown selected: a click on the grid's blank
    // area, which would clear the selection, selects the current row again.
    connect(GridCommande, &QTableWidget::itemSelectionChanged, this, [this] {
        const int current = GridCommande->currentRow();
        if (GridCommande->selectedItems().isEmpty() && current >= 1)
            GridCommande->selectRow(current);
    });
    connect(btnParcourir, &QToolButton::clicked, this, &TfrmGestionProcedure::btnParcourirClick);
    connect(btnModifier, &QToolButton::clicked, this, &TfrmGestionProcedure::btnModifierClick);
    connect(btnCreer, &QToolButton::clicked, this, &TfrmGestionProcedure::btnCreerClick);
    connect(btnSupprimer, &QToolButton::clicked, this, &TfrmGestionProcedure::btnSupprimerClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmGestionProcedure::btnOKClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAide, &QPushButton::clicked, this, &TfrmGestionProcedure::btnAideClick);
    HookHelpKey(this, [this] { btnAideClick(); });

    FormCreate();
    ResetCommandGrid();
    UpdateCommandButtons();
}

void TfrmGestionProcedure::FormCreate() {
    Label1->setText(LangText("&Nom de la procédure:", "&Procedure name:"));
    Label2->setText(LangText("&Répertoire destination:", "D&estination directory:"));
    GroupBox1->setTitle(LangText("Commandes", "Commands"));
    btnModifier->setText(LangText("&Modifier", "&Modify"));
    btnCreer->setText(LangText("Ajo&uter", "&Add"));
    btnSupprimer->setText(LangText("&Supprimer", "&Delete"));
    NameAfterCaption(txtProcName, Label1->text());
    NameAfterCaption(txtDestDir, Label2->text());
    NameAfterCaption(GridCommande, GroupBox1->title());

    const QStringList titles = {LangText("Répertoire de départ", "Source directory"),
                                LangText("Sous-rép.", "Sub-dir."), LangText("Modifiés", "Mofified")};
    // An item set in a row that does not exist is not taken by the table, so row 0 has to be there
    // before the titles go in.
    if (GridCommande->rowCount() < 1)
        GridCommande->setRowCount(1);
    for (int column = 0; column < titles.size(); ++column) {
        auto* title = new QTableWidgetItem(titles[column]);
        // Without flags the title cells can be neither selected nor edited.
        title->setFlags(Qt::NoItemFlags);
        GridCommande->setItem(0, column, title);
    }
    GridCommande->setHorizontalHeaderLabels(titles);
    GridCommande->setRowHidden(0, true);

    GridCommande->setColumnWidth(1, DefaultColWidth);
    GridCommande->setColumnWidth(2, DefaultColWidth);
    // 457 - 64 - 64 - 4 gives 325 pixels; FitSourceColumn narrows this later when a scroll bar
    // shows.
    GridCommande->setColumnWidth(0, SourceColWidth);

    // Positions: the two boxes with their labels at the top, the group box with the grid
    // and the speed buttons in the middle, the push buttons at the bottom.
    const int labelWidth = qMax(Label1->sizeHint().width(), Label2->sizeHint().width());
    const int boxX = Margin + labelWidth + 6;
    const int boxHeight = txtProcName->sizeHint().height();
    // What is left of the row after the browse button and the margin. With labels 150 wide, boxX
    // is 164 and dirWidth 382; the browse button then starts at 550 and ends at 570, 8 short of
    // the window's edge.
    const int dirWidth = ClientWidth - Margin - BrowseSize - 4 - boxX;
    Label1->setGeometry(Margin, Margin, labelWidth, boxHeight);
    txtProcName->setGeometry(boxX, Margin, dirWidth * 3 / 5, boxHeight);
    const int row2 = Margin + boxHeight + 6;
    Label2->setGeometry(Margin, row2, labelWidth, boxHeight);
    txtDestDir->setGeometry(boxX, row2, dirWidth, boxHeight);
    btnParcourir->move(boxX + dirWidth + 4, row2 + (boxHeight - BrowseSize) / 2);

    const int buttonHeight = qMax(btnOK->sizeHint().height(), 28);
    // The push buttons are placed from the bottom up and the group box gets what remains between
    // them and the boxes. With buttons 28 high, buttonY is 220; with boxes 22 high, groupY is 64
    // and the group 148 high.
    const int buttonY = ClientHeight - Margin - buttonHeight;
    const int groupY = row2 + boxHeight + 6;
    const int groupHeight = buttonY - 8 - groupY;
    GroupBox1->setGeometry(Margin, groupY, ClientWidth - 2 * Margin, groupHeight);
    const int titleHeight = GroupBox1->fontMetrics().height() + 4;
    // Centres the grid in the space below the group's title: with a title height of 20 and a group
    // of 148, 20 + (148 - 20 - 97) / 2 = 35.
    const int gridY = titleHeight + (groupHeight - titleHeight - GridHeight) / 2;
    GridCommande->move(Margin, gridY);
    const int speedX = Margin + GridWidth + 6;
    const int speedWidth = GroupBox1->width() - speedX - Margin;
    // Three buttons of (97 - 4) / 3 = 31 and two gaps of 2 add up to the grid's height exactly.
    const int speedHeight = (GridHeight - 4) / 3;
    int speedY = gridY;
    for (QToolButton* speed : {btnModifier, btnCreer, btnSupprimer}) {
        speed->setGeometry(speedX, speedY, speedWidth, speedHeight);
        speedY += speedHeight + 2;
    }

    // The widest button sets the width of all three, with 90 as the minimum. At 90 the row takes
    // 294 of 578 pixels and starts at 142.
    int buttonWidth = 90;
    for (QPushButton* button : {btnOK, btnAnnuler, btnAide})
        buttonWidth = qMax(buttonWidth, button->sizeHint().width());
    const int gap = 12;
    int buttonX = (ClientWidth - 3 * buttonWidth - 2 * gap) / 2;
    for (QPushButton* button : {btnOK, btnAnnuler, btnAide}) {
        button->setGeometry(buttonX, buttonY, buttonWidth, buttonHeight);
        buttonX += buttonWidth + gap;
    }
}

// The item is null for a cell never filled and also for a row outside the grid, such as a current
// row of -1; both read as an empty text.
QString TfrmGestionProcedure::Cell(int row, int column) const {
    const QTableWidgetItem* item = GridCommande->item(row, column);
    return item != nullptr ? item->text() : QString();
}

// The row must exist already. The item is made on first use, selectable but not editable, and
// belongs to the grid from then on; later calls only replace its text.
void TfrmGestionProcedure::SetCell(int row, int column, const QString& text) {
    QTableWidgetItem* item = GridCommande->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        GridCommande->setItem(row, column, item);
    }
    item->setText(text);
}

// Under the grid's selection settings, making one cell current also selects its whole row and
// drops the earlier selection.
void TfrmGestionProcedure::SetCurrentRow(int row) {
    GridCommande->setCurrentCell(row, 0);
}

void TfrmGestionProcedure::SetProcedure(const QStringList& names, const TProcedure& procedure) {
    ProcNames = names;
    Handed = procedure;
}

void TfrmGestionProcedure::FormActivate() {
    if (EditMode == 1) {
        setWindowTitle(LangText("Créer une procédure", "Add procedure"));
        txtProcName->clear();
        txtDestDir->clear();
        ResetCommandGrid();
        UpdateCommandButtons();
    } else if (EditMode == 2) {
        setWindowTitle(LangText("Modifier une procédure", "Modify procedure"));
        SetBoxText(txtProcName, Handed.Name);
        ResetCommandGrid();
        txtDestDir->clear();
        SetBoxText(txtDestDir, Handed.DestDir);
        for (const TCommand& command : Handed.Commands)
            SetRowCommand(NextCommandRow(), command);
        SetCurrentRow(1);
        UpdateCommandButtons();
    }
    txtProcName->selectAll();
    txtProcName->setFocus();
}

bool TfrmGestionProcedure::CommandGridEmpty() const {
    return Commands.isEmpty() || (Commands.size() == 1 && Commands.first().SourceDir.isEmpty());
}

TProcedure TfrmGestionProcedure::Procedure() const {
    return {txtProcName->text(), txtDestDir->text(), Commands, -1};
}

// Draws the grid from the list: a row for each command, or the blank row alone.
void TfrmGestionProcedure::ShowCommands() {
    GridCommande->setRowCount(1 + int(qMax(qsizetype(1), Commands.size())));
    if (Commands.isEmpty()) {
        for (int column = 0; column < GridCommande->columnCount(); ++column)
            SetCell(1, column, QString());
    }
    for (qsizetype index = 0; index < Commands.size(); ++index) {
        const TCommand& command = Commands[index];
        const int row = int(index) + 1;
        SetCell(row, 0, command.SourceDir);
        SetCell(row, 1, YesNoText(command.SubDirs));
        SetCell(row, 2, YesNoText(command.ModifiedOnly));
    }
}

int TfrmGestionProcedure::NextCommandRow() {
    if (CommandGridEmpty())
        Commands.clear();
    Commands.append(TCommand());
    ShowCommands();
    return int(Commands.size());
}

void TfrmGestionProcedure::SetRowCommand(int row, const TCommand& command) {
    const qsizetype index = row - 1;
    if (index < 0 || index > Commands.size())
        return;
    // The blank row of an empty grid takes the command as its first.
    if (index == Commands.size())
        Commands.append(command);
    else
        Commands[index] = command;
    ShowCommands();
}

// Has to run after a change that can turn the grid empty or filled. Modifying a command cannot,
// since the command editor refuses an empty source.
void TfrmGestionProcedure::UpdateCommandButtons() {
    const bool filled = !CommandGridEmpty();
    btnSupprimer->setEnabled(filled);
    btnModifier->setEnabled(filled);
    btnCreer->setEnabled(true);
}

void TfrmGestionProcedure::ResetCommandGrid() {
    Commands.clear();
    ShowCommands();
    SetCurrentRow(1);
}

void TfrmGestionProcedure::DeleteCommandRow(int row) {
    const int rows = GridCommande->rowCount();
    if (row == 1 && rows == 2) {
        Commands.clear();
        ShowCommands();
    } else if (row >= 1 && row < rows) {
        // The commands below move up by one and the grid loses its last row.
        Commands.removeAt(row - 1);
        ShowCommands();
        SetCurrentRow(qMin(row, GridCommande->rowCount() - 1));
    }
    UpdateCommandButtons();
}

void TfrmGestionProcedure::PrepareCommandEditor(TfrmGestionCommande& editor, int mode) const {
    editor.EditMode = mode;
    if (mode == 2) {
        const qsizetype index = GridCommande->currentRow() - 1;
        editor.SetCommand(index >= 0 && index < Commands.size() ? Commands[index] : TCommand());
    }
}

void TfrmGestionProcedure::btnCreerClick() {
    PrepareCommandEditor(*frmGestionCommande, 1);
    if (frmGestionCommande->exec() != QDialog::Accepted)
        return;
    const int row = NextCommandRow();
    SetRowCommand(row, frmGestionCommande->Command());
    UpdateCommandButtons();
    SetCurrentRow(row);
}

void TfrmGestionProcedure::btnModifierClick() {
    const int row = GridCommande->currentRow();
    PrepareCommandEditor(*frmGestionCommande, 2);
    if (frmGestionCommande->exec() != QDialog::Accepted)
        return;
    SetRowCommand(row, frmGestionCommande->Command());
}

void TfrmGestionProcedure::btnSupprimerClick() {
    const MsgAnswer answer = ShowMessage(
        MsgKind::Warning,
        LangText("Confirmez la suppression de la commande.", "Confirm the deletion of the command."),
        MsgButtons::OkCancel);
    if (answer != MsgAnswer::Ok)
        return;
    DeleteCommandRow(GridCommande->currentRow());
}

void TfrmGestionProcedure::btnParcourirClick() {
    if (frmGetPath->exec() != QDialog::Accepted)
        return;
    const QString picked = frmGetPath->PickedDirectory();
    // The destination field holds 80 characters: a longer path would be cut into another
    // directory, so it is refused and the box keeps its text.
    if (picked.size() > txtDestDir->maxLength()) {
        ShowMessage(
            MsgKind::Error,
            LangText("Le répertoire de destination est invalide.", "The destination directory is invalid."),
            MsgButtons::Ok);
        txtDestDir->setFocus();
        return;
    }
    SetBoxText(txtDestDir, picked);
}

// Shows a failed check's error box; the dialog stays open.
static void ShowCheckError(const QString& french, const QString& english) {
    ShowMessage(MsgKind::Error, LangText(french, english), MsgButtons::Ok);
}

void TfrmGestionProcedure::btnOKClick() {
    if (TrimBlanks(txtProcName->text()).isEmpty()) {
        ShowCheckError("Le nom de la procédure est obligatoire.", "The procedure name is mandatory.");
        txtProcName->selectAll();
        txtProcName->setFocus();
        return;
    }
    const TProcedure edited = Procedure();
    const QString dest = TrimBlanks(edited.DestDir);
    // A directory picked through the picker may hold a character the parameter file
    // cannot store: it is as invalid as a malformed one. So is one whose "." or ".."
    // would lead the copies elsewhere, and one where a command's copies would land on
    // that command's own source (C:\DOCS saved to C:\).
    bool ownSource = false;
    for (const TCommand& command : edited.Commands) {
        const QString source = TrimBlanks(command.SourceDir);
        if (IsAcceptedDir(dest) && !source.isEmpty() &&
            CopiesLandOnSource(DirForPaths(source), DirForPaths(dest)))
            ownSource = true;
    }
    if (!IsAcceptedDir(dest) || ownSource) {
        ShowCheckError("Le répertoire de destination est invalide.", "The destination directory is invalid.");
        txtDestDir->selectAll();
        txtDestDir->setFocus();
        return;
    }
    if (CommandGridEmpty()) {
        ShowCheckError("La procédure doit comporter au moins une commande.",
                       "You must define at least one command.");
        txtDestDir->setFocus();
        return;
    }
    if (EditMode == 1 && ProcNameExists(txtProcName->text(), ProcNames)) {
        ShowCheckError("La procédure existe déjà.", "The procedure already exists.");
        txtProcName->selectAll();
        txtProcName->setFocus();
        return;
    }
    accept();
}

void TfrmGestionProcedure::btnAideClick() {
    ShowHelpTopic(HelpTopic);
}

void TfrmGestionProcedure::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window restored from being minimised also gets a show event; running FormActivate for it
    // would overwrite what the user has entered so far.
    if (event->spontaneous())
        return;
    CentreOnScreen(this);
    FormActivate();
}

// The width the grid's view loses to its vertical scroll bar, while the bar shows, comes
// off column 0.
void TfrmGestionProcedure::FitSourceColumn() {
    // With a frame of 1 the full view is 455 pixels. A scroll bar of 17 leaves 438, so 17 come off
    // and column 0 goes from 325 to 308; without the bar nothing is taken and it returns to 325.
    const int fullView = GridWidth - 2 * GridCommande->frameWidth();
    const int taken = qMax(0, fullView - GridCommande->viewport()->width());
    GridCommande->setColumnWidth(0, SourceColWidth - taken);
}

bool TfrmGestionProcedure::eventFilter(QObject* watched, QEvent* event) {
    // The view is resized when the scroll bar appears or goes, which is the moment to refit column
    // 0. The event is still passed on below, so the grid handles its own resize as usual.
    if (watched == GridCommande->viewport() && event->type() == QEvent::Resize)
        FitSourceColumn();
    return QDialog::eventFilter(watched, event);
}
