#pragma once
// Logging out, kill and Ctrl+C (SIGHUP, SIGTERM, SIGINT) end the program as Quit does,
// through ProgramEnd: the copy in progress is abandoned and its temporary file removed.
// The handler only notes the signal; the program ends at its next ProcessEvents, or from
// the event loop (main window, dialog or message box) when it is waiting there.

// Installs the handlers once, after the application object exists and before the windows
// are created. A signal the program was started with ignored (nohup) stays ignored, and
// where the event loop cannot be woken the signals keep their default action (the
// process is killed). SIGPIPE and every other signal are left as they are.
void ProgramSignalsInstall();

// Ends the program when one of those signals has arrived; returns otherwise.
void ProgramSignalsCheck();
