// The main window: the procedure list page, where procedures are picked, edited and
// started, and the run page, on which a running backup shows its progress.
#include "shell/Main.h"

#include "base/RunState.h"
#include "base/RunStep.h"
#include "base/Texts.h"
#include "controls/AccessibleNames.h"
#include "controls/DialogSetup.h"
#include "controls/ProgressLabel.h"
#include "controls/StdButtons.h"
#include "dialogs/About.h"
#include "engine/RunSession.h"
#include "platform/Help.h"
#include "platform/HostFile.h"
#include "platform/Instance.h"
#include "platform/MsgBox.h"
#include "shell/Run.h"
#include "store/ParFile.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;

namespace {

constexpr int ClientWidth = 407;
constexpr int CreationHeight = 247;
constexpr int RunPageOuterHeight = 355;
constexpr int HelpTopicMain = 10;

template <typename Widget> Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QFrame* NewPanel(QWidget* parent, const char* name, QFrame::Shadow shadow = QFrame::Raised) {
    auto* panel = Named(new QFrame(parent), name);
    panel->setFrameStyle(QFrame::Panel | shadow);
    return panel;
}

// A notebook page whose controls stand from top to bottom.
QVBoxLayout* NewPage(QStackedWidget* notebook, const char* name) {
    auto* page = Named(new QWidget(notebook), name);
    notebook->addWidget(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    return layout;
}

// The contents of a group box or panel, with the given margins.
template <typename Layout> Layout* NewInside(QWidget* owner, int horizontal, int top, int bottom) {
    auto* layout = new Layout(owner);
    layout->setContentsMargins(horizontal, top, horizontal, bottom);
    layout->setSpacing(2);
    return layout;
}

// A large button of the button bars: the picture above its caption.
QToolButton* NewLargeButton(QWidget* parent, const char* name, const QString& picture) {
    auto* button = Named(new QToolButton(parent), name);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(ProgramIcon(picture));
    button->setIconSize(QSize(32, 32));
    button->setFixedSize(112, 58);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// A label that shows a value: a long value is cut at the window's edge instead of
// widening the window.
QLabel* NewValueLabel(QWidget* parent, const char* name) {
    auto* label = Named(new QLabel(parent), name);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* NewCaption(QWidget* parent, const char* name,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = Named(new QLabel(parent), name);
    label->setAlignment(alignment);
    return label;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmMain");
    // Single border with a system menu and a minimise box, no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName("Notebook");
    BuildProcedurePage();
    BuildRunPage();
    BuildProcedureMenu();

    connect(btnQuitterMain, &QToolButton::clicked, this, &TfrmMain::btnQuitterEnCoursClick);
    connect(btnQuitterEnCours, &QToolButton::clicked, this, &TfrmMain::btnQuitterEnCoursClick);
    connect(btnGO, &QToolButton::clicked, this, &TfrmMain::btnGOClick);
    connect(btnAbout, &QToolButton::clicked, this, &TfrmMain::btnAboutClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmMain::btnModClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMain::btnAddClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmMain::btnDelClick);
    // The list keeps one selected entry while it has any: a click on its blank area, or
    // Ctrl+click on the selected entry, would leave none, so the current entry (the one
    // with the focus frame) is selected again before the buttons follow.
    connect(lstProcedure, &QListWidget::itemSelectionChanged, this, [this] {
        if (!lstProcedure->selectedItems().isEmpty() || lstProcedure->count() == 0)
            return;
        const int current = lstProcedure->currentRow();
        lstProcedure->item(current >= 0 ? current : 0)->setSelected(true);
    });
    // Mouse and keyboard both move the selection; the buttons and CurProcName follow it.
    connect(lstProcedure, &QListWidget::itemSelectionChanged, this, &TfrmMain::lstProcedureClick);
    // A name too long for the list's width is shown whole as its entry's tool tip.
    connect(lstProcedure->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row)
                    lstProcedure->item(row)->setToolTip(lstProcedure->item(row)->text());
            });

    Status = std::make_unique<TProgressLabel>(lblStatus, pbProgress);
    HookHelpKey(this, [] { ShowHelpTopic(HelpTopicMain); });

    FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::BuildProcedurePage() {
    QVBoxLayout* page = NewPage(Notebook, "PageProcedures");
    QWidget* owner = page->parentWidget();

    Panel1 = NewPanel(owner, "Panel1");
    auto* bar = NewInside<QHBoxLayout>(Panel1, 4, 3, 3);
    bar->setSpacing(6);
    btnQuitterMain = NewLargeButton(Panel1, "btnQuitterMain", "quit");
    btnGO = NewLargeButton(Panel1, "btnGO", "go");
    btnAbout = NewLargeButton(Panel1, "btnAbout", "about");
    for (QToolButton* button : {btnQuitterMain, btnGO, btnAbout})
        bar->addWidget(button);
    bar->addStretch();
    page->addWidget(Panel1);

    GroupBox4 = Named(new QGroupBox(owner), "GroupBox4");
    auto* group = NewInside<QHBoxLayout>(GroupBox4, 6, 2, 6);
    group->setSpacing(6);
    lstProcedure = Named(new QListWidget(GroupBox4), "lstProcedure");
    lstProcedure->setSelectionMode(QAbstractItemView::SingleSelection);
    lstProcedure->setUniformItemSizes(true);
    group->addWidget(lstProcedure, 1);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    btnMod = Named(new QPushButton(GroupBox4), "btnMod");
    btnAdd = Named(new QPushButton(GroupBox4), "btnAdd");
    btnDel = Named(new QPushButton(GroupBox4), "btnDel");
    for (QPushButton* button : {btnMod, btnAdd, btnDel}) {
        button->setFixedWidth(96);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    group->addLayout(buttons);
    page->addWidget(GroupBox4, 1);

    Panel4 = NewPanel(owner, "Panel4");
    Label1 = NewCaption(Panel4, "Label1");
    NewInside<QHBoxLayout>(Panel4, 6, 1, 1)->addWidget(Label1);
    page->addWidget(Panel4);
}

void TfrmMain::BuildRunPage() {
    QVBoxLayout* page = NewPage(Notebook, "PageRun");
    QWidget* owner = page->parentWidget();

    Panel3 = NewPanel(owner, "Panel3");
    auto* bar = NewInside<QHBoxLayout>(Panel3, 4, 3, 3);
    btnQuitterEnCours = NewLargeButton(Panel3, "btnQuitterEnCours", "quit");
    bar->addWidget(btnQuitterEnCours);
    bar->addStretch();
    page->addWidget(Panel3);

    GroupBox1 = Named(new QGroupBox(owner), "GroupBox1");
    auto* procedure = NewInside<QGridLayout>(GroupBox1, 8, 2, 4);
    Label4 = NewCaption(GroupBox1, "Label4");
    lblProc = NewValueLabel(GroupBox1, "lblProc");
    Label5 = NewCaption(GroupBox1, "Label5");
    lblDest = NewValueLabel(GroupBox1, "lblDest");
    procedure->addWidget(Label4, 0, 0);
    procedure->addWidget(lblProc, 0, 1);
    procedure->addWidget(Label5, 1, 0);
    procedure->addWidget(lblDest, 1, 1);
    procedure->setHorizontalSpacing(6);
    procedure->setColumnStretch(1, 1);
    page->addWidget(GroupBox1);

    GroupBox2 = Named(new QGroupBox(owner), "GroupBox2");
    lblOptions = NewValueLabel(GroupBox2, "lblOptions");
    // Room for the two option lines, whichever are shown.
    lblOptions->setMinimumHeight(2 * lblOptions->fontMetrics().lineSpacing());
    lblOptions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NewInside<QVBoxLayout>(GroupBox2, 8, 2, 4)->addWidget(lblOptions);
    page->addWidget(GroupBox2);

    GroupBox3 = Named(new QGroupBox(owner), "GroupBox3");
    auto* command = NewInside<QVBoxLayout>(GroupBox3, 8, 2, 4);
    Label2 = NewCaption(GroupBox3, "Label2");
    lblSourcePath = NewValueLabel(GroupBox3, "lblSourcePath");
    auto* source = new QHBoxLayout;
    source->setSpacing(6);
    source->addWidget(Label2);
    source->addWidget(lblSourcePath, 1);
    command->addLayout(source);
    // The option captions are right-aligned against their values at the right edge.
    Label10 = NewCaption(GroupBox3, "Label10", Qt::AlignRight | Qt::AlignVCenter);
    lblIncludeSubDir = NewCaption(GroupBox3, "lblIncludeSubDir");
    Label14 = NewCaption(GroupBox3, "Label14", Qt::AlignRight | Qt::AlignVCenter);
    lblArcFilesOnly = NewCaption(GroupBox3, "lblArcFilesOnly");
    // Room for the longer of the yes/no words.
    const QFontMetrics metrics = lblIncludeSubDir->fontMetrics();
    const int flagWidth =
        qMax(metrics.horizontalAdvance(YesNoText(true)), metrics.horizontalAdvance(YesNoText(false))) + 8;
    for (auto [caption, value] :
         {std::pair{Label10, lblIncludeSubDir}, std::pair{Label14, lblArcFilesOnly}}) {
        value->setFixedWidth(flagWidth);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(caption, 1);
        row->addWidget(value);
        command->addLayout(row);
    }
    page->addWidget(GroupBox3);

    pbProgress = Named(new QProgressBar(owner), "pbProgress");
    pbProgress->setTextVisible(false);
    pbProgress->setFixedHeight(14);
    pbProgress->setAccessibleName(LangText("Avancement de la commande", "Command progress"));
    auto* progress = new QHBoxLayout;
    progress->setContentsMargins(8, 6, 8, 0);
    progress->addWidget(pbProgress);
    page->addLayout(progress);

    page->addStretch(1);

    Panel2 = NewPanel(owner, "Panel2");
    panel9 = NewPanel(Panel2, "panel9", QFrame::Sunken);
    lblStatus = NewValueLabel(panel9, "lblStatus");
    NewInside<QHBoxLayout>(panel9, 4, 1, 1)->addWidget(lblStatus);
    NewInside<QHBoxLayout>(Panel2, 3, 3, 3)->addWidget(panel9);
    page->addWidget(Panel2);

    // Each value is read with its caption, whose text is set later.
    for (auto [value, caption] : {std::pair<QLabel*, QWidget*>{lblProc, Label4},
                                  {lblDest, Label5},
                                  {lblOptions, GroupBox2},
                                  {lblSourcePath, Label2},
                                  {lblIncludeSubDir, Label10},
                                  {lblArcFilesOnly, Label14}})
        ReadValueWithCaption(value, caption);
    ReadValueWithCaption(lblStatus, LangText("Progression", "Progress"));
}

void TfrmMain::SetTexts() {
    setWindowTitle("Pelkano");
    btnQuitterMain->setText(LangText("&Quitter", "&Quit"));
    btnGO->setText(LangText("&Sauvegarder", "&Save now"));
    btnAbout->setText(LangText("&A propos", "&About"));
    GroupBox4->setTitle(LangText("Procédures défines", "Defined procedures"));
    NameAfterCaption(lstProcedure, GroupBox4->title());
    btnMod->setText(LangText("&Modifier", "&Modify"));
    btnAdd->setText(LangText("Ajo&uter", "A&dd"));
    btnDel->setText(LangText("Su&pprimer", "D&elete"));
    Label1->setText(LangText("F1 = Aide", "F1 = Help"));
    btnQuitterEnCours->setText(LangText("&Quitter", "&Quit"));
    GroupBox1->setTitle(LangText("Procédure", "Procedure"));
    Label4->setText(LangText("Nom:", "Name:"));
    Label5->setText(LangText("Répertoire destination:", "Destination directory:"));
    GroupBox2->setTitle(LangText("Options particulières", "Temporary options"));
    GroupBox3->setTitle(LangText("Commande en cours", "Current command"));
    Label2->setText(LangText("Répertoire source:", "Source directory:"));
    Label10->setText(LangText("Sauver les sous-répertoires:", "Save all sub-directories:"));
    Label14->setText(LangText("Sauver les fichiers modifiés seulement:", "Save only modified files:"));
}

void TfrmMain::FormCreate() {
    SetTexts();
    SetOuterHeight(CreationHeight);
    if (ExeDir.isEmpty())
        ExeDir = HostExeDir();
    if (ParFileName.isEmpty())
        ParFileName = ExeDir + "PELKANO.PAR";
    SetHelpFile(ExeDir + "PELKANO.HLP");
    if (!CheckPrevInstance())
        return;
    Notebook->setCurrentIndex(0);

    QStringList names;
    LoadParFile(ParFileName, lstParms, names);
    lstProcedure->clear();
    lstProcedure->addItems(names);
    if (lstProcedure->count() > 0)
        lstProcedure->setCurrentRow(0);
    lstProcedureClick();
    // The arrow keys move through the procedures as soon as the window appears.
    lstProcedure->setFocus();
}

void TfrmMain::SetOuterHeight(int height) {
    OuterHeight = height;
    ApplyOuterHeight();
}

// The frame is known only once the window is shown (and, on a desktop, framed by the
// window manager); until then the outer height is taken as the client height.
void TfrmMain::ApplyOuterHeight() {
    const int frame = isVisible() ? frameGeometry().height() - height() : 0;
    const QSize client(ClientWidth, OuterHeight - qMax(frame, 0));
    if (size() != client || minimumSize() != client || maximumSize() != client)
        setFixedSize(client);
    Notebook->setGeometry(rect());
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ApplyOuterHeight();
}

void TfrmMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The window manager may frame the window after it is shown.
    ApplyOuterHeight();
}

int TfrmMain::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = lstProcedure->selectedItems();
    return selected.isEmpty() ? -1 : lstProcedure->row(selected.first());
}

QStringList TfrmMain::ProcedureNames() const {
    QStringList names;
    names.reserve(lstProcedure->count());
    for (int i = 0; i < lstProcedure->count(); ++i)
        names << lstProcedure->item(i)->text();
    return names;
}

void TfrmMain::UpdateButtons() {
    const bool selected = SelectedIndex() >= 0;
    btnGO->setEnabled(selected);
    btnMod->setEnabled(selected);
    btnDel->setEnabled(selected);
}

void TfrmMain::lstProcedureClick() {
    UpdateButtons();
    const int index = SelectedIndex();
    RunState.CurProcName = index >= 0 ? lstProcedure->item(index)->text() : QString();
}

bool TfrmMain::CheckPrevInstance() {
    // The instance is the program folder, whatever name or link the program was started by.
    if (!PreviousInstanceRunning(ExeDir))
        return true;
    ShowMessage(MsgKind::Error, "Pelkano" + LangText(" est déjà en exécution.", " is already running."),
                MsgButtons::Ok);
    AskProgramEnd();
    return false;
}

void TfrmMain::ShowRunPage(const TRunState& state) {
    lblStatus->clear();
    lblProc->setText(state.CurProcName);
    lblDest->setText(state.CurDestDir);
    lblSourcePath->clear();
    lblIncludeSubDir->clear();
    lblArcFilesOnly->clear();
    lblOptions->setText(RunOptionsText(state.OptSaveAll, state.OptSimulate));
    Notebook->setCurrentIndex(1);
    SetOuterHeight(RunPageOuterHeight);
    for (QWidget* control : std::initializer_list<QWidget*>{btnQuitterMain, btnGO, btnAbout, lstProcedure,
                                                            btnMod, btnAdd, btnDel})
        control->setEnabled(false);
}

void TfrmMain::CommandStarted(const TCommand& command) {
    Status->Restart();
    lblSourcePath->setText(command.SourceDir);
    lblIncludeSubDir->setText(YesNoText(command.SubDirs));
    lblArcFilesOnly->setText(YesNoText(command.ModifiedOnly));
}

void TfrmMain::ShowProgress(qint64 count, qint64 size) {
    Status->ShowProgress(count, size);
}

void TfrmMain::ShowWork(qint64 done, qint64 found) {
    Status->ShowWork(done, found);
}

void TfrmMain::FlushProgress() {
    Status->FlushProgress();
}

void TfrmMain::SetSessionUnderWay(TRunSession* session) {
    Session = session;
}

void TfrmMain::AskProgramEnd() {
    // The run stops at its next step; the copy in flight is left to the program's end,
    // which removes its temporary.
    if (Session != nullptr)
        Session->Cancel();
    EndAsked = true;
    emit ProgramEndAsking();
}

void TfrmMain::btnGOClick() {
    if (RunProcedure(RunLists(), *this) == TRunEnd::ProgramEnds)
        AskProgramEnd();
}

void TfrmMain::btnAboutClick() {
    frmAbout->exec();
}

void TfrmMain::btnQuitterEnCoursClick() {
    if (Notebook->currentIndex() == 0) {
        close();
        return;
    }
    // The run waits while the user is asked, as it would for any box the window shows.
    HoldRunSteps(true);
    const MsgAnswer answer =
        ShowMessage(MsgKind::Confirmation,
                    LangText("Confirmez-vous l'arrêt de la procédure de sauvegarde en cours?",
                             "Do you realy want to quit Pelkano now?"),
                    MsgButtons::YesNo);
    // The run is cancelled before it is let go: it stops at the step where it waited.
    if (answer != MsgAnswer::No)
        AskProgramEnd();
    HoldRunSteps(false);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    event->ignore();
    AskProgramEnd();
}
