// The error box of a start that cannot go on, with the unreachable destination's own line.
#include "dialogs/StartStop.h"

#include "platform/MsgBox.h"

namespace {
// The topic of a destination that cannot be reached: the drive, its folder, what to do.
constexpr int HelpTopicNotReady = 217;
} // namespace

void ShowStartStop(const QString& text, const TStartCheck& check) {
    if (check.Fault != TStartFault::NotReady) {
        ShowMessage(MsgKind::Error, text, MsgButtons::Ok);
        return;
    }
    ShowMessage(MsgKind::Error, text + "\r\n" + NotReadyText(check), MsgButtons::OkHelp, HelpTopicNotReady);
}
