#pragma once
// Acting inside the program's modal windows: the action runs once a top-level window
// with the given object name is the active modal widget (or, for the help viewer, is
// shown), from inside that window's own event loop.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

inline QWidget* ShownTopLevel(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            return w;
    return nullptr;
}

// Calls action(box) once the message box is up. Gives up after a few seconds, closing
// every modal window so that the test fails instead of hanging.
inline void WhenModalShown(const QString& objectName, std::function<void(QDialog*)> action) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // The poll refers to itself only weakly: the timer that calls it next owns it, so it
    // goes away after its last call instead of keeping itself alive for ever.
    auto poll = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> self = poll;
    *poll = [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == objectName && modal->isVisible()) {
            action(qobject_cast<QDialog*>(modal));
            return;
        }
        if (clock->elapsed() > 5000) {
            ADD_FAILURE() << "no modal window " << objectName.toStdString() << " appeared";
            while (QWidget* open = QApplication::activeModalWidget())
                open->close();
            return;
        }
        QTimer::singleShot(10, [next = self.lock()] { (*next)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}
