#pragma once
// The program's message boxes: a kind (own title and icon), a set of buttons and an
// optional help topic. OK and Yes are default buttons; Cancel, or No in a Yes/No box,
// answers Escape, and OK does so in a box without Cancel; closing the box answers Cancel
// whatever its buttons. The Help button opens the topic and leaves the box open.

#include <QList>
#include <QString>

#include <functional>

enum class MsgKind { Warning, Error, Confirmation };
enum class MsgButtons { Ok, OkCancel, OkHelp, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

MsgAnswer ShowMessage(MsgKind kind, const QString& text, MsgButtons buttons, int helpTopic = 0);

// The stop of the program where it cannot go on: an error box (OK, with Help as well when
// a topic is given), then the program end.
[[noreturn]] void FatalStop(const QString& text, int helpTopic = 0);

// The error box of the platform's own error reports, titled with the application title.
void ShowPlatformError(const QString& text);

// For tests: queued answers are taken, in order, instead of showing a box; every box
// asked for is recorded.
struct MsgRecord {
    MsgKind Kind;
    QString Title;
    QString Text;
    MsgButtons Buttons;
    int HelpTopic;
};
void MsgQueueAnswer(MsgAnswer answer);

// Without windows (the unattended run), every box is handed to the sink instead of being
// shown or logged, and answered as the sink says; an empty sink shows boxes again.
using MsgSink = std::function<MsgAnswer(const MsgRecord&)>;
void MsgSetSink(MsgSink sink);
// Empties the answer queue, so that an answer a test left unused cannot answer a later box.
void MsgClearAnswers();
const QList<MsgRecord>& MsgLog();
void MsgClearLog();
