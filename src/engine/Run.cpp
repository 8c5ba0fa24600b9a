/*
 * Defines RunProcedure with an empty body, so calling it does nothing.
 */
#include "engine/Run.h"

void RunProcedure() {}
