// The status line of a run, repainted at a human rate, and the bar of how far it is.
#include "controls/ProgressLabel.h"

#include "base/Format.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

// The status line is set after every file; repainting it, and laying out the window again
// for its new text, each time would cost more than copying a small file. Its text is always
// current, but its pixels follow at most once every RepaintInterval: within that interval
// the label is held (updates disabled, its size fixed where it stands so that a new text
// asks for no new layout), and a single-shot timer releases it when the interval is over.
namespace {
constexpr int RepaintInterval = 30; // milliseconds
// The bar's steps: bytes do not fit its int range.
constexpr int BarSteps = 1000;
} // namespace

TProgressLabel::TProgressLabel(QLabel* label, QProgressBar* bar) : Label(label), Bar(bar) {
    Resume.setSingleShot(true);
    QObject::connect(&Resume, &QTimer::timeout, [this] { ResumeRepaint(); });
}

TProgressLabel::~TProgressLabel() {
    ResumeRepaint();
}

void TProgressLabel::Hold() {
    if (Held)
        return;
    Held = true;
    SavedMinimum = Label->minimumSize();
    SavedMaximum = Label->maximumSize();
    Label->setFixedSize(Label->size());
    Label->setUpdatesEnabled(false);
}

void TProgressLabel::ResumeRepaint() {
    Resume.stop();
    if (Held && Label != nullptr) {
        Label->setMinimumSize(SavedMinimum);
        Label->setMaximumSize(SavedMaximum);
        Label->setUpdatesEnabled(true);
        // Painted now, once an interval at most: an update the label asked for before it
        // was held is lost while it is held.
        Label->repaint();
    }
    Held = false;
    SinceRepaint.start();
}

void TProgressLabel::ShowText() {
    if (Label == nullptr)
        return;
    // Decided before the text changes, so that a change within the interval schedules no
    // repaint.
    const qint64 elapsed = SinceRepaint.isValid() ? SinceRepaint.elapsed() : RepaintInterval;
    const bool repaintNow = elapsed >= RepaintInterval;
    if (!repaintNow && !Held) {
        Hold();
        Resume.start(static_cast<int>(RepaintInterval - elapsed));
    }
    Label->setText(ProgressText(Count, std::max(Size, Done)));
    if (repaintNow)
        ResumeRepaint();
}

void TProgressLabel::ShowProgress(qint64 count, qint64 size) {
    Count = count;
    Size = size;
    ShowText();
}

void TProgressLabel::ShowWork(qint64 done, qint64 found) {
    Done = done;
    ShowText();
    if (Bar == nullptr)
        return;
    if (found <= 0) {
        Bar->setRange(0, 0); // busy: how much there is is not known yet
        return;
    }
    Bar->setRange(0, BarSteps);
    Bar->setValue(int(std::clamp<qint64>(done, 0, found) * BarSteps / found));
}

void TProgressLabel::Restart() {
    Count = Size = Done = 0;
    if (Bar != nullptr)
        Bar->setRange(0, 0);
}

void TProgressLabel::FlushProgress() {
    Done = 0;
    if (Label != nullptr)
        Label->setText(ProgressText(Count, Size));
    if (Bar != nullptr) {
        Bar->setRange(0, BarSteps);
        Bar->setValue(BarSteps);
    }
    ResumeRepaint();
    if (Label != nullptr)
        Label->repaint();
}
