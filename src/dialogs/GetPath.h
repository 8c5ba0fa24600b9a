#pragma once
// TfrmGetPath: the directory picker. The drive list, the directory list and the file list
// follow each other; OK returns the directory that is open in the directory list.

#include <QDialog>
#include <QString>

class QComboBox;
class QFontMetrics;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmGetPath : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGetPath(QWidget* parent = nullptr);

    QLabel* lblRepertoire = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QListWidget* FileListBox1 = nullptr;
    QTreeWidget* DirList = nullptr;
    QComboBox* DriveComboBox1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAnnuler = nullptr;

    // The directory open in DirList, full DOS path: "C:\DATA", a drive root "C:\".
    QString Directory() const;
    // The open directory as the callers' boxes take it, in upper case, except a name
    // whose upper-case form would reach another host folder than the one open here (two
    // folders "data" and "DATA"): that name keeps its host letter case, so that the path
    // reaches exactly the folder picked.
    QString PickedDirectory() const;
    // Opens dir (a full DOS path) in the three lists.
    void OpenDirectory(const QString& dir);

    void FormCreate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void DriveComboBox1Change();
    void DirListOpen(QTreeWidgetItem* item);
    void FillDirList();
    void FillFileList();
    void ShowDirectoryLabel();

    QString CurrentDir;         // the open directory, "C:\" or "C:\DATA"
    QString LastDirOfDrive[26]; // per drive, the directory last open there
};

extern TfrmGetPath* frmGetPath;

// The path as shown in a width: the leading directories after the drive give way to an
// ellipsis ("C:\\...\\SUB\\DIR") until it fits.
QString ShortenPathForWidth(const QString& path, const QFontMetrics& metrics, int width);
