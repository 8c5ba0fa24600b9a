/*
 * Defines the one shared run state and two strings, empty at start.
 */
#include "shell/RunState.h"

TRunState RunState;
QString ExeDir;
QString ParFileName;
