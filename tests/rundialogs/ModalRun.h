#pragma once
// Runs a modal dialog and acts inside it once it is shown. A dialog that never closes
// ends with the result StuckResult after a few seconds instead of hanging the test.

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

constexpr int StuckResult = -77;

inline int ExecWith(QDialog& dialog, const std::function<void()>& act) {
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        dialog.activateWindow();
        (void)QTest::qWaitForWindowActive(&dialog, 1000);
        act();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] { dialog.done(StuckResult); });
    watchdog.start(10000);
    return dialog.exec();
}

// Sends one key press to the widget that has the focus inside the dialog, as the user's
// keyboard does.
inline void PressKey(QDialog& dialog, Qt::Key key) {
    QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, key);
}
