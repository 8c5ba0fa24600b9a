#pragma once
// A drive table of two temporary folders for the directory picker and the command editor:
//   C:\DATA\SUB1, C:\DATA\SUB2, C:\DATA\a.txt, C:\DATA\b.doc, C:\ROOT.TXT, D:\OTHER\x.txt
// with the host's current folder at C:\DATA, so that the program's current directory is
// C:\DATA.

#include "DialogsReset.h"
#include "ModalDriver.h"
#include "TestSupport.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>

class PickerDrives : public ::testing::Test {
protected:
    void SetUp() override {
        MsgClearAnswers();
        Drives.Map('C');
        Drives.Map('D');
        QDir().mkpath(Drives.Host('C', "DATA/SUB1"));
        QDir().mkpath(Drives.Host('C', "DATA/SUB2"));
        WriteHostFile(Drives.Host('C', "DATA/a.txt"), "a");
        WriteHostFile(Drives.Host('C', "DATA/b.doc"), "b");
        WriteHostFile(Drives.Host('C', "ROOT.TXT"), "r");
        WriteHostFile(Drives.Host('D', "OTHER/x.txt"), "x");
        SavedCurrent = QDir::currentPath();
        QDir::setCurrent(Drives.Host('C', "DATA"));
    }
    void TearDown() override {
        QDir::setCurrent(SavedCurrent);
        ResetDialogsState();
    }

    TempDrives Drives;
    QString SavedCurrent;
};

// Types text into widget key by key; characters beyond ASCII arrive as key events that
// carry only their text, as a keyboard layout that has them sends them.
inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// The widget that Tab moves the focus to from widget.
inline QWidget* NextTabStop(QWidget* widget) {
    for (QWidget* w = widget->nextInFocusChain(); w != widget; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible())
            return w;
    return nullptr;
}
