// Counts and sizes as the user sees them, and the status line of a run.
#include "base/Format.h"

#include "base/Texts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>

QString FormatThousands(qint64 value) {
    // The magnitude in unsigned arithmetic, so that the smallest 64-bit value has one too.
    quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    const QString digits = QString::number(magnitude);
    QString result;
    result.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result.append(u' ');
        result.append(digits[i]);
    }
    return value < 0 ? u'-' + result : result;
}

QString FormatSize(qint64 size) {
    constexpr qint64 Kilo = 1024;
    constexpr qint64 Mega = 1024 * Kilo;
    constexpr qint64 Giga = 1024 * Mega;
    if (size < 2)
        return QString::number(size) + LangText(" octet", " byte");
    if (size < Kilo)
        return FormatThousands(size) + LangText(" octets", " bytes");
    if (size < Mega)
        return FormatThousands(size / Kilo) + LangText(" Ko", " Kb");
    const QString separator = LangText(",", ".");
    // The fraction digits come from the remainder, which stays below one unit, so the
    // products cannot overflow whatever the size.
    if (size < Giga) {
        const qint64 tenth = (size % Mega) * 10 / Mega;
        return FormatThousands(size / Mega) + separator + QString::number(tenth) + LangText(" Mo", " Mb");
    }
    const qint64 hundredths = (size % Giga) * 100 / Giga;
    return FormatThousands(size / Giga) + separator +
           QStringLiteral("%1").arg(hundredths, 2, 10, QChar(u'0')) + LangText(" Go", " Gb");
}

// The status line is set after every file; repainting it, and laying out the window again
// for its new text, each time would cost more than copying a small file. Its text is always
// current, but its pixels follow at most once every RepaintInterval: within that interval
// the label is held (updates disabled, its size fixed where it stands so that a new text
// asks for no new layout), and a single-shot timer releases it when the interval is over.
namespace {

constexpr int RepaintInterval = 30; // milliseconds

struct ProgressDisplay {
    QPointer<QLabel> Label;
    QElapsedTimer SinceRepaint;
    QPointer<QTimer> Resume; // owned by the application object
    bool Held = false;
    QSize SavedMinimum;
    QSize SavedMaximum;
};

ProgressDisplay& Display() {
    static ProgressDisplay display;
    return display;
}

void Hold(ProgressDisplay& d) {
    if (d.Held)
        return;
    d.Held = true;
    d.SavedMinimum = d.Label->minimumSize();
    d.SavedMaximum = d.Label->maximumSize();
    d.Label->setFixedSize(d.Label->size());
    d.Label->setUpdatesEnabled(false);
}

void ResumeRepaint() {
    ProgressDisplay& d = Display();
    if (d.Resume != nullptr)
        d.Resume->stop();
    if (d.Held && d.Label != nullptr) {
        d.Label->setMinimumSize(d.SavedMinimum);
        d.Label->setMaximumSize(d.SavedMaximum);
        d.Label->setUpdatesEnabled(true); // schedules the repaint of the current text
    }
    d.Held = false;
    d.SinceRepaint.start();
}

QTimer* ResumeTimer() {
    ProgressDisplay& d = Display();
    if (d.Resume == nullptr) {
        d.Resume = new QTimer(QCoreApplication::instance());
        d.Resume->setSingleShot(true);
        QObject::connect(d.Resume, &QTimer::timeout, [] { ResumeRepaint(); });
    }
    return d.Resume;
}

} // namespace

void SetProgressLabel(QLabel* label) {
    ProgressDisplay& d = Display();
    if (d.Label == label)
        return;
    ResumeRepaint();
    d.Label = label;
    d.SinceRepaint.invalidate();
}

void ShowProgress(qint64 count, qint64 size) {
    ProgressDisplay& d = Display();
    if (d.Label != nullptr) {
        // Decided before the text changes, so that a change within the interval schedules
        // no repaint.
        const qint64 elapsed = d.SinceRepaint.isValid() ? d.SinceRepaint.elapsed() : RepaintInterval;
        const bool repaintNow = elapsed >= RepaintInterval;
        if (!repaintNow && !d.Held) {
            Hold(d);
            ResumeTimer()->start(static_cast<int>(RepaintInterval - elapsed));
        }
        d.Label->setText(QString::number(count) + LangText(" fichier(s) - ", " file(s) - ") +
                         FormatSize(size));
        if (repaintNow)
            ResumeRepaint();
    }
    ProcessEvents();
}

void FlushProgress() {
    ProgressDisplay& d = Display();
    ResumeRepaint();
    if (d.Label != nullptr)
        d.Label->repaint();
}
