#pragma once
// Help by topic number: PELKANO.HLP in the executable's folder is an HTML file whose
// topics are anchors named by their numbers; the program's own viewer shows it.

#include <QList>

void ShowHelpTopic(int topic);

// For tests: the topics asked for, in order; while recording, no viewer is shown.
void HelpStartRecording();
const QList<int>& HelpTopicsAsked();
