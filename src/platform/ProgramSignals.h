#pragma once
// Logging out, kill and Ctrl+C (SIGHUP, SIGTERM, SIGINT) end the program as Quit does,
// through the program end: the copy in progress is abandoned and its temporary file
// removed, and archive attributes not yet cleared stay set. The handler only notes the
// signal; the program ends at the next step of a run (RunStep) or look at the events, or
// from the event loop (main window, dialog, message box, a wait for the run) when it is
// waiting there. Needs Qt Core only: a program without
// windows ends the same way.

// The exit code of an end by one of those signals.
enum class SignalExitCode {
    Zero,       // 0, as Quit gives
    FromSignal, // 128 + the signal's number (130 SIGINT, 143 SIGTERM, 129 SIGHUP), as a shell reports a
                // process ended by it, for runs started by scripts and timers
};

// Installs the handlers once, after the application object exists and before the windows
// are created (without an application object, only the steps and looks take the signals). A
// signal the program was started with ignored (nohup) stays ignored, and where the event
// loop cannot be woken the signals keep their default action (the process is killed).
// SIGPIPE and every other signal are left as they are.
void ProgramSignalsInstall(SignalExitCode exitCode = SignalExitCode::Zero);

// Ends the program when one of those signals has arrived; returns otherwise.
void ProgramSignalsCheck();
