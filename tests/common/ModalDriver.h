#pragma once
// Driving the program's modal windows from a test: an action runs inside a window's own
// modal loop, once that window is up and active, as the user's input would reach it.
// Nothing here waits for ever: a window that never comes up fails the test, and a dialog
// that never closes is ended with StuckResult.

#include "Printers.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>

// The result of a dialog that the driver had to end because it stayed open.
constexpr int StuckResult = -77;

// How long a window may take to come up, or a dialog to close, before the test fails.
constexpr int ModalGiveUpMs = 10000;

// The visible top-level window with that object name (the help viewer, which is shown
// without a loop of its own), or null.
inline QWidget* ShownTopLevel(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            return w;
    return nullptr;
}

// Ends every modal window still up: the dialogs with StuckResult.
inline void CloseEveryModalWindow() {
    while (QWidget* open = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(open))
            dialog->done(StuckResult);
        else
            open->close();
        if (QApplication::activeModalWidget() == open)
            break; // it refused to close: nothing more can be done from here
    }
}

// Makes the dialog the active window, as a click on it would, so that keys reach it.
inline void Activate(QDialog& dialog) {
    dialog.activateWindow();
    (void)QTest::qWaitForWindowActive(&dialog, 1000);
}

// Runs action inside the modal loop of the first window that `matches` once it is the
// active modal widget. A window that does not come up within ModalGiveUpMs fails the test
// (as `what`), and every modal window is closed. The poll belongs to `owner` (null: the
// application), so it ends with it.
inline void WhenModal(std::function<bool(QWidget*)> matches, std::function<void(QDialog*)> action,
                      const std::string& what, QObject* owner = nullptr) {
    auto* poll = new QTimer(owner != nullptr ? owner : QCoreApplication::instance());
    auto* clock = new QElapsedTimer;
    clock->start();
    poll->setInterval(5);
    QObject::connect(poll, &QObject::destroyed, [clock] { delete clock; });
    QObject::connect(poll, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && matches(modal)) {
            poll->stop();
            poll->deleteLater();
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (dialog != nullptr)
                Activate(*dialog);
            action(dialog);
            return;
        }
        if (clock->elapsed() > ModalGiveUpMs) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no modal window " << what << " came up";
            CloseEveryModalWindow();
        }
    });
    poll->start();
}

// The same for a window the program makes itself, known by its object name (message boxes).
inline void WhenModalShown(const QString& objectName, std::function<void(QDialog*)> action) {
    WhenModal([objectName](QWidget* w) { return w->objectName() == objectName; }, std::move(action),
              objectName.toStdString());
}

// The same for a dialog the test holds, which the program shows modally.
inline void WhenShown(QDialog& dialog, std::function<void()> action) {
    QDialog* wanted = &dialog;
    WhenModal([wanted](QWidget* w) { return w == wanted; }, [action](QDialog*) { action(); },
              dialog.objectName().toStdString(), &dialog);
}

// Shows the dialog modally and runs action inside it once it is up and active; action (or
// what it starts) must close the dialog. Returns the dialog's result, StuckResult when it
// was still open after ModalGiveUpMs.
inline int ExecWith(QDialog& dialog, const std::function<void()>& action) {
    // The first event handled is handled by the dialog's own loop. (A dialog the test has
    // already shown does not become the modal widget, so it is not polled for as one.)
    QTimer::singleShot(0, &dialog, [&dialog, action] {
        Activate(dialog);
        action();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] { dialog.done(StuckResult); });
    watchdog.start(ModalGiveUpMs);
    return dialog.exec();
}

// Sends one key press to the widget that has the focus inside the dialog, as the user's
// keyboard does.
inline void PressKey(QDialog& dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, key, modifiers);
}

// Presses a key with Alt in the active dialog. A button's accelerator clicks it a moment
// later (the button is seen going down), so the press waits until until() holds, or a
// short while when nothing is awaited.
inline void PressAlt(QDialog& dialog, Qt::Key key, const std::function<bool()>& until = {}) {
    // Accelerators work in the active window; a nested dialog that just closed hands the
    // activation back a moment later.
    Activate(dialog);
    PressKey(dialog, key, Qt::AltModifier);
    if (until)
        (void)QTest::qWaitFor(until, 3000);
    else
        QTest::qWait(300);
}

// Alt + key where it must bring up a message box: waits for the box's answer.
inline void PressAltForBox(QDialog& dialog, Qt::Key key) {
    const qsizetype boxes = MsgLog().size();
    PressAlt(dialog, key, [boxes] { return MsgLog().size() > boxes; });
}

// A fixture's safety net for a test that drives dialogs opened by the program: whatever
// modal dialog is up at one of its ticks is ended with StuckResult, and the test is told.
class ModalWatchdog {
public:
    explicit ModalWatchdog(int intervalMs = 8000) {
        Timer.setInterval(intervalMs);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                Stuck = true;
                dialog->done(StuckResult);
            }
        });
        Timer.start();
    }
    // Stops watching; true when a dialog had to be ended.
    bool Stop() {
        Timer.stop();
        return Stuck;
    }

private:
    QTimer Timer;
    bool Stuck = false;
};
