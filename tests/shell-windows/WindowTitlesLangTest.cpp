// The title a desktop shows for each window and box (_NET_WM_NAME) is exactly the window's
// caption, and the centred windows stand in the middle of the screen. Only a real X display shows it: the
// check runs in a child process on a private X server, and is skipped with a message where none can be
// started.
#include "FakeUserSession.h"
#include "ModalDriver.h"
#include "TestSupport.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/About.h"
#include "dialogs/Discard.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"
#include "dialogs/Oksave.h"
#include "dialogs/RestoreWin.h"
#include "dialogs/Schedule.h"
#include "dialogs/Strtsave.h"
#include "dialogs/Verifier.h"
#include "platform/MsgBox.h"
#include "shell/Main.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr const char* DisplayVariable = "PELKANO_TITLES_DISPLAY";

// The window's _NET_WM_NAME as the X server holds it, or a note of why it cannot be read.
QString DesktopTitle(QWidget* window) {
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    xprop.setProcessEnvironment(env);
    xprop.start("xprop", {"-id", QString::number(window->winId()), "-notype", "_NET_WM_NAME"});
    if (!xprop.waitForFinished(5000))
        return "<xprop did not answer>";
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    // _NET_WM_NAME = "Save"
    const qsizetype open = out.indexOf('"');
    if (open < 0 || !out.endsWith('"'))
        return "<" + out + ">";
    return out.mid(open + 1, out.size() - open - 2);
}

// Shows every window and box of the program on the X display and writes each title that
// differs from its caption to stderr; ends the process with 0 when all agree.
[[noreturn]] void CheckEveryTitleAndExit() {
    QStringList failures;
    const auto check = [&failures](QWidget* window, const QString& caption) {
        QApplication::processEvents();
        (void)QTest::qWaitForWindowExposed(window, 3000);
        const QString shown = DesktopTitle(window);
        if (window->windowTitle() != caption || shown != caption)
            failures << window->objectName() + ": shown \"" + shown + "\", caption \"" + caption + "\"";
    };

    const FakeUserSession session;
    QTemporaryDir exeDir;
    ExeDir = exeDir.path() + "/";
    ParFileName = ExeDir + "PELKANO.PAR";
    TfrmMain main;
    frmMain = &main;
    main.show();
    check(&main, "Pelkano");

    struct Case {
        std::function<std::unique_ptr<QDialog>()> Make;
        QString Caption;
    } cases[] = {
        {[] {
             auto w = std::make_unique<TfrmGestionProcedure>();
             w->EditMode = 1;
             return w;
         },
         LangText("Créer une procédure", "Add procedure")},
        {[] {
             auto w = std::make_unique<TfrmGestionCommande>();
             w->EditMode = 1;
             return w;
         },
         LangText("Ajouter une commande", "Add command")},
        {[] { return std::make_unique<TfrmGetPath>(); },
         LangText("Sélectionner un répertoire", "Select directory")},
        {[] {
             auto w = std::make_unique<TfrmStartSave>();
             w->SetProcedure("DAILY", "F:\\BACKUP\\");
             return w;
         },
         LangText("Sauvegarde", "Save")},
        {[] { return std::make_unique<TfrmDiscard>(); }, LangText("Bilan de sauvegarde", "Save review")},
        {[] { return std::make_unique<TfrmOkSave>(); }, "Pelkano"},
        {[] { return std::make_unique<TfrmAbout>(); }, LangText("A propos de Pelkano", "About Pelkano")},
        {[] { return std::make_unique<TfrmSchedule>(); }, LangText("Planifier", "Schedule")},
        {[] { return std::make_unique<TfrmRestore>(); }, LangText("Restaurer", "Restore")},
        {[] { return std::make_unique<TfrmVerifier>(); }, LangText("Vérifier", "Verify")},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QDialog> window = c.Make();
        window->show();
        check(window.get(), c.Caption);
        // On a real display too, each of these windows opens centred on the screen.
        const QRect area = window->screen()->availableGeometry();
        const QPoint centred(area.x() + (area.width() - window->width()) / 2,
                             area.y() + (area.height() - window->height()) / 2);
        if (window->geometry().topLeft() != centred)
            failures << window->objectName() + QString(": at %1,%2, centred is %3,%4")
                                                   .arg(window->x())
                                                   .arg(window->geometry().y())
                                                   .arg(centred.x())
                                                   .arg(centred.y());
        window->hide();
    }

    // The message boxes, each read while it is open.
    struct Box {
        MsgKind Kind;
        QString Caption;
    } boxes[] = {
        {MsgKind::Warning, LangText("Avertissement", "Warning")},
        {MsgKind::Error, LangText("Erreur", "Error")},
        {MsgKind::Confirmation, LangText("Confirmation", "Confirm")},
    };
    MsgClearAnswers();
    for (const Box& b : boxes) {
        WhenModalShown("MsgBox", [&](QDialog* box) {
            check(box, b.Caption);
            box->close();
        });
        ShowMessage(b.Kind, "Text", MsgButtons::Ok);
    }
    WhenModalShown("MsgBox", [&](QDialog* box) {
        check(box, "Pelkano");
        box->close();
    });
    ShowPlatformError("Text");

    for (const QString& failure : failures)
        std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
    std::fflush(stderr);
    std::_Exit(failures.isEmpty() ? 0 : 1);
}

// A private X server on a free display number, stopped with the test.
class PrivateDisplay {
public:
    bool Start() {
        for (int number = 70 + int(QCoreApplication::applicationPid() % 50); number < 200; ++number) {
            if (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)) ||
                QFileInfo::exists(QString("/tmp/.X%1-lock").arg(number)))
                continue;
            Server.start("Xvfb",
                         {QString(":%1").arg(number), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
            if (!Server.waitForStarted(5000))
                return false;
            if (QTest::qWaitFor(
                    [number] { return QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(number)); },
                    5000)) {
                Name = QString(":%1").arg(number);
                return true;
            }
            Server.kill();
            Server.waitForFinished(2000);
        }
        return false;
    }
    ~PrivateDisplay() {
        if (Server.state() != QProcess::NotRunning) {
            Server.terminate();
            if (!Server.waitForFinished(3000))
                Server.kill();
            Server.waitForFinished(2000);
        }
    }
    QString Name;

private:
    QProcess Server;
};

TEST(WindowTitlesLang, DesktopShowsExactlyEachWindowsCaption) {
    // In the child process the display is already set up by the parent.
    PrivateDisplay display;
    if (qEnvironmentVariableIsEmpty(DisplayVariable)) {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xprop").isEmpty())
            GTEST_SKIP() << "Xvfb and xprop are needed to read the titles a desktop shows";
        if (!display.Start())
            GTEST_SKIP() << "no private X server could be started";
    }
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    if (!display.Name.isEmpty()) {
        qputenv(DisplayVariable, display.Name.toUtf8());
        qputenv("DISPLAY", display.Name.toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    EXPECT_EXIT(CheckEveryTitleAndExit(), ::testing::ExitedWithCode(0), "");
    qputenv("QT_QPA_PLATFORM", savedPlatform);
    qputenv("DISPLAY", savedDisplay);
    qunsetenv(DisplayVariable);
}

} // namespace
