#pragma once
// The status line of a run: a label that shows the current command's counts after every
// file, its text always current and its pixels following at a human rate.

#include <QElapsedTimer>
#include <QPointer>
#include <QSize>
#include <QTimer>

class QLabel;

class TProgressLabel {
public:
    // The label may be null: then nothing is shown.
    explicit TProgressLabel(QLabel* label);
    // Gives the label back with its own size rules, repainted.
    ~TProgressLabel();
    TProgressLabel(const TProgressLabel&) = delete;
    TProgressLabel& operator=(const TProgressLabel&) = delete;

    // Sets the status line to "<count> file(s) - <size>". The label's text is current after
    // every call; its pixels follow at a human rate, from the event loop the window waits in.
    void ShowProgress(qint64 count, qint64 size);
    // Repaints the status line now (at the end of a command).
    void FlushProgress();

private:
    void Hold();
    void ResumeRepaint();

    QPointer<QLabel> Label;
    QElapsedTimer SinceRepaint;
    QTimer Resume;
    bool Held = false;
    QSize SavedMinimum;
    QSize SavedMaximum;
};
