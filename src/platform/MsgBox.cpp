// The message boxes' way through the program: the record, the log line, the tests' queue,
// the sink of a run without windows, and the box window the windows installed.
#include "platform/MsgBox.h"

#include "base/Texts.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QList<MsgAnswer>& AnswerQueue() {
    static QList<MsgAnswer> queue;
    return queue;
}

QList<MsgRecord>& Log() {
    static QList<MsgRecord> log;
    return log;
}

MsgSink& Sink() {
    static MsgSink sink;
    return sink;
}

MsgBoxWindow& BoxWindow() {
    static MsgBoxWindow window;
    return window;
}

// Who answers is settled in a fixed order: sink, queued answer, installed window, Escape's answer.
// The record is appended before any of them, so MsgLog also holds the boxes a sink took.
MsgAnswer Show(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons, int helpTopic) {
    Log().append(MsgRecord{kind, title, text, buttons, helpTopic});
    if (Sink())
        return Sink()(Log().last());
    std::fprintf(stderr, "MsgBox: %s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    std::fflush(stderr);
    // A queued answer is returned as it is, without a check that `buttons` offers it.
    if (!AnswerQueue().isEmpty())
        return AnswerQueue().takeFirst();
    if (BoxWindow()) {
        // A copy: the window may be replaced while the box is up.
        const MsgBoxWindow window = BoxWindow();
        // A record of its own, not a reference into the log: another box asked for while this one
        // is up appends to the log and may move its elements.
        return window(MsgRecord{kind, title, text, buttons, helpTopic});
    }
    return MsgEscapeAnswer(buttons);
}

} // namespace

MsgAnswer ShowMessage(MsgKind kind, const QString& text, MsgButtons buttons, int helpTopic) {
    return Show(kind, MsgKindTitle(kind), text, buttons, helpTopic);
}

// Calls Show directly because ShowMessage would take the title from the kind.
void ShowPlatformError(const QString& text) {
    QString title = QCoreApplication::applicationName();
    if (title.isEmpty())
        title = QStringLiteral("Pelkano");
    Show(MsgKind::Error, title, text, MsgButtons::Ok, 0);
}

void MsgSetBox(MsgBoxWindow window) {
    BoxWindow() = std::move(window);
}

void MsgQueueAnswer(MsgAnswer answer) {
    AnswerQueue().append(answer);
}

void MsgSetSink(MsgSink sink) {
    Sink() = std::move(sink);
}

void MsgClearAnswers() {
    AnswerQueue().clear();
}

const QList<MsgRecord>& MsgLog() {
    return Log();
}

void MsgClearLog() {
    Log().clear();
}
