#pragma once
// The windows that the lower layers' message boxes and help topics are shown in.

// Hands the message box window and the help viewer to the platform's hooks; called once
// at start-up, after the application object exists.
void InstallMessageWindows();
