#include "platform/Help.h"

#include "base/Texts.h"
#include "platform/HostFile.h"
#include "platform/MsgBox.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

bool Recording = false;
QString HelpFile;

QList<int>& Asked() {
    static QList<int> topics;
    return topics;
}

// The program's help viewer: one window, created on the first call and reused.
class THelpViewer : public QDialog {
public:
    THelpViewer() : QDialog(nullptr) {
        setObjectName("HelpViewer");
        setWindowTitle(LangText("Aide de Pelkano", "Pelkano Help"));
        Browser = new QTextBrowser(this);
        Browser->setObjectName("txtHelp");
        // The help file is shown, never followed out of the program.
        Browser->setOpenExternalLinks(false);
        Browser->setOpenLinks(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(Browser);
        resize(520, 400);
    }

    void ShowTopic(const QString& html, int topic) {
        if (html != Loaded) {
            Browser->setHtml(html);
            Loaded = html;
        }
        // Over a modal box the viewer must take input itself; elsewhere it stays beside
        // the window it documents.
        const bool overModal =
            QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget() != this;
        const Qt::WindowModality wanted = overModal ? Qt::ApplicationModal : Qt::NonModal;
        if (windowModality() != wanted) {
            hide();
            setWindowModality(wanted);
        }
        show();
        raise();
        activateWindow();
        // Scrolled once shown, when the page has its real size.
        Browser->scrollToAnchor(QString::number(topic));
    }

private:
    QTextBrowser* Browser = nullptr;
    QString Loaded;
};

QPointer<THelpViewer> Viewer;

} // namespace

void SetHelpFile(const QString& hostPath) {
    HelpFile = hostPath;
}

void ShowHelpTopic(int topic) {
    if (Recording) {
        Asked().append(topic);
        return;
    }
    QByteArray data;
    if (HostReadFile(HelpFile, data) != HostReadResult::Read) {
        ShowMessage(MsgKind::Error,
                    LangText("Le fichier d'aide PELKANO.HLP est introuvable.",
                             "Cannot find the help file PELKANO.HLP."),
                    MsgButtons::Ok);
        return;
    }
    if (!Viewer)
        Viewer = new THelpViewer;
    Viewer->ShowTopic(QString::fromUtf8(data), topic);
}

void HelpStartRecording() {
    Recording = true;
}

const QList<int>& HelpTopicsAsked() {
    return Asked();
}

void HelpStopRecording() {
    Recording = false;
    Asked().clear();
}
