#pragma once
// Counts and sizes as the user sees them, and the status line of a run.

#include <QString>
#include <QtGlobal>

class QLabel;

QString FormatThousands(qint64 value);
QString FormatSize(qint64 size);

// The label ShowProgress writes to (the main window's lblStatus); may be null.
void SetProgressLabel(QLabel* label);
// Sets the status line to "<count> file(s) - <size>" and processes pending events. The
// label's text is current after every call; its pixels follow at a human rate.
void ShowProgress(qint64 count, qint64 size);
// Repaints the status line now (at the end of a command).
void FlushProgress();
