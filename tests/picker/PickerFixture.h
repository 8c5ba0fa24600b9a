#pragma once
// A drive table of two temporary folders for the directory picker and the command editor:
//   C:\DATA\SUB1, C:\DATA\SUB2, C:\DATA\a.txt, C:\DATA\b.doc, C:\ROOT.TXT, D:\OTHER\x.txt
// with the host's current folder at C:\DATA, so that the program's current directory is
// C:\DATA.

#include "TestSupport.h"

#include <QDialog>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

class PickerDrives : public ::testing::Test {
protected:
    void SetUp() override {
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
    void TearDown() override { QDir::setCurrent(SavedCurrent); }

    TempDrives Drives;
    QString SavedCurrent;
};

// Runs dialog modally; action runs inside the modal loop and must close it.
template <class Action> int ExecWith(QDialog* dialog, Action action) {
    QTimer::singleShot(0, dialog, action);
    return dialog->exec();
}
