#pragma once
// The status line of a run: a label that shows the current command's counts after every
// file, its text always current and its pixels following at a human rate, and the bar of
// how far the command is.

#include <QElapsedTimer>
#include <QPointer>
#include <QSize>
#include <QTimer>

class QLabel;
class QProgressBar;

class TProgressLabel {
public:
    // The label may be null: then nothing is shown; so may the bar.
    explicit TProgressLabel(QLabel* label, QProgressBar* bar = nullptr);
    // Gives the label back with its own size rules, repainted.
    ~TProgressLabel();
    TProgressLabel(const TProgressLabel&) = delete;
    TProgressLabel& operator=(const TProgressLabel&) = delete;

    // Sets the status line to "<count> file(s) - <size>". The label's text is current after
    // every call; its pixels follow at a human rate, from the event loop the window waits in.
    void ShowProgress(qint64 count, qint64 size);
    // How far the current command is: `done` bytes of the `found` bytes of the files its
    // walk has selected so far, the copies under way included (found 0: none yet). The
    // status line shows the bytes done while they are ahead of the files counted; the bar
    // shows done of found, or runs busy while nothing is found.
    void ShowWork(qint64 done, qint64 found);
    // A command begins: its bytes start again from nothing, its bar busy.
    void Restart();
    // Repaints the status line now, with the command's counts alone, and fills the bar (at
    // the end of a command).
    void FlushProgress();

private:
    void Hold();
    void ResumeRepaint();
    // Sets the label's text from the counts, at the label's repaint rate.
    void ShowText();

    QPointer<QLabel> Label;
    QPointer<QProgressBar> Bar;
    qint64 Count = 0, Size = 0; // the files counted and their bytes
    qint64 Done = 0;            // the bytes done, copies under way included
    QElapsedTimer SinceRepaint;
    QTimer Resume;
    bool Held = false;
    QSize SavedMinimum;
    QSize SavedMaximum;
};
