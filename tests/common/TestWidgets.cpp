// The test helpers that look at shown windows.
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

QSize RenderWindow(QWidget* window, const QString& name) {
    // Pending show and layout events are delivered first, so that the picture has the settled
    // geometry.
    QApplication::processEvents();
    QPixmap pixmap = window->grab();
    QByteArray dir = qgetenv("PELKANO_RENDER_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        pixmap.save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
    }
    return pixmap.size();
}

static QString VisibleText(QString text) {
    // Doubled marks are set aside before the single ones are removed, or both would vanish: "&Save
    // && quit" becomes "Save & quit".
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace("\x01", "&");
    return text;
}

QStringList TextsThatDoNotFit(QWidget* root) {
    QStringList misfits;
    const auto widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root))
            continue;
        QString text;
        int room = w->width();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // The width is measured as that of a single line, which says nothing about a label
            // that wraps or has several lines.
            if (label->wordWrap() || label->text().contains('\n'))
                continue;
            text = label->text();
            room = label->contentsRect().width();
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            text = box->title();
            room = w->width() - 16;
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            // The picture's width comes off whatever its place: a button 89 wide with a 16 pixel
            // icon leaves 73 for its text. A check box gives up its indicator and a gap of 4
            // instead.
            if (!button->icon().isNull() && qobject_cast<QCheckBox*>(w) == nullptr)
                room -= button->iconSize().width();
            if (qobject_cast<QCheckBox*>(w))
                room -= w->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
        } else {
            continue;
        }
        text = VisibleText(text);
        if (text.isEmpty())
            continue;
        int needed = w->fontMetrics().horizontalAdvance(text);
        // A text exactly as wide as its room still fits.
        if (needed > room)
            misfits << QString("%1: %2 (%3 > %4)").arg(w->objectName(), text).arg(needed).arg(room);
    }
    return misfits;
}
