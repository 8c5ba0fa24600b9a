// Accessible names and the interfaces that read the program's own controls.
#include "controls/AccessibleNames.h"

#include "base/Texts.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// Tells screen readers what value labels and drop-down lists are called and what they hold. The
// set-up functions store a caption on the control as a dynamic property, then have
// UseProgramAccessibility install the factory for that kind of control. When the toolkit next asks
// for an interface, the factory recognises the control by its properties and builds the matching
// class, which reads the control afresh at each query. The property therefore has to be stored
// before the control is read, since a factory declines a control without it.
constexpr const char* CaptionWidgetProperty = "pelkanoCaptionWidget";
constexpr const char* CaptionTextProperty = "pelkanoCaptionText";

// A null caption, or a widget that is neither a label nor a group box, gives an empty text; the
// label is then named by its value alone.
QString CaptionText(const QObject* caption) {
    if (const auto* label = qobject_cast<const QLabel*>(caption))
        return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(caption))
        return group->title();
    return QString();
}

// A value label: named by its caption and its value, its value as its value.
class ValueLabelAccessible : public QAccessibleWidget {
public:
    explicit ValueLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Value();
        // An accessible name set on the label itself wins over the one composed below.
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        const QString caption = NameFromCaption(Caption());
        QString value = Value();
        if (caption.isEmpty())
            return value;
        // Caption "&Files :" with value "12" reads "Files: 12"; with no value yet, just "Files".
        return value.isEmpty() ? caption : caption + ": " + value;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto relations = QAccessibleWidget::relations(match);
        auto* caption = widget()->property(CaptionWidgetProperty).value<QObject*>();
        // Only a caption that is a widget can be pointed to; one given as plain text leaves the
        // pointer null and adds no relation.
        if ((match & QAccessible::Label) && caption != nullptr)
            if (QAccessibleInterface* label = QAccessible::queryAccessibleInterface(caption))
                relations.append({label, QAccessible::Label});
        return relations;
    }

private:
    // A caption widget is asked for its text at each reading, so a later change of its wording is
    // followed. The stored text serves only when no widget is recorded.
    QString Caption() const {
        const QVariant widgetCaption = widget()->property(CaptionWidgetProperty);
        if (widgetCaption.isValid())
            return CaptionText(widgetCaption.value<QObject*>());
        return widget()->property(CaptionTextProperty).toString();
    }
    // The shown text, its lines read one after the other.
    QString Value() const {
        const QString shown = static_cast<const QLabel*>(widget())->text();
        // A run of CR and LF counts as one break, so "a\r\n\r\nb" reads "a, b".
        return shown.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts).join(", ").trimmed();
    }
};

// A drop-down list named by its caption: its value is the item it shows, its one child the
// list that drops down, and its actions open that list besides those of any control.
class DropDownListAccessible : public QAccessibleWidget {
public:
    explicit DropDownListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return List()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = List()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Compares the objects behind the interfaces, and has to agree with child(), which gives
        // the view index 0.
        return child != nullptr && child->object() == List()->view() ? 0 : -1;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Both actions drop the list down; any other name goes to the base class, whose actions
        // actionNames() lists after these two.
        if (action == showMenuAction() || action == pressAction())
            List()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* DropDownListFactory(const QString&, QObject* object) {
    auto* list = qobject_cast<QComboBox*>(object);
    // The caption property marks the lists set up by NameDropDownList. For any other object the
    // null answer lets the toolkit go on to its other factories.
    if (list != nullptr && list->property(CaptionTextProperty).isValid())
        return new DropDownListAccessible(list);
    return nullptr;
}

QAccessibleInterface* ValueLabelFactory(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (label != nullptr &&
        (label->property(CaptionWidgetProperty).isValid() || label->property(CaptionTextProperty).isValid()))
        return new ValueLabelAccessible(label);
    return nullptr;
}

} // namespace

QString BrowseButtonName() {
    return LangText("Choisir un répertoire", "Choose a directory");
}

// Turns a caption with shortcut marks into a plain name. "&&" stands for a real ampersand, so it
// is parked as character 1 while the single marks are removed: "Save && &quit :" becomes "Save &
// quit". The second trim takes the blank left before the colon.
QString NameFromCaption(const QString& caption) {
    QString name = caption;
    name.replace("&&", QString(QChar(1)));
    name.remove('&');
    name.replace(QChar(1), "&");
    name = name.trimmed();
    if (name.endsWith(':'))
        name.chop(1);
    return name.trimmed();
}

void NameAfterCaption(QWidget* control, const QString& caption) {
    control->setAccessibleName(NameFromCaption(caption));
}

void ReadValueWithCaption(QLabel* value, QWidget* caption) {
    value->setProperty(CaptionWidgetProperty, QVariant::fromValue<QObject*>(caption));
    // The property holds a bare pointer, which would dangle once the caption is destroyed; an
    // invalid QVariant removes the property. With the label as the connection's context, the
    // lambda is not called after the label itself is gone.
    QObject::connect(caption, &QObject::destroyed, value,
                     [value] { value->setProperty(CaptionWidgetProperty, QVariant()); });
    UseProgramAccessibility(value, ValueLabelFactory);
}

void ReadValueWithCaption(QLabel* value, const QString& caption) {
    value->setProperty(CaptionTextProperty, caption);
    UseProgramAccessibility(value, ValueLabelFactory);
}

void NameDropDownList(QComboBox* list, const QString& caption) {
    NameAfterCaption(list, caption);
    // The name is already set by the line above; here the property matters by its presence, as the
    // mark DropDownListFactory looks for.
    list->setProperty(CaptionTextProperty, caption);
    UseProgramAccessibility(list, DropDownListFactory);
}

// The query at the end may itself build an interface when the control had none. Dropping that one
// costs nothing, as the next reading builds another.
void UseProgramAccessibility(QObject* object, QAccessible::InterfaceFactory factory) {
    // Each factory is installed once, when the first control it serves is set up.
    static std::vector<QAccessible::InterfaceFactory> installed;
    if (std::find(installed.begin(), installed.end(), factory) == installed.end()) {
        QAccessible::installFactory(factory);
        installed.push_back(factory);
    }
    // The toolkit may have made its own interface for the control while it was being
    // built (a change it announced); that one is dropped, so that the next reading asks
    // the program's factory.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
