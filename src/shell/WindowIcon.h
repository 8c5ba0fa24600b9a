#pragma once
// The program's icon (its picture at every size it ships in), for the windows, the task
// bar and Alt+Tab.

#include <QIcon>

QIcon ProgramWindowIcon();
