#pragma once
// The program's help viewer: one window, created on the first call and reused, that shows
// the help file's HTML scrolled to a topic's anchor.

#include <QString>

// Shows html at the anchor named by topic's number: over a modal box the viewer takes
// input itself, elsewhere it stays beside the window it documents.
void ShowHelpViewer(const QString& html, int topic);
