#pragma once
// The windows of procedure editing over a temporary executable folder: the main window
// (its parameter file and instance lock in that folder), the procedure editor, the
// command editor and the directory picker, with drive C: mapped to a folder holding DATA
// and MAIL. Modal dialogs are driven from inside their loops; a dialog left open by a
// faulty test is closed by a watchdog instead of hanging the run.

#include "TestSupport.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"
#include "shell/Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Readable failure messages for the texts compared here.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}

// Pads a text with blanks to a field's width, as the parameter file's columns hold it.
inline QByteArray Pad(const QByteArray& text, int width) {
    return text.leftJustified(width, ' ');
}
inline QByteArray ProcLine(const QByteArray& name, const QByteArray& dest) {
    return "@" + Pad(name, 40) + Pad(dest, 80);
}
inline QByteArray CmdLine(const QByteArray& source, const QByteArray& flags) {
    return "&" + Pad(source, 80) + flags;
}
// The file's bytes for a list of lines: CR LF after each.
inline QByteArray FileOf(const QList<QByteArray>& lines) {
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

class EditingTest : public ::testing::Test {
protected:
    static constexpr int StuckResult = -77;

    TempDrives Drives;
    std::unique_ptr<TfrmMain> Main;
    std::unique_ptr<TfrmGestionProcedure> Editor;
    std::unique_ptr<TfrmGestionCommande> CommandEditor;
    std::unique_ptr<TfrmGetPath> Picker;
    QTimer Watchdog;
    bool Stuck = false;

    void SetUp() override {
        const QString c = Drives.Map('C');
        QDir().mkpath(c + "/Data/Sub");
        QDir().mkpath(c + "/MAIL");
        ExeDir = Drives.ExeDir();
        ParFileName = ExeDir + "PELKANO.PAR";
        RunState = TRunState();
        MsgClearLog();
        MsgClearAnswers();
        HelpStartRecording();

        Editor = std::make_unique<TfrmGestionProcedure>();
        frmGestionProcedure = Editor.get();
        CommandEditor = std::make_unique<TfrmGestionCommande>();
        frmGestionCommande = CommandEditor.get();
        Picker = std::make_unique<TfrmGetPath>();
        frmGetPath = Picker.get();

        Watchdog.setInterval(8000);
        QObject::connect(&Watchdog, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                Stuck = true;
                dialog->done(StuckResult);
            }
        });
        Watchdog.start();
    }

    void TearDown() override {
        Watchdog.stop();
        EXPECT_FALSE(Stuck) << "a dialog stayed open and was closed by the watchdog";
        // An answer a test queued but no box took must not answer the next test's box.
        MsgClearAnswers();
        frmGetPath = nullptr;
        frmGestionCommande = nullptr;
        frmGestionProcedure = nullptr;
        frmMain = nullptr;
        Picker.reset();
        CommandEditor.reset();
        Editor.reset();
        Main.reset();
        ExeDir.clear();
        ParFileName.clear();
    }

    QString ParPath() const { return ParFileName; }
    QByteArray ParBytes() const { return ReadHostFile(ParPath()); }
    void WriteParFile(const QByteArray& bytes) { WriteHostFile(ParPath(), bytes); }

    // Creates the main window, which loads the parameter file, and shows it active.
    TfrmMain* CreateMain() {
        Main = std::make_unique<TfrmMain>();
        frmMain = Main.get();
        Main->show();
        Main->activateWindow();
        (void)QTest::qWaitForWindowActive(Main.get(), 2000);
        return Main.get();
    }

    QStringList ListNames() const { return Main->ProcedureNames(); }
    int Selected() const { return Main->SelectedIndex(); }

    // Runs act inside dialog's modal loop, as soon as the dialog is shown and active.
    static void WhenShown(QDialog* dialog, std::function<void()> act) {
        auto* poll = new QTimer(dialog);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, dialog, [dialog, act, poll] {
            if (!dialog->isVisible() || QApplication::activeModalWidget() != dialog)
                return;
            poll->stop();
            poll->deleteLater();
            dialog->activateWindow();
            (void)QTest::qWaitForWindowActive(dialog, 1000);
            act();
        });
        poll->start();
    }

    // Shows the procedure editor modally in a mode and runs act inside it.
    int ExecEditor(int mode, std::function<void()> act) {
        Editor->EditMode = mode;
        WhenShown(Editor.get(), act);
        return Editor->exec();
    }

    // Presses a key with Alt on the widget that has the focus, as the keyboard does. A
    // button's accelerator clicks it a moment later (the button is seen going down), so
    // the press waits until until() holds, or a short while when nothing is awaited.
    static void PressAlt(QDialog* dialog, Qt::Key key, std::function<bool()> until = {}) {
        // Accelerators work in the active window; a nested dialog that just closed hands
        // the activation back a moment later.
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog, 1000);
        QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
        QTest::keyClick(target, key, Qt::AltModifier);
        if (until)
            (void)QTest::qWaitFor(until, 3000);
        else
            QTest::qWait(300);
    }
    static void PressKey(QDialog* dialog, Qt::Key key) {
        QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
        QTest::keyClick(target, key);
    }
    // Alt + key where it must bring up a message box: waits for the box's answer.
    static void PressAltForBox(QDialog* dialog, Qt::Key key) {
        const qsizetype boxes = MsgLog().size();
        PressAlt(dialog, key, [boxes] { return MsgLog().size() > boxes; });
    }

    // Inside the procedure editor: adds a command through the command editor (Alt+A).
    void AddCommand(const QString& source, bool subDirs, bool modifiedOnly) {
        bool done = false;
        WhenShown(CommandEditor.get(), [=, &done, this] {
            CommandEditor->txtDir->setText(source);
            CommandEditor->chkIncludeSubDir->setChecked(subDirs);
            CommandEditor->chkArcOnly->setChecked(modifiedOnly);
            CommandEditor->btnOK->click();
            done = true;
        });
        PressAlt(Editor.get(), LanguageCode == 0 ? Qt::Key_U : Qt::Key_A,
                 [&done, this] { return done && !CommandEditor->isVisible(); });
        EXPECT_TRUE(done) << "the command editor did not open";
    }

    // Inside the procedure editor: fills the two boxes and adds the commands.
    struct Command {
        QString Source;
        bool SubDirs;
        bool ModifiedOnly;
    };
    void FillEditor(const QString& name, const QString& dest, const QList<Command>& commands) {
        Editor->txtProcName->setText(name);
        Editor->txtDestDir->setText(dest);
        for (const Command& command : commands)
            AddCommand(command.Source, command.SubDirs, command.ModifiedOnly);
    }

    // The command rows of the editor's grid, each as "source|sub|modified".
    QStringList GridRows() const {
        QStringList rows;
        for (int row = 1; row < Editor->GridCommande->rowCount(); ++row)
            rows << Editor->Cell(row, 0) + "|" + Editor->Cell(row, 1) + "|" + Editor->Cell(row, 2);
        return rows;
    }
};
