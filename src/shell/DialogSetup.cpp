/*
 * Gives dialogs a fixed frame and fills them with labels, rules and buttons placed by coordinates
 * instead of layouts. Rules and caption rows take their width from the parent at the moment they
 * are made and do not follow a later resize, so a dialog needs its size from SetFixedDialogFrame
 * before they are added to it. The labels and rules belong to the parent they are given, and the
 * returned pointers only let the caller reach them.
 */
#include "shell/DialogSetup.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int RuleMargin = 8;
constexpr int RowHeight = 17;
constexpr int RightMargin = 8;

// Takes the Escape presses that reach the dialog, before the dialog reads them as Cancel.
class EscapeSwallower : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true ends the delivery here, so QDialog's own key handling, which would reject the
    // dialog, never sees the press. A child with the focus gets the key first and may still use
    // it. The title bar's close button sends a close event, not a key press, and works as before.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

// Call it before the dialog is shown: setWindowFlags hides a visible window. The size is that of
// the client area, without the frame.
void SetFixedDialogFrame(QDialog* dialog, int width, int height, DialogFrame frame) {
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    // CustomizeWindowHint turns off the default title bar hints, leaving just the ones listed
    // here.
    if (frame == DialogFrame::WithSystemMenu)
        flags |= Qt::WindowSystemMenuHint;
    else
        flags |= Qt::CustomizeWindowHint;
    dialog->setWindowFlags(flags);
    dialog->setFixedSize(width, height);
}

void SetBoldText(QWidget* widget) {
    QFont bold = widget->font();
    bold.setBold(true);
    widget->setFont(bold);
}

QFrame* NewHorizontalRule(QWidget* parent, const QString& name, int y) {
    auto* rule = new QFrame(parent);
    rule->setObjectName(name);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    // In a parent 400 wide the rule runs from 8 to 392.
    rule->setGeometry(RuleMargin, y, parent->width() - 2 * RuleMargin, 2);
    return rule;
}

QLabel* NewPlainLabel(QWidget* parent, const QString& name, const QRect& box, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // A text such as "<b>" is shown as typed, not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(box);
    return label;
}

CaptionValueRow NewCaptionValueRow(QWidget* parent, const RowColumns& columns, int y,
                                   const QString& captionName, const QString& captionText,
                                   const QString& valueName) {
    const QRect captionBox(columns.CaptionX, y, columns.CaptionWidth, RowHeight);
    // The value takes what is left of the row: with ValueX 120 in a parent 400 wide it gets 400 -
    // 120 - 8 = 272.
    const QRect valueBox(columns.ValueX, y, parent->width() - columns.ValueX - RightMargin, RowHeight);
    return {NewPlainLabel(parent, captionName, captionBox, captionText),
            NewPlainLabel(parent, valueName, valueBox)};
}

QPushButton* PlaceKindButton(QWidget* parent, BtnKind kind, const QString& text, const QString& name,
                             const QRect& box) {
    QPushButton* button = NewKindButton(kind, text, parent);
    button->setObjectName(name);
    button->setGeometry(box);
    return button;
}

void MakeEscapeDoNothing(QDialog* dialog) {
    // The dialog owns the filter, which is deleted with it.
    dialog->installEventFilter(new EscapeSwallower(dialog));
}
