// The directory picker: a drive list, a directory list showing the open directory's path
// and sub-directories, and a disabled list of the open directory's files, all read through
// the DOS path layer so that they show exactly what the program's paths will reach. Names
// are shown as the review shows them (DosReadablePath); the paths behind them stay exact.
#include "dialogs/GetPath.h"

#include "base/Texts.h"
#include "controls/AccessibleNames.h"
#include "controls/DialogSetup.h"
#include "controls/FixedColours.h"
#include "controls/StdButtons.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFind.h"
#include "platform/DosNames.h"
#include "platform/DosPath.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

TfrmGetPath* frmGetPath = nullptr;

namespace {

constexpr int ClientWidth = 457;
constexpr int ClientHeight = 203;
constexpr int DirLineHeight = 16;
constexpr int FileLineHeight = 13;
// Each level of the tree is indented by LevelIndent, but all levels together by no more
// than MaxIndent, so that the names of a deep path keep the list's width.
constexpr int LevelIndent = 12;
constexpr int MaxIndent = 60;
constexpr int PathRole = Qt::UserRole;

// "C:\" stays as it is; "C:\DATA\" loses its last backslash.
QString WithoutTrailingBackslash(const QString& dir) {
    if (dir.size() > 3 && dir.endsWith('\\'))
        return dir.left(dir.size() - 1);
    return dir;
}

QString ChildPath(const QString& dir, const QString& name) {
    return dir.endsWith('\\') ? dir + name : dir + '\\' + name;
}

// The names in dir of the entries that are (or are not) directories, "." and ".." left
// out, sorted as a user reads them. A directory that cannot be listed gives no names.
QStringList ListNames(const QString& dir, bool directories) {
    QStringList names;
    DosFind find;
    DosDirEntry entry;
    for (DosFindStatus status = find.FindFirst(ChildPath(dir, "*.*"), faAnyFile, entry);
         status == DosFindStatus::Found; status = find.FindNext(entry)) {
        const bool isDir = (entry.Attr & faDirectory) != 0;
        if (isDir != directories || entry.Name == "." || entry.Name == "..")
            continue;
        // A colon of a host name is picked as the colon a user types, which reaches it.
        names.append(DosTypedPath(entry.Name));
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Lines of a fixed height, whatever the font asks for.
class FixedLineDelegate : public QStyledItemDelegate {
public:
    FixedLineDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), Height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), Height);
    }

private:
    int Height;
};

// The directory tree is always fully open and opens entries by double click only, so it
// draws no expand marks.
class DirectoryTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};

// The host folder of a drive, as its tool tip in the drive list.
QString DriveToolTip(QChar letter) {
    const DosDriveInfo drive = DosDriveOf(QString(letter) + ":\\");
    if (drive.Ready)
        return QFile::decodeName(drive.Folder);
    return QFile::decodeName(drive.Folder) + LangText(" (lecteur non prêt)", " (drive not ready)");
}

int DriveIndex(QChar letter) {
    const char16_t c = UpperAZ(QString(letter)).at(0).unicode();
    return (c >= u'A' && c <= u'Z') ? c - u'A' : -1;
}

} // namespace

// A last name too long alone is cut at its end.
QString ShortenPathForWidth(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    QStringList parts = path.split('\\', Qt::SkipEmptyParts);
    if (parts.size() <= 2)
        return metrics.elidedText(path, Qt::ElideRight, width);
    const QString drive = parts.takeFirst();
    QString shortened;
    while (parts.size() > 1) {
        parts.removeFirst();
        shortened = drive + "\\...\\" + parts.join('\\');
        if (metrics.horizontalAdvance(shortened) <= width)
            return shortened;
    }
    return metrics.elidedText(shortened, Qt::ElideRight, width);
}

