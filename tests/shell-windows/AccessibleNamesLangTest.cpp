// What a screen reader reads of every window, in the build's language: every control has
// a name, the controls without a text of their own are named after what they do, the
// value labels are read with their captions, and the procedure editor's command grid shows
// exactly its command rows.
#include "AllWindows.h"

#include "base/Format.h"
#include "controls/StringGrid.h"
#include "controls/StringGridAccessible.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The roles the first test demands a name for. Walk reaches interfaces of other roles too, such as
// table cells, but the test passes over them without a failure, so a control of a new kind is
// covered only once its role stands here.
const QList<QAccessible::Role> InteractiveRoles = {
    QAccessible::PushButton, QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::EditableText,
    QAccessible::ComboBox,   QAccessible::List,     QAccessible::Table,       QAccessible::Tree,
    QAccessible::SpinBox,    QAccessible::Slider,   QAccessible::ButtonMenu};

// Asks the accessibility interface, not the widget, so a name worked out by the interface counts
// as well as one set on the control. An object without an interface gives a placeholder text,
// which makes the comparison fail readably instead of going through a null pointer.
QString Name(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface != nullptr ? iface->text(QAccessible::Name) : "<no interface>";
}

// Every interface below root, depth first.
void Walk(QAccessibleInterface* iface, const std::function<void(QAccessibleInterface*)>& visit) {
    // child() may give null for an index; that branch then ends here and its siblings are still
    // visited.
    if (iface == nullptr)
        return;
    visit(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        Walk(iface->child(i), visit);
}

// Names an interface in a failure message. Items such as table cells may have no QObject of their
// own; for these the text climbs through the parents until one has an object, each step adding its
// role. It relies on such a parent existing, as parent() is not checked for null.
QString Describe(QAccessibleInterface* iface) {
    QObject* object = iface->object();
    if (object == nullptr)
        return QString("a child of %1 (role %2)").arg(Describe(iface->parent())).arg(int(iface->role()));
    return QString("%1 %2 (role %3)")
        .arg(object->metaObject()->className(), object->objectName())
        .arg(int(iface->role()));
}

// Adds nothing to the fixture but a suite name of its own. SetUp builds every window afresh for
// each test, so the drive chosen or the commands deleted in one test do not reach the next.
class AccessibleNamesLang : public AllWindows {};

TEST_F(AccessibleNamesLang, EveryControlOfEveryWindowHasAName) {
    // Counted across all windows. ForEachWindow hands over the main window twice, once for each of
    // its pages, so a control exposed both times is counted twice.
    int controls = 0;
    ForEachWindow([&](const QString& name, QWidget* window) {
        SCOPED_TRACE(name.toStdString());
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
        // An ASSERT inside a lambda leaves the lambda only: a window without an interface fails
        // here, and the windows after it are still looked at.
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text(QAccessible::Name), window->windowTitle());
        Walk(root, [&](QAccessibleInterface* iface) {
            if (!InteractiveRoles.contains(iface->role()))
                return;
            ++controls;
            // Trimmed first, so a name made of blanks alone fails like an empty one.
            EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty()) << Describe(iface).toStdString();
        });
    });
    // The walk reached the controls: the windows hold some forty of them.
    EXPECT_GE(controls, 40);
}

