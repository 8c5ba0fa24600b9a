#pragma once
// The box of a run, a check or a restore that cannot start on its destination, shown alike
// by every window that starts one.

#include "engine/RunStart.h"

#include <QString>

// Shows `text` (the stop's own lines) in an error box; for a destination that cannot be
// reached (check.Fault NotReady) the line that names its drive, its host folder and why is
// added, with a Help button opening the topic of that stop.
void ShowStartStop(const QString& text, const TStartCheck& check);
