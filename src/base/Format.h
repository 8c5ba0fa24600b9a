#pragma once
// Counts and sizes as the user sees them.

#include <QString>
#include <QtGlobal>

QString FormatThousands(qint64 value);
QString FormatSize(qint64 size);
// The status line of a run: "<count> file(s) - <size>" (the count not grouped).
QString ProgressText(qint64 count, qint64 size);
