#pragma once
// The texts of the unattended run, in the build's language.

#include "engine/FailText.h"
#include "engine/RunStart.h"

#include <QString>

// The exit codes of the unattended run.
constexpr int RunExitSaved = 0;         // every file saved (or counted)
constexpr int RunExitNotSaved = 1;      // some files not saved, even after the retry
constexpr int RunExitInvalid = 2;       // the command line, the parameter file or the procedure
constexpr int RunExitOtherInstance = 3; // the program or another run holds the program folder
constexpr int RunExitNotReady = 4;      // the destination's drive is not ready, or its folder
                                        // cannot be reached or made, or it holds the backup of
                                        // another owner

// The --help text.
QString RunnerHelpText();

// A path, name or option fit for a terminal or a log: escaped bytes and control characters
// shown as \xNN, and the characters that reorder or break a line (bidirectional overrides,
// embeddings and isolates, line and paragraph separators) as \uNNNN.
QString PrintableText(const QString& text);

// A duration in seconds as h:mm:ss.
QString FormatDuration(qint64 milliseconds);

// The one line of a start check that failed: that line, or the directory the run cannot
// work on.
QString StartFaultText(const TStartCheck& check);
