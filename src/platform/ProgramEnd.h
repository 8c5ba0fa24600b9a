#pragma once
// The immediate program end: no window asks anything, no event is handled. The temporary
// file of a copy in progress is removed first. The program ends with exit code 0; the
// unattended run gives codes of its own.

#include <QByteArray>

[[noreturn]] void ProgramEnd();
// The same end with another exit code, for a program run from scripts and timers.
[[noreturn]] void ProgramEndWithCode(int exitCode);
// The exit code of ProgramEnd (0 unless set), so that the fatal stops of a run without
// windows tell a script that the run could not go on.
void ProgramEndSetExitCode(int exitCode);

// Registered by the copy while its temporary file exists.
void ProgramEndSetPendingTemp(const QByteArray& hostPath);
void ProgramEndClearPendingTemp();