TEST_F(AccessibleNamesLang, ControlsWithoutATextOfTheirOwnAreNamedInTheBuildsLanguage) {
    ForEachWindow([](const QString&, QWidget*) {}); // every window shown once, as the user opens them
    struct Case {
        QObject* Control;
        QString Name;
    } cases[] = {
        {ProcEditor->btnParcourir, LangText("Choisir un répertoire", "Choose a directory")},
        {CommandEditor->btnParcourir, LangText("Choisir un répertoire", "Choose a directory")},
        {ProcEditor->txtProcName, LangText("Nom de la procédure", "Procedure name")},
        {ProcEditor->txtDestDir, LangText("Répertoire destination", "Destination directory")},
        {ProcEditor->GridCommande, LangText("Commandes", "Commands")},
        {CommandEditor->txtDir, LangText("Répertoire source", "Source directory")},
        {Main->lstProcedure, LangText("Procédures défines", "Defined procedures")},
        {Picker->FileListBox1, LangText("Fichiers", "Files")},
        {Picker->DirList, LangText("Répertoires", "Directories")},
        {Picker->DriveComboBox1->view(), LangText("Lecteurs", "Drives")},
        {Review->lstDiscardIn, LangText("Les fichiers suivants n'ont pas pu être sauvegardés",
                                        "The following files have not been saved")},
        {About->Image1, "Pelkano"},
        {Restore->btnParcourir, LangText("Choisir un répertoire", "Choose a directory")},
        {Restore->tvCopies, "Copies"},
        {Restore->lstNotRestored, LangText("Entrées non restaurées", "Entries not restored")},
        {Restore->pbRestore, LangText("Progression", "Progress")},
        {Verifier->lstDifferences, LangText("Différences", "Differences")},
        {Verifier->pbProgress, LangText("Progression", "Progress")},
        {Main->pbProgress, LangText("Avancement de la commande", "Command progress")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control->objectName().toStdString());
        EXPECT_EQ(Name(c.Control), c.Name);
    }
    // The drive list is read by its caption, the drive it shows as its value, and labelled by
    // its caption; its list drops down through it, and a drive chosen there is its value.
    QAccessibleInterface* drives = QAccessible::queryAccessibleInterface(Picker->DriveComboBox1);
    ASSERT_EQ(drives->role(), QAccessible::ComboBox);
    EXPECT_EQ(drives->text(QAccessible::Name), LangText("Lecteurs", "Drives"));
    EXPECT_EQ(drives->text(QAccessible::Value), "C:");
    // Stops the test unless there is exactly one child, as child(0) is used without a null check
    // next.
    ASSERT_EQ(drives->childCount(), 1);
    EXPECT_EQ(drives->child(0)->object(), Picker->DriveComboBox1->view());
    ASSERT_NE(drives->actionInterface(), nullptr);
    EXPECT_TRUE(
        drives->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    EXPECT_TRUE(drives->state().collapsed);
    // Changes the drive from code to show that the value follows while the name stays. If the list
    // had no Z:, findText would give -1, the box would have no current drive, and the value check
    // below would fail.
    Picker->DriveComboBox1->setCurrentIndex(Picker->DriveComboBox1->findText("Z:"));
    EXPECT_EQ(drives->text(QAccessible::Name), LangText("Lecteurs", "Drives"));
    EXPECT_EQ(drives->text(QAccessible::Value), "Z:");
    bool labelled = false;
    // A control may have several label relations, so one match among them is enough.
    for (const auto& [other, relation] : drives->relations(QAccessible::Label))
        labelled = labelled || other->object() == Picker->Label4;
    EXPECT_TRUE(labelled);

    // The directory list's header is hidden, but read all the same: it names the list.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(Picker->DirList);
    ASSERT_GT(tree->childCount(), 0);
    EXPECT_EQ(tree->child(0)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(tree->child(0)->text(QAccessible::Name), LangText("Répertoires", "Directories"));
}

TEST_F(AccessibleNamesLang, ValuesAreReadWithTheirCaptions) {
    std::vector<std::pair<QLabel*, QString>> expected;
    ForEachWindow([&](const QString& name, QWidget*) {
        // Read while the window shows them, as the user hears them.
        const auto read = [&](QLabel* label, const QString& caption) {
            SCOPED_TRACE(name.toStdString() + ": " + label->objectName().toStdString());
            // An empty label is read as its caption without a colon, so the text expected below
            // would not apply. The ASSERT ends this one read; the window's other labels are still
            // checked.
            ASSERT_FALSE(label->text().isEmpty());
            // The procedure label holding Daily is expected as "Name: Daily" in English, with
            // "Daily" alone as its value. simplified() turns line breaks and runs of blanks in the
            // label into single spaces, and both checks expect that form.
            EXPECT_EQ(Name(label), caption + ": " + label->text().simplified());
            EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Value),
                      label->text().simplified());
        };
        // These strings must match the names ForEachWindow passes. A name that matches no branch
        // is skipped silently, as main-procedures is, so renaming a window there without changing
        // it here would drop its checks with no failure.
        if (name == "main-run") {
            read(Main->lblProc, LangText("Nom", "Name"));
            read(Main->lblDest, LangText("Répertoire destination", "Destination directory"));
            read(Main->lblOptions, LangText("Options particulières", "Temporary options"));
            read(Main->lblSourcePath, LangText("Répertoire source", "Source directory"));
            read(Main->lblIncludeSubDir, LangText("Sauver les sous-répertoires", "Save all sub-directories"));
            read(Main->lblArcFilesOnly,
                 LangText("Sauver les fichiers modifiés seulement", "Save only modified files"));
            read(Main->lblStatus, LangText("Progression", "Progress"));
        } else if (name == "directory-picker") {
            read(Picker->lblRepertoire, LangText("Répertoire courant", "Current directory"));
        } else if (name == "run-options") {
            read(RunOptions->lblProcedure, LangText("Procédure", "Procedure"));
            read(RunOptions->lblDestPath, LangText("Répertoire destination", "Destination directory"));
        } else if (name == "review") {
            read(Review->lblNombre, LangText("Nombre", "Number"));
            // 1234 is the entry count SetUp gives to ReviewSession; the two must change together.
            EXPECT_EQ(Review->lblNombre->text(), FormatThousands(1234));
            read(Review->lblTaille, LangText("Taille", "Size"));
        } else if (name == "summary") {
            read(Summary->lblNbFichiers, LangText("Nombre de fichiers sauvegardés", "Number of saved files"));
            read(Summary->lblSizeFichiers,
                 LangText("Taille des fichiers sauvegardés", "Total size of saved files"));
        } else if (name == "about") {
            read(About->lblVersion, "Version");
        } else if (name == "schedule") {
            read(Schedule->lblProcedure, LangText("Procédure", "Procedure"));
        } else if (name == "restore") {
            read(Restore->lblProcedure, LangText("Procédure", "Procedure"));
            read(Restore->lblDestPath, LangText("Répertoire destination", "Destination directory"));
        } else if (name == "verify") {
            read(Verifier->lblProcedure, LangText("Procédure", "Procedure"));
            read(Verifier->lblDestPath, LangText("Répertoire destination", "Destination directory"));
            // ForEachWindow writes this text with VerifyTotalsText just before it hands the window
            // over.
            read(Verifier->lblStatus, LangText("État", "Status"));
        }
    });
    // An empty value is read as its caption alone: the run page before a run.
    Main->lblSourcePath->clear();
    // The label still held the path set by ShowRunPage until it was cleared. With no value, the
    // colon has to go too.
    EXPECT_EQ(Name(Main->lblSourcePath), LangText("Répertoire source", "Source directory"));
    Main->lblStatus->clear();
    EXPECT_EQ(Name(Main->lblStatus), LangText("Progression", "Progress"));
}

