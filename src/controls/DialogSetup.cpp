/*
 * Builds the pieces that dialogs share: fixed frames, rules, labels and buttons placed at pixel
 * coordinates, and key handling added through event filters. Each filter is a QObject parented to
 * the widget it serves, so Qt deletes it with that widget and callers keep no pointer. The help
 * filter sits on the application, while the Escape and accelerator filters sit on one widget.
 * Rules and value rows take their width from the parent, so the parent must be sized first.
 */
#include "controls/DialogSetup.h"

#include "controls/AccessibleNames.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcutEvent>

namespace {
constexpr int RuleMargin = 8;
constexpr int RowHeight = 17;
constexpr int RightMargin = 8;

// Takes the Escape presses that reach the dialog, before the dialog reads them as Cancel.
class EscapeSwallower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
// Takes F1 before any control of its window sees it: the key asks for the window's help
// wherever the focus is.
class HelpKeyHook : public QObject {
public:
    HelpKeyHook(QWidget* window, std::function<void()> openHelp)
        : QObject(window), Window(window), OpenHelp(std::move(openHelp)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // The filter sees the events of the whole application, so this test leaves F1 in other
            // windows alone. A receiver that is not a widget is passed on, and the key is caught
            // at the widget it reaches next.
            if (widget != nullptr && widget->window() == Window) {
                OpenHelp();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* const Window;
    const std::function<void()> OpenHelp;
};
// Works a button on its own accelerator at once instead of through an animated click.
// An accelerator that several controls share keeps the toolkit's handling: it only moves
// the focus from one of them to the next.
class ImmediateAccelerator : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || event->type() != QEvent::Shortcut ||
            static_cast<QShortcutEvent*>(event)->isAmbiguous() || !button->isEnabled())
            return QObject::eventFilter(watched, event);
        // click() does not move the focus, so it is moved first: a field being edited has lost the
        // focus before the button's handlers run. A button without Tab focus leaves it where it
        // was.
        if (button->focusPolicy() & Qt::TabFocus)
            button->setFocus(Qt::ShortcutFocusReason);
        button->click();
        return true;
    }
};
} // namespace

void SetFixedDialogFrame(QDialog* dialog, int width, int height, DialogFrame frame) {
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    // CustomizeWindowHint turns off the default title bar hints, so only the ones listed above
    // remain and the system menu is not asked for.
    if (frame == DialogFrame::WithSystemMenu)
        flags |= Qt::WindowSystemMenuHint;
    else
        flags |= Qt::CustomizeWindowHint;
    // Setting the flags hides a window already shown, so this belongs before show().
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
    // Equal margins on both sides: in a parent 400 wide the rule starts at 8 and is 384 long.
    rule->setGeometry(RuleMargin, y, parent->width() - 2 * RuleMargin, 2);
    return rule;
}

QLabel* NewPlainLabel(QWidget* parent, const QString& name, const QRect& box, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Without this Qt guesses the format, and a text that looks like markup would not appear
    // literally.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(box);
    return label;
}

CaptionValueRow NewCaptionValueRow(QWidget* parent, const RowColumns& columns, int y,
                                   const QString& captionName, const QString& captionText,
                                   const QString& valueName) {
    const QRect captionBox(columns.CaptionX, y, columns.CaptionWidth, RowHeight);
    // The value takes the width left over: parent 400 and ValueX 150 give 400 - 150 - 8 = 242.
    const QRect valueBox(columns.ValueX, y, parent->width() - columns.ValueX - RightMargin, RowHeight);
    QLabel* caption = NewPlainLabel(parent, captionName, captionBox, captionText);
    QLabel* value = NewPlainLabel(parent, valueName, valueBox);
    ReadValueWithCaption(value, caption);
    return {caption, value};
}

QPushButton* PlaceKindButton(QWidget* parent, BtnKind kind, const QString& name, const QRect& box) {
    QPushButton* button = NewKindButton(kind, QString(), parent);
    button->setObjectName(name);
    button->setGeometry(box);
    return button;
}

void HookHelpKey(QWidget* window, std::function<void()> openHelp) {
    new HelpKeyHook(window, std::move(openHelp));
}

void MakeEscapeDoNothing(QDialog* dialog) {
    dialog->installEventFilter(new EscapeSwallower(dialog));
}

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->size();
    // The area's origin is added because it need not be zero: on a screen starting at x 1920 and
    // 1920 wide, a window 400 wide goes to 1920 + 760 = 2680.
    const QPoint topLeft(area.x() + (area.width() - size.width()) / 2,
                         area.y() + (area.height() - size.height()) / 2);
    window->setGeometry(QRect(topLeft, size));
}

void MakeAcceleratorImmediate(QAbstractButton* button) {
    button->installEventFilter(new ImmediateAccelerator(button));
}
