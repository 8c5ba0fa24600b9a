// The buttons of the standard kinds, their captions, and the program's pictures.
#include "controls/StdButtons.h"

#include "base/Texts.h"

#include <QHash>
#include <QPixmap>
#include <QPushButton>

namespace {

QString PictureName(BtnKind kind) {
    switch (kind) {
    case BtnKind::Ok:
        return QStringLiteral("ok");
    case BtnKind::Cancel:
        return QStringLiteral("cancel");
    case BtnKind::Help:
        return QStringLiteral("help");
    case BtnKind::Retry:
        return QStringLiteral("retry");
    case BtnKind::Abort:
        break;
    }
    return QStringLiteral("abort");
}

} // namespace

QString StandardCaption(BtnKind kind) {
    switch (kind) {
    case BtnKind::Ok:
        return QStringLiteral("&OK");
    case BtnKind::Cancel:
        return LangText("&Annuler", "&Cancel");
    case BtnKind::Help:
        return LangText("A&ide", "&Help");
    case BtnKind::Retry:
        return LangText("&Retenter", "&Retry");
    case BtnKind::Abort:
        break;
    }
    return LangText("&Abandon", "&Abort");
}

QPushButton* NewKindButton(BtnKind kind, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text.isEmpty() ? StandardCaption(kind) : text, parent);
    button->setIcon(ProgramIcon(PictureName(kind)));
    button->setIconSize(QSize(16, 16));
    return button;
}

QIcon ProgramIcon(const QString& name) {
    // The pictures are compiled into the program (resources/pelkano.qrc), so that they
    // show on every desktop whatever its icon theme. An unknown name gives a null icon.
    static QHash<QString, QIcon> loaded;
    const auto found = loaded.constFind(name);
    if (found != loaded.constEnd())
        return *found;
    const QPixmap picture(QStringLiteral(":/pictures/icon-%1.xpm").arg(name));
    QIcon icon = picture.isNull() ? QIcon() : QIcon(picture);
    loaded.insert(name, icon);
    return icon;
}
