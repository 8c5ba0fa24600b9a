#pragma once

class TfrmMain;

// Creates the program's windows, each once, in the order the program's start-up has them;
// they are reused until the program ends. The main window's FormCreate runs first: a second
// instance asks for the program's end there.
void CreateProgramWindows();

// Shows the main window and handles the events until the window asks for the program's end
// (at once when it has already), then ends the program: the temporary of a copy in flight
// is removed and the process ends with code 0.
[[noreturn]] void RunUntilProgramEnd(TfrmMain& main);
