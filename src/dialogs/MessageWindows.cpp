// The message box and the help viewer of controls, installed as the platform's windows.
#include "dialogs/MessageWindows.h"

#include "controls/HelpViewer.h"
#include "controls/MsgBox.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"

void InstallMessageWindows() {
    MsgSetBox([](const MsgRecord& box) { return ExecMessageBox(box, ShowHelpTopic); });
    HelpSetViewer(ShowHelpViewer);
}
