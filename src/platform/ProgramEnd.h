#pragma once
// The immediate program end: no window asks anything, no event is handled. The temporary
// file of a copy in progress is removed first. The program ends with exit code 0; the
// unattended run gives codes of its own.

#include <QByteArray>

[[noreturn]] void ProgramEnd();
// Ends as ProgramEnd does, for one of the signals that end the program.
[[noreturn]] void ProgramEndOnSignal(int signal);

// The exit code of ProgramEnd (0 unless set).
void ProgramEndSetExitCode(int code);
// On, ProgramEndOnSignal ends with 128 + the signal's number, as a shell reports a process
// a signal ended; off (the program), with the exit code of ProgramEnd.
void ProgramEndSetSignalCodes(bool on);

// Registered by the copy while its temporary file exists.
void ProgramEndSetPendingTemp(const QByteArray& hostPath);
void ProgramEndClearPendingTemp();
