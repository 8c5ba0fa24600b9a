#pragma once
// What assistive technologies read for the program's controls: the names of controls
// without a text of their own, the value labels read with their captions, and the way of
// the program's own accessible interfaces (the string grid's table) to them.

#include <QAccessible>
#include <QString>

class QComboBox;
class QLabel;
class QObject;
class QWidget;

// The name of the "..." buttons that open the directory picker: "Choose a directory".
QString BrowseButtonName();

// A caption as a control's name: its text without the accelerator mark and without a
// final colon ("&Procedure name:" gives "Procedure name").
QString NameFromCaption(const QString& caption);

// Gives control the name of the caption that stands for it.
void NameAfterCaption(QWidget* control, const QString& caption);

// A label that shows a value is read as its caption followed by the value it shows at the
// moment ("Number: 1 234"), and as its caption alone while it is empty. The caption is
// the text of a label or the title of a group box of the window, read when asked, or a
// text of its own for a value without a caption on the screen.
void ReadValueWithCaption(QLabel* value, QWidget* caption);
void ReadValueWithCaption(QLabel* value, const QString& caption);

// A drop-down list read by the name of its caption ("Drives"), with the item it shows as its
// value: the toolkit's own reading on this desktop names the list by that item alone.
void NameDropDownList(QComboBox* list, const QString& caption);

// Makes assistive technologies read the control through the program's own accessible
// interface, the one `factory` makes for it (the string grid's table, a value label), from
// now on. Called by the control's set-up, once the control is whole.
void UseProgramAccessibility(QObject* object, QAccessible::InterfaceFactory factory);
