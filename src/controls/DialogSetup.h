#pragma once
// The set-up the program's windows share: the dialogs' fixed-size frame, their bold text,
// the horizontal rules between their parts, their plain-text labels and caption/value
// rows, the help key, the Escape key of a window without a cancel button, their place on
// the screen and their check boxes' accelerators.

#include "controls/StdButtons.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QRect;
class QWidget;

// Which title bar controls a fixed-size dialog shows besides its title and close button.
enum class DialogFrame {
    WithSystemMenu,    // the window menu as well (the run's dialogs and the about box)
    TitleAndCloseOnly, // nothing else (the editors and the directory picker)
};

// A dialog that cannot be resized, without minimise or maximise buttons, whose client
// area is width x height.
void SetFixedDialogFrame(QDialog* dialog, int width, int height, DialogFrame frame);

// The widget's own font (the desktop's unless set), in bold.
void SetBoldText(QWidget* widget);

// A sunken horizontal line across the parent at height y, 8 pixels in from either edge.
QFrame* NewHorizontalRule(QWidget* parent, const QString& name, int y);

// A label whose text is shown as it is, never read as markup (names and paths come from
// the user and from disk).
QLabel* NewPlainLabel(QWidget* parent, const QString& name, const QRect& box,
                      const QString& text = QString());

// The columns of a dialog's caption/value rows: each caption stands at CaptionX,
// CaptionWidth wide; its value starts at ValueX and reaches the window's right margin.
struct RowColumns {
    int CaptionX;
    int CaptionWidth;
    int ValueX;
};
struct CaptionValueRow {
    QLabel* Caption;
    QLabel* Value;
};
// One line of 17 pixels at height y: a caption and, empty until it is filled, its value,
// which assistive technologies read with its caption.
CaptionValueRow NewCaptionValueRow(QWidget* parent, const RowColumns& columns, int y,
                                   const QString& captionName, const QString& captionText,
                                   const QString& valueName);

// A push button of a standard kind with the kind's caption, named and placed in its box.
QPushButton* PlaceKindButton(QWidget* parent, BtnKind kind, const QString& name, const QRect& box);

// F1 anywhere in the window, whatever control has the focus, calls openHelp (the window's
// help topic) and goes no further.
void HookHelpKey(QWidget* window, std::function<void()> openHelp);

// For a window without a cancel button: Escape does nothing (its close command still
// closes it, as Cancel).
void MakeEscapeDoNothing(QDialog* dialog);

// Puts the window's client area in the middle of its screen's available area. Called at
// each showing: the toolkit's own placement guesses a frame and lands beside the middle.
void CentreOnScreen(QWidget* window);

// The button's accelerator (Alt + its marked letter) works it at once. The toolkit's own
// accelerator plays an animated click that changes the control only a moment later, so
// that an Enter pressed quickly after it would close the dialog with the old state.
void MakeAcceleratorImmediate(QAbstractButton* button);
