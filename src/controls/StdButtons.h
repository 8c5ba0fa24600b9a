#pragma once
// Push buttons of the standard kinds (OK, Cancel, Help, Retry, Abort) with the pictures
// that ship with the program, and the program's other pictures.

#include <QIcon>
#include <QString>

class QPushButton;
class QWidget;

enum class BtnKind { Ok, Cancel, Help, Retry, Abort };

// The kind's caption, the one every window shows on its buttons of that kind: "&OK",
// "&Cancel", "&Help", "&Retry", "&Abort" in the build's language.
QString StandardCaption(BtnKind kind);

// A push button of the given kind with its picture and the caller's text, or the kind's
// caption when the text is empty.
QPushButton* NewKindButton(BtnKind kind, const QString& text, QWidget* parent);

// The program's pictures by name: "quit", "go", "about" (the main window's large
// buttons), "ellipsis" (the browse buttons), and the kinds "ok", "cancel", "help",
// "retry", "abort".
QIcon ProgramIcon(const QString& name);
