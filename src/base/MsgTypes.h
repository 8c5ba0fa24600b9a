#pragma once
// What a message box is made of, shared by the code that asks for boxes and the window
// that shows them: its kind (own title and icon), its set of buttons, the answer given.

#include "base/Texts.h"

#include <QString>

enum class MsgKind { Warning, Error, Confirmation };
enum class MsgButtons { Ok, OkCancel, OkHelp, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// The kind's own title, which also names the kind's icon for screen readers.
inline QString MsgKindTitle(MsgKind kind) {
    switch (kind) {
    case MsgKind::Warning:
        return LangText("Avertissement", "Warning");
    case MsgKind::Error:
        return LangText("Erreur", "Error");
    case MsgKind::Confirmation:
        break;
    }
    return LangText("Confirmation", "Confirm");
}

// One box asked for: what the window shows, and the help topic of its Help button.
struct MsgRecord {
    MsgKind Kind;
    QString Title;
    QString Text;
    MsgButtons Buttons;
    int HelpTopic;
};

// What Escape answers: Cancel where there is one, No in a Yes/No box, OK in a box that
// has neither.
constexpr MsgAnswer MsgEscapeAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OkCancel:
        return MsgAnswer::Cancel;
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    case MsgButtons::Ok:
    case MsgButtons::OkHelp:
        break;
    }
    return MsgAnswer::Ok;
}
