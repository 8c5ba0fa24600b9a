#pragma once
// Help by topic number: PELKANO.HLP in the executable's folder is an HTML file whose
// topics are anchors named by their numbers. The viewer window belongs to the windows,
// which hand it in at start-up (HelpSetViewer).

#include <QList>
#include <QString>

#include <functional>

// The help file (host path), given at start-up once the program folder is known. Until
// then, and when the file cannot be read, every topic asked for is an error box.
void SetHelpFile(const QString& hostPath);

// The window that shows the help file's text (HTML) at a topic. Without it (a program
// without windows) a topic asked for shows nothing.
using HelpViewerWindow = std::function<void(const QString& html, int topic)>;
void HelpSetViewer(HelpViewerWindow viewer);

void ShowHelpTopic(int topic);

// For tests: the topics asked for, in order; while recording, no viewer is shown.
void HelpStartRecording();
// Ends the recording and forgets the topics recorded so far.
void HelpStopRecording();
const QList<int>& HelpTopicsAsked();
