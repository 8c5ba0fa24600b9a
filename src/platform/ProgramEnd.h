#pragma once
// The immediate program end: no window asks anything, no event is handled. The temporary
// files of the copies in progress are removed first. The program ends with exit code 0; the
// unattended run gives codes of its own.

#include <QByteArray>

[[noreturn]] void ProgramEnd();
// The same end with another exit code, for a program run from scripts and timers.
[[noreturn]] void ProgramEndWithCode(int exitCode);
// The exit code of ProgramEnd (0 unless set), so that the fatal stops of a run without
// windows tell a script that the run could not go on.
void ProgramEndSetExitCode(int exitCode);
// What the end does last, once the temporary files are removed, with the exit code: the
// unattended run's notification of a run that could not go on. Runs once; null: nothing.
void ProgramEndSetLastWord(void (*lastWord)(int exitCode));

// Each copy registers its temporary file while it exists (copies run on several threads).
// A copy about to create one first calls ProgramEndMakingTemp: false once the program is
// ending, when no file may be created any more. Each true is followed by ProgramEndTempMade,
// and the program end waits for that (a moment at most) before it removes the files, so
// that no file made meanwhile is left behind.
bool ProgramEndMakingTemp();
// The file begun with ProgramEndMakingTemp exists at hostPath (empty: it was not made): the
// place it is registered in, or -1 when every place is taken (the file is then left for the
// next run's sweep of dead processes' temporaries).
int ProgramEndTempMade(const QByteArray& hostPath);
// The file of that place is gone or committed; removing -1 does nothing.
void ProgramEndRemovePendingTemp(int slot);
