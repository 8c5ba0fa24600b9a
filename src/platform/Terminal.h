#pragma once
// The terminal an output stream may be: whether it is one, and how wide it is.

#include <cstdio>

// True when the stream is a terminal that moves the cursor (not TERM=dumb).
bool TerminalIs(std::FILE* stream);
// The terminal's width in columns; `fallback` when it cannot be told.
int TerminalColumns(std::FILE* stream, int fallback);
