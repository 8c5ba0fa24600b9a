// Help by topic: the tests' record of the topics asked, the help file read, and the
// viewer the windows installed.
#include "platform/Help.h"

#include "base/Texts.h"
#include "platform/HostFile.h"
#include "platform/MsgBox.h"

namespace {

// A topic asked for is noted in a list while recording; otherwise the help file is read and its
// text goes to the installed viewer. The recording check comes first, so a recorded request needs
// neither file nor viewer. All this state is shared by the whole process and has no lock.
bool Recording = false;
QString HelpFile;

QList<int>& Asked() {
    static QList<int> topics;
    return topics;
}

HelpViewerWindow& Viewer() {
    static HelpViewerWindow viewer;
    return viewer;
}

} // namespace

void SetHelpFile(const QString& hostPath) {
    HelpFile = hostPath;
}

void HelpSetViewer(HelpViewerWindow viewer) {
    Viewer() = std::move(viewer);
}

void ShowHelpTopic(int topic) {
    if (Recording) {
        Asked().append(topic);
        return;
    }
    // Read anew at each request and before the viewer is looked at.
    QByteArray data;
    if (HostReadFile(HelpFile, data) != HostReadResult::Read) {
        ShowMessage(MsgKind::Error,
                    LangText("Le fichier d'aide PELKANO.HLP est introuvable.",
                             "Cannot find the help file PELKANO.HLP."),
                    MsgButtons::Ok);
        return;
    }
    if (Viewer())
        Viewer()(QString::fromUtf8(data), topic);
}

void HelpStartRecording() {
    Recording = true;
}

// The live list, not a copy: HelpStopRecording empties it.
const QList<int>& HelpTopicsAsked() {
    return Asked();
}

void HelpStopRecording() {
    Recording = false;
    Asked().clear();
}
