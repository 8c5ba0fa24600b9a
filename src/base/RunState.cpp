/*
 * One definition each for the globals the header declares extern.
 */
#include "base/RunState.h"

TRunState RunState;
QString ExeDir;
QString ParFileName;