// The rows of the procedure editor's grid as a screen reader sees them.
QStringList ExposedRows(QAccessibleTableInterface* table) {
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            QAccessibleInterface* cell = table->cellAt(row, column);
            cells << (cell != nullptr ? cell->text(QAccessible::Name) : "<none>");
        }
        rows << cells.join('|');
    }
    return rows;
}

QStringList GridRows(const TfrmGestionProcedure& editor) {
    QStringList rows;
    // Starts at 1 because row 0 of the grid holds the column titles.
    for (int row = 1; row < editor.GridCommande->rowCount(); ++row)
        rows << editor.Cell(row, 0) + "|" + editor.Cell(row, 1) + "|" + editor.Cell(row, 2);
    return rows;
}

TEST_F(AccessibleNamesLang, CommandGridShowsExactlyItsCommandRows) {
    Main->PrepareProcEditor(*ProcEditor, 2);
    ProcEditor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ProcEditor.get()));
    QTableWidget* grid = ProcEditor->GridCommande;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(iface, nullptr);
    ASSERT_EQ(iface->role(), QAccessible::Table);
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_NE(table, nullptr);

    const QString yes = YesNoText(true);
    const QString no = YesNoText(false);
    // The three command lines SetUp writes, in file order. The first digit of a line's flags is
    // the sub-directories column and the second the modified files column: 11 gives yes and yes,
    // 00 no and no, 10 yes and no.
    const QStringList commands = {"C:\\DATA|" + yes + "|" + yes, "C:\\MAIL|" + no + "|" + no,
                                  "C:\\DATA\\LETTERS|" + yes + "|" + no};
    // Checks the editor's own cells first, so that a later mismatch points to what the accessible
    // table makes of them.
    ASSERT_EQ(GridRows(*ProcEditor), commands);
    // The grid itself has four rows here, the title row included; the accessible table counts one
    // less.
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(ExposedRows(table), commands);

    // The titles are the column headers, and nothing else reads them: the hidden title row
    // is not a row of the table.
    const QStringList titles = {LangText("Répertoire de départ", "Source directory"),
                                LangText("Sous-rép.", "Sub-dir."), LangText("Modifiés", "Mofified")};
    // Three column headers come first, as children 0 to 2, then nine cells row by row, twelve in
    // all.
    ASSERT_EQ(iface->childCount(), 3 + 3 * 3);
    for (int i = 0; i < iface->childCount(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* child = iface->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(iface->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), iface);
        if (i < 3) {
            EXPECT_EQ(child->role(), QAccessible::ColumnHeader);
            EXPECT_EQ(child->text(QAccessible::Name), titles[i]);
            continue;
        }
        EXPECT_EQ(child->role(), QAccessible::Cell);
        EXPECT_FALSE(child->state().invisible);
        QAccessibleTableCellInterface* cell = child->tableCellInterface();
        ASSERT_NE(cell, nullptr);
        // Child 7, for example, gives 7 / 3 - 1 = 1 and 7 % 3 = 1: the second command's
        // sub-directories cell.
        EXPECT_EQ(cell->rowIndex(), i / 3 - 1);
        EXPECT_EQ(cell->columnIndex(), i % 3);
        EXPECT_EQ(child->text(QAccessible::Name), commands[i / 3 - 1].split('|')[i % 3]);
        ASSERT_EQ(cell->columnHeaderCells().size(), 1);
        EXPECT_EQ(cell->columnHeaderCells()[0]->text(QAccessible::Name), titles[i % 3]);
        // Each cell lies where the grid draws it.
        const QRect drawn = grid->visualRect(grid->model()->index(i / 3, i % 3));
        // The grid's row is i / 3, one more than the accessible row, because of the title row.
        // visualRect answers in viewport coordinates and an accessible rectangle is in screen
        // coordinates, so the corner is mapped and the size kept.
        EXPECT_EQ(child->rect(), QRect(grid->viewport()->mapToGlobal(drawn.topLeft()), drawn.size()));
    }
    // filter keeps the rows containing the title anywhere, so an empty result means no row exposes
    // it.
    EXPECT_EQ(ExposedRows(table).filter(titles[0]), QStringList());

    // The current row is the selected row, as the screen reader is told; choosing a row
    // through it makes that command current.
    grid->setFocus();
    // Grid row 2 is accessible row 1, the C:\MAIL command.
    grid->setCurrentCell(2, 0);
    EXPECT_EQ(table->selectedRows(), QList<int>{1});
    EXPECT_TRUE(table->isRowSelected(1));
    EXPECT_FALSE(table->isRowSelected(0));
    QAccessibleInterface* focused = iface->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), "C:\\MAIL");
    EXPECT_TRUE(focused->state().focused);
    EXPECT_TRUE(focused->state().selected);
    // The same shift the other way: accessible row 2 makes grid row 3 current.
    EXPECT_TRUE(table->selectRow(2));
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(table->selectedRows(), QList<int>{2});
    // Accessible rows run from 0 to 2, so row 3 is refused and the current row stays as it was.
    EXPECT_FALSE(table->selectRow(3));
    EXPECT_EQ(grid->currentRow(), 3);

    // The grid announces its current cell by the same numbering.
    const auto* stringGrid = qobject_cast<TStringGrid*>(grid);
    ASSERT_NE(stringGrid, nullptr);
    // With three columns, the cell at grid row r and column c is child 3 * r + c, so row 3, column
    // 0 would be child 9. An index numbered otherwise would announce a different cell from the one
    // that has the focus.
    EXPECT_EQ(iface->child(GridAccessibleChildIndex(stringGrid, grid->currentIndex())), iface->focusChild());

    // Deleting a command leaves the others, and deleting the last leaves the one empty
    // row the grid keeps for the next command.
    ProcEditor->DeleteCommandRow(2);
    // DeleteCommandRow takes the grid's row number, so 2 removes C:\MAIL. The table interface
    // fetched before the deletion is read again and must follow the change.
    EXPECT_EQ(ExposedRows(table), QStringList({commands[0], commands[2]}));
    ProcEditor->ResetCommandGrid();
    EXPECT_EQ(ExposedRows(table), QStringList{"||"});
    ProcEditor->hide();
}

} // namespace
