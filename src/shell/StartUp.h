#pragma once

// Creates the program's windows, each once, in the order the program's start-up has them;
// they are reused until the program ends. The main window's FormCreate runs first, so a
// second instance ends here.
void CreateProgramWindows();
