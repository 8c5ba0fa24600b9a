#pragma once
// Help by topic number: PELKANO.HLP in the executable's folder is an HTML file whose
// topics are anchors named by their numbers; the program's own viewer shows it.

#include <QList>
#include <QString>

// The help file (host path), given at start-up once the program folder is known. Until
// then, and when the file cannot be read, every topic asked for is an error box.
void SetHelpFile(const QString& hostPath);

void ShowHelpTopic(int topic);

// For tests: the topics asked for, in order; while recording, no viewer is shown.
void HelpStartRecording();
// Ends the recording and forgets the topics recorded so far.
void HelpStopRecording();
const QList<int>& HelpTopicsAsked();
