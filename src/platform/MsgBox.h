#pragma once
// The program's message boxes, asked for by every layer: a kind (own title and icon), a
// set of buttons and an optional help topic. The window itself belongs to the windows,
// which hand it in at start-up (MsgSetBox); this layer records each box, logs it and
// answers it from the tests' queue or from a sink.

#include "base/MsgTypes.h"

#include <QList>
#include <QString>

#include <functional>

MsgAnswer ShowMessage(MsgKind kind, const QString& text, MsgButtons buttons, int helpTopic = 0);

// The error box of the platform's own error reports, titled with the application title.
void ShowPlatformError(const QString& text);

// The window that shows a box and returns its answer, installed by the windows at
// start-up. A box that no sink takes and no queued answer answers is shown by it; without
// it (a program without windows) the box is answered as Escape would answer it.
using MsgBoxWindow = std::function<MsgAnswer(const MsgRecord&)>;
void MsgSetBox(MsgBoxWindow window);

// For tests: queued answers are taken, in order, instead of showing a box; every box
// asked for is recorded.
void MsgQueueAnswer(MsgAnswer answer);

// Without windows (the unattended run), every box is handed to the sink instead of being
// shown or logged, and answered as the sink says; an empty sink shows boxes again.
using MsgSink = std::function<MsgAnswer(const MsgRecord&)>;
void MsgSetSink(MsgSink sink);
// Empties the answer queue, so that an answer a test left unused cannot answer a later box.
void MsgClearAnswers();
const QList<MsgRecord>& MsgLog();
void MsgClearLog();