TfrmGetPath::TfrmGetPath(QWidget* parent) : QDialog(parent) {
    setObjectName("frmGetPath");
    SetFixedDialogFrame(this, ClientWidth, ClientHeight, DialogFrame::TitleAndCloseOnly);
    SetBoldText(this); // as in the program's other dialogs

    lblRepertoire = NewPlainLabel(this, "lblRepertoire", QRect(8, 6, 441, 18));
    SetFixedColour(lblRepertoire, QPalette::WindowText, QColor(0x80, 0, 0)); // maroon
    ReadValueWithCaption(lblRepertoire, LangText("Répertoire courant", "Current directory"));

    Label3 = new QLabel(this);
    Label3->setObjectName("Label3");
    Label3->setGeometry(8, 28, 150, 16);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName("FileListBox1");
    FileListBox1->setGeometry(8, 46, 150, 100);
    SetFixedColour(FileListBox1, QPalette::Text, QColor(0xC0, 0xC0, 0xC0), QPalette::Base); // silver
    FileListBox1->setUniformItemSizes(true);
    FileListBox1->setItemDelegate(new FixedLineDelegate(FileLineHeight, FileListBox1));
    FileListBox1->setEnabled(false);
    FileListBox1->setFocusPolicy(Qt::NoFocus);
    Label3->setBuddy(FileListBox1);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(166, 28, 180, 16);
    DirList = new DirectoryTree(this);
    DirList->setObjectName("DirList");
    DirList->setGeometry(166, 46, 180, 149);
    DirList->setHeaderHidden(true);
    DirList->setRootIsDecorated(false);
    DirList->setItemsExpandable(false);
    DirList->setExpandsOnDoubleClick(false);
    DirList->setIndentation(LevelIndent);
    // A name wider than the list is read by scrolling sideways, never cut.
    DirList->header()->setStretchLastSection(false);
    DirList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    DirList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    DirList->setUniformRowHeights(true);
    DirList->setItemDelegate(new FixedLineDelegate(DirLineHeight, DirList));
    DirList->installEventFilter(this);
    Label1->setBuddy(DirList);

    Label4 = new QLabel(this);
    Label4->setObjectName("Label4");
    Label4->setGeometry(8, 152, 150, 16);
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName("DriveComboBox1");
    DriveComboBox1->setGeometry(8, 170, 150, 25);
    Label4->setBuddy(DriveComboBox1);

    btnOK = PlaceKindButton(this, BtnKind::Ok, "btnOK", QRect(356, 46, 93, 30));
    btnOK->setDefault(true);
    btnAnnuler = PlaceKindButton(this, BtnKind::Cancel, "btnAnnuler", QRect(356, 84, 93, 30));

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(DirList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { DirListOpen(item); });
    connect(DriveComboBox1, &QComboBox::activated, this, [this] { DriveComboBox1Change(); });

    FormCreate();
}

void TfrmGetPath::FormCreate() {
    setWindowTitle(LangText("Sélectionner un répertoire", "Select directory"));
    Label3->setText(LangText("Fichiers:", "Files:"));
    Label1->setText(LangText("&Répertoires:", "&Directories:"));
    Label4->setText(LangText("&Lecteurs:", "Dri&ves:"));
    NameAfterCaption(FileListBox1, Label3->text());
    NameAfterCaption(DirList, Label1->text());
    DirList->setHeaderLabel(NameFromCaption(Label1->text())); // read for its hidden header
    // The drive list is named by its caption, the drive it shows being its value.
    NameDropDownList(DriveComboBox1, Label4->text());
    NameAfterCaption(DriveComboBox1->view(), Label4->text());
}

QString TfrmGetPath::Directory() const {
    if (CurrentDir.isEmpty())
        return WithoutTrailingBackslash(DosCurrentDir());
    return CurrentDir;
}

QString TfrmGetPath::PickedDirectory() const {
    const QStringList parts = Directory().split('\\', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    QString picked = UpperAZ(parts.first()) + '\\';
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // `picked` reaches the same folder as the open path so far, and the host name
        // itself is matched exactly: compare what the upper-case name would reach.
        const QString upper = ChildPath(picked, UpperAZ(parts[i]));
        const QString exact = ChildPath(picked, parts[i]);
        DosFileId upperId;
        DosFileId exactId;
        const bool other =
            DosGetFileId(exact, exactId) && DosGetFileId(upper, upperId) && !(upperId == exactId);
        picked = other ? exact : upper;
    }
    return picked;
}

