#pragma once
// The message box window. OK and Yes are default buttons; Cancel, or No in a Yes/No box,
// answers Escape, and OK does so in a box without Cancel; closing the box answers Cancel
// whatever its buttons. The Help button calls showHelp with the box's topic and leaves
// the box open.

#include "base/MsgTypes.h"

#include <functional>

// Shows the box modally over the active window and returns its answer.
MsgAnswer ExecMessageBox(const MsgRecord& box, const std::function<void(int topic)>& showHelp);
