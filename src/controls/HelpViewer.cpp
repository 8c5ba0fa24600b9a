// The help viewer window: a QTextBrowser that never follows a link out of the program.
#include "controls/HelpViewer.h"

#include "base/Texts.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The program's help viewer: one window, created on the first call and reused.
class THelpViewer : public QDialog {
public:
    THelpViewer() : QDialog(nullptr) {
        setObjectName("HelpViewer");
        setWindowTitle(LangText("Aide de Pelkano", "Pelkano Help"));
        Browser = new QTextBrowser(this);
        Browser->setObjectName("txtHelp");
        Browser->setAccessibleName(LangText("Texte de l'aide", "Help text"));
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

void ShowHelpViewer(const QString& html, int topic) {
    if (!Viewer)
        Viewer = new THelpViewer;
    Viewer->ShowTopic(html, topic);
}