void TfrmGetPath::OpenDirectory(const QString& dir) {
    CurrentDir = WithoutTrailingBackslash(dir);
    const int drive = DriveIndex(CurrentDir.isEmpty() ? QChar() : CurrentDir.at(0));
    if (drive >= 0)
        LastDirOfDrive[drive] = CurrentDir;

    // The drive list shows the mapped drives, the open directory's drive selected; each
    // drive's host folder is its tool tip, and the list's own is the selected drive's.
    DriveComboBox1->clear();
    const QString drives = DosMappedDrives();
    for (QChar letter : drives) {
        DriveComboBox1->addItem(QString(letter) + ':', QString(letter));
        DriveComboBox1->setItemData(DriveComboBox1->count() - 1, DriveToolTip(letter), Qt::ToolTipRole);
        if (DriveIndex(letter) == drive)
            DriveComboBox1->setCurrentIndex(DriveComboBox1->count() - 1);
    }
    DriveComboBox1->setToolTip(DriveComboBox1->currentData(Qt::ToolTipRole).toString());
    FillDirList();
    FillFileList();
    ShowDirectoryLabel();
}

void TfrmGetPath::DriveComboBox1Change() {
    const QString letter = DriveComboBox1->currentData().toString();
    const int drive = DriveIndex(letter.isEmpty() ? QChar() : letter.at(0));
    if (drive < 0)
        return;
    const QString last = LastDirOfDrive[drive];
    OpenDirectory(last.isEmpty() ? letter + ":\\" : last);
    DirList->setFocus();
}

void TfrmGetPath::DirListOpen(QTreeWidgetItem* item) {
    if (item == nullptr)
        return;
    OpenDirectory(item->data(0, PathRole).toString());
}

// The tree of the open directory: the drive root, each directory on its path, the open
// one, then its sub-directories. The open directory is the current item.
void TfrmGetPath::FillDirList() {
    DirList->clear();
    const QStyle* style = DirList->style();
    const QIcon openIcon = style->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style->standardIcon(QStyle::SP_DirClosedIcon);
    const auto newItem = [&](QTreeWidgetItem* parentItem, const QString& text, const QString& path,
                             const QIcon& icon) {
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(DirList);
        item->setText(0, DosReadablePath(text));
        item->setIcon(0, icon);
        item->setData(0, PathRole, path);
        return item;
    };

    const QStringList parts = CurrentDir.split('\\', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    // The open directory's sub-directories stand one level below its own.
    const int levels = int(parts.size());
    DirList->setIndentation(qMin(LevelIndent, MaxIndent / levels));
    QString path = parts.first() + '\\';
    QTreeWidgetItem* open = newItem(nullptr, path, path, openIcon);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        path = ChildPath(path, parts[i]);
        open = newItem(open, parts[i], path, openIcon);
    }
    for (const QString& name : ListNames(CurrentDir, true))
        newItem(open, name, ChildPath(CurrentDir, name), closedIcon);
    DirList->expandAll();
    DirList->setCurrentItem(open);
    DirList->scrollToItem(open);
}

void TfrmGetPath::FillFileList() {
    FileListBox1->clear();
    for (const QString& name : ListNames(CurrentDir, false)) {
        new QListWidgetItem(DosReadablePath(name), FileListBox1);
    }
}

void TfrmGetPath::ShowDirectoryLabel() {
    lblRepertoire->setText(
        ShortenPathForWidth(DosReadablePath(CurrentDir), lblRepertoire->fontMetrics(), DirList->width()));
}

bool TfrmGetPath::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the directory list opens the highlighted entry, so that the keyboard
    // browses; on the open directory itself, with nothing else highlighted, it is OK.
    if (watched == DirList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QTreeWidgetItem* item = DirList->currentItem();
            if (item == nullptr || item->data(0, PathRole).toString() == CurrentDir)
                btnOK->click();
            else
                DirListOpen(item);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmGetPath::showEvent(QShowEvent* event) {
    // The first showing opens the program's current directory; later ones keep where the
    // previous showing ended, listed afresh so that changes on disk since then show. The
    // drive table is read again too: a drive mapped since the program started is listed.
    if (!event->spontaneous()) {
        DosReadDrivesAgain();
        OpenDirectory(CurrentDir.isEmpty() ? DosCurrentDir() : CurrentDir);
        CentreOnScreen(this);
    }
    QDialog::showEvent(event);
    DirList->setFocus();
}
