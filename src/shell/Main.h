#pragma once
// TfrmMain: the main window, a notebook of two pages (the procedure list, the run page).
// It owns the lists the rest of the program works on, and is the display a run tells what
// it does.

#include "base/TextList.h"
#include "shell/Run.h"
#include "store/ParFile.h"

#include <QWidget>

#include <memory>

class QGroupBox;
class QLabel;
class QAction;
class QListWidget;
class QMenu;
class QStackedWidget;
class QToolButton;
class QPushButton;
class QProgressBar;
class QFrame;
class TProgressLabel;
class TfrmGestionProcedure;
class TRunSession;
struct TRunState;

class TfrmMain : public QWidget, public TRunWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Procedure list page (page 0).
    QStackedWidget* Notebook = nullptr;
    QFrame* Panel1 = nullptr;
    QToolButton* btnQuitterMain = nullptr;
    QToolButton* btnGO = nullptr;
    QToolButton* btnAbout = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QListWidget* lstProcedure = nullptr;
    QPushButton* btnMod = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDel = nullptr;
    QFrame* Panel4 = nullptr;
    QLabel* Label1 = nullptr;
    // The procedure list's context menu. (MainMenu.cpp)
    QMenu* mnuProcedure = nullptr;
    QAction* mnuRestore = nullptr;
    QAction* mnuVerify = nullptr;
    QAction* mnuSchedule = nullptr;

    // Run page (page 1).
    QFrame* Panel3 = nullptr;
    QToolButton* btnQuitterEnCours = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lblProc = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* lblDest = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* lblOptions = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblSourcePath = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* lblIncludeSubDir = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* lblArcFilesOnly = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* panel9 = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* pbProgress = nullptr; // how far the current command is

    // Hidden lists.
    TextList lstParms{ParListCapacity};
    TextList lstDiscardIn;
    TextList lstDiscardOut;

    // The lists a run of this window works on.
    TRunLists RunLists() { return {lstParms, lstDiscardIn, lstDiscardOut}; }

    // Whether the program is to end (Quit, the close command, the end of a run, another
    // instance): main() ends it once the event loop is left.
    bool ProgramEndAsked() const { return EndAsked; }

    // The procedure names in list order (the texts of lstProcedure's entries).
    QStringList ProcedureNames() const;

    void FormCreate();
    void UpdateButtons();
    void lstProcedureClick();
    // False, with the stop shown and the program's end asked for, when another instance
    // runs on the program folder.
    bool CheckPrevInstance();
    void btnGOClick();
    // Hands the procedure editor what it works on in a mode (1 add, 2 modify the selected
    // procedure): the procedure names and, to modify, the selected procedure. (MainEdit.cpp)
    void PrepareProcEditor(TfrmGestionProcedure& editor, int mode) const;
    void btnAddClick(); // MainEdit.cpp
    void btnModClick(); // MainEdit.cpp
    void btnDelClick(); // MainEdit.cpp
    void btnAboutClick();
    // Opens the restore window for the selected procedure, once its copies can be read.
    void mnuRestoreClick();  // MainMenu.cpp
    void mnuVerifyClick();   // MainMenu.cpp
    void mnuScheduleClick(); // MainMenu.cpp
    void btnQuitterEnCoursClick();

    // Sets the window's outer height (frame included where the frame is known): 247 for
    // the procedure list page at creation, 355 for a run. The client width stays 407.
    void SetOuterHeight(int height);
    // The index of the selected entry of lstProcedure, or -1 when none is selected.
    int SelectedIndex() const;

    // The run page for the run the state describes: its procedure and options shown, the
    // command labels and the status line empty, the procedure page's controls disabled.
    void ShowRunPage(const TRunState& state) override;
    // The run page's command labels and status line.
    void CommandStarted(const TCommand& command) override;
    void ShowProgress(qint64 count, qint64 size) override;
    void ShowWork(qint64 done, qint64 found) override;
    void FlushProgress() override;
    void SetSessionUnderWay(TRunSession* session) override;

signals:
    // The program is to end: the event loop is left, and main() ends it.
    void ProgramEndAsking();

protected:
    void closeEvent(QCloseEvent* event) override; // FormCloseQuery
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void BuildProcedurePage();
    void BuildRunPage();
    void BuildProcedureMenu();                 // MainMenu.cpp
    void PopUpProcedureMenu(const QPoint& at); // MainMenu.cpp, at a point of the list's viewport
    void SetTexts();
    void ApplyOuterHeight();
    // Asks for the program's end: a run under way is cancelled at its next step first.
    void AskProgramEnd();
    int OuterHeight = 247;
    bool EndAsked = false;
    TRunSession* Session = nullptr;         // the run under way
    std::unique_ptr<TProgressLabel> Status; // lblStatus
};

extern TfrmMain* frmMain;

// Removes the selected entry of lstProcedure (when lstParms is not empty) and the lines
// of the procedure named name. When no line has that name, the error box "Parameters
// access error." is shown and false returned: the caller ends the program. (MainEdit.cpp)
bool DeleteProcLines(TextList& lstParms, QListWidget* lstProcedure, const QString& name);
