#pragma once
// What the unattended run prints as it goes. On a terminal, a progress line (files, bytes,
// current folder) rewritten in place a few times a second; otherwise plain lines only, fit
// for a log (the journal, cron's mail), without control characters.

#include "engine/RunDisplay.h"
#include "runner/RunnerOutput.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

class TRunnerDisplay : public TRunDisplay {
public:
    TRunnerDisplay(std::FILE* out, bool terminal, int columns = 80);

    // A line of its own (the progress line, when shown, is cleared first and drawn again
    // at the next file).
    void Line(const QString& text);
    // The same on another stream (errors), with the progress line cleared first.
    void LineTo(std::FILE* stream, const QString& text);
    // Clears the progress line for good.
    void Finish();

    void CommandStarted(const TCommand& command) override;
    void FolderStarted(const QString& dir) override;
    void ShowProgress(qint64 count, qint64 size) override;
    // A line: the copy moved aside and where it went.
    void MovedAside(const QString& copy, const QString& movedTo) override;

    // The least time between two drawings of the progress line.
    static constexpr qint64 RedrawIntervalMs = 250;

private:
    void Draw(bool now);
    void ClearProgress();

    std::FILE* Out;
    bool Terminal;
    int Columns;
    QString Folder;
    qint64 Files = 0;
    qint64 Bytes = 0;
    bool Shown = false;
    QElapsedTimer SinceDrawn;
};
