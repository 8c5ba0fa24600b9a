// The help files that ship with the program: every topic the program opens is there in
// both languages, on the heading of the window or box it documents, the contents list
// reaches every topic and every link lands on an anchor of the file.

#include "ModalDriver.h"
#include "TestSupport.h"

#include "base/Texts.h"
#include "platform/Help.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

const QString SourceRoot = QStringLiteral(PELKANO_FIXTURES "/../..");

QString HelpSource(const QString& language) {
    return SourceRoot + "/resources/help/PELKANO." + language + ".HLP";
}

QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The topic numbers the program opens: every HelpTopic constant of its sources.
QList<int> TopicsTheProgramOpens() {
    static const QRegularExpression constant(R"(constexpr\s+int\s+HelpTopic\w*\s*=\s*(\d+)\s*;)");
    QList<int> topics;
    QDirIterator it(SourceRoot + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = ReadText(it.next());
        for (auto match = constant.globalMatch(text); match.hasNext();) {
            const int topic = match.next().captured(1).toInt();
            if (!topics.contains(topic))
                topics.append(topic);
        }
    }
    std::sort(topics.begin(), topics.end());
    return topics;
}

// A help file as the viewer reads it: its anchors, where they stand, and its links.
struct HelpDocument {
    QTextDocument Document;
    QHash<QString, QTextBlock> AnchorBlocks;
    QSet<QString> HeadingAnchors; // anchors that open a topic or a section
    QStringList Links;

    explicit HelpDocument(const QString& html) {
        Document.setHtml(html);
        for (QTextBlock block = Document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                for (const QString& name : format.anchorNames()) {
                    AnchorBlocks.insert(name, block);
                    if (block.blockFormat().headingLevel() > 0)
                        HeadingAnchors.insert(name);
                }
                if (format.isAnchor() && !format.anchorHref().isEmpty())
                    Links.append(format.anchorHref());
            }
        }
    }
};

// What the heading of each topic the program opens names, in the build's language.
QString ExpectedHeading(int topic) {
    switch (topic) {
    case 10:
        return LangText("fenêtre principale", "main window");
    case 6000:
        return LangText("options de la sauvegarde", "run options");
    case 6010:
        return LangText("éditeur de commande", "command editor");
    case 6020:
        return LangText("éditeur de procédure", "procedure editor");
    case 6030:
        return LangText("Erreur interne accès paramètres.", "Parameters access error.");
    case 6060:
        return LangText("planification d'une procédure", "schedule of a procedure");
    case 217:
        return LangText("destination inaccessible", "destination not reachable");
    case 345:
        return LangText("fenêtre Restaurer", "Restore window");
    case 6050:
        return LangText("vérification d'une sauvegarde", "check of a backup");
    default:
        return {};
    }
}

} // namespace

TEST(HelpFile, TheProgramsTopicsAreFoundInItsSources) {
    // The scan of the sources must see the topics of the main window and of the boxes;
    // an empty list would make the checks below pass on nothing.
    const QList<int> topics = TopicsTheProgramOpens();
    EXPECT_TRUE(topics.contains(10)) << "main window";
    EXPECT_TRUE(topics.contains(6030)) << "parameters access error box";
    EXPECT_GE(topics.size(), 5);
}

TEST(HelpFile, BothLanguagesHaveEveryTopicTheProgramOpens) {
    const QList<int> topics = TopicsTheProgramOpens();
    for (const QString language : {"en", "fr"}) {
        SCOPED_TRACE(language.toStdString());
        const QString html = ReadText(HelpSource(language));
        ASSERT_FALSE(html.isEmpty());
        HelpDocument help(html);
        for (int topic : topics)
            EXPECT_TRUE(help.HeadingAnchors.contains(QString::number(topic)))
                << "topic " << topic << " has no heading anchor";
    }
}

TEST(HelpFile, ContentsReachEveryTopicAndEveryLinkResolves) {
    QSet<QString> anchorsByLanguage[2];
    int index = 0;
    for (const QString language : {"en", "fr"}) {
        SCOPED_TRACE(language.toStdString());
        HelpDocument help(ReadText(HelpSource(language)));
        ASSERT_FALSE(help.HeadingAnchors.isEmpty());
        QSet<QString> linked;
        for (const QString& link : help.Links) {
            // The viewer follows no link out of the file.
            ASSERT_TRUE(link.startsWith('#')) << link.toStdString();
            EXPECT_TRUE(help.AnchorBlocks.contains(link.mid(1))) << "dangling link " << link.toStdString();
            linked.insert(link.mid(1));
        }
        for (const QString& anchor : help.HeadingAnchors)
            EXPECT_TRUE(linked.contains(anchor))
                << "topic " << anchor.toStdString() << " is not in the contents";
        anchorsByLanguage[index++] = help.HeadingAnchors;
    }
    // The two files answer the same questions.
    EXPECT_EQ(anchorsByLanguage[0], anchorsByLanguage[1]);
}

// The help of the build's language opened at each topic the program asks for shows the
// heading of that window or box in view.
TEST(HelpFileLang, EachTopicOpensOnItsHeading) {
    const QString html = ReadText(HelpSource(LanguageCode == 0 ? "fr" : "en"));
    ASSERT_FALSE(html.isEmpty());
    QTemporaryDir folder;
    WriteHostFile(folder.path() + "/PELKANO.HLP", html.toUtf8());
    SetHelpFile(folder.path() + "/PELKANO.HLP");
    HelpStopRecording();

    HelpDocument help(html);
    for (int topic : TopicsTheProgramOpens()) {
        SCOPED_TRACE(topic);
        const QTextBlock heading = help.AnchorBlocks.value(QString::number(topic));
        ASSERT_TRUE(heading.isValid());
        EXPECT_GT(heading.blockFormat().headingLevel(), 0);
        ASSERT_FALSE(ExpectedHeading(topic).isEmpty()) << "a topic without an expected heading";
        EXPECT_TRUE(heading.text().contains(ExpectedHeading(topic), Qt::CaseInsensitive))
            << heading.text().toStdString();

        ShowHelpTopic(topic);
        QWidget* viewer = ShownTopLevel("HelpViewer");
        ASSERT_NE(viewer, nullptr);
        auto* browser = viewer->findChild<QTextBrowser*>("txtHelp");
        QTextCursor cursor(browser->document());
        cursor.setPosition(browser->document()->findBlockByNumber(heading.blockNumber()).position());
        const QRect shown = browser->cursorRect(cursor);
        EXPECT_GE(shown.top(), 0);
        EXPECT_LT(shown.bottom(), browser->viewport()->height());
    }
    if (QWidget* viewer = ShownTopLevel("HelpViewer"))
        viewer->close();
    SetHelpFile({});
}

// The viewer as the user sees it at the main window's topic; every line of the help,
// the command examples too, reads without scrolling sideways.
TEST(RenderHelpLang, TheViewerReadsWithoutScrollingSideways) {
    QTemporaryDir folder;
    WriteHostFile(folder.path() + "/PELKANO.HLP",
                  ReadText(HelpSource(LanguageCode == 0 ? "fr" : "en")).toUtf8());
    SetHelpFile(folder.path() + "/PELKANO.HLP");
    HelpStopRecording();

    ShowHelpTopic(10);
    QWidget* viewer = ShownTopLevel("HelpViewer");
    ASSERT_NE(viewer, nullptr);
    RenderWindow(viewer, "help");
    auto* browser = viewer->findChild<QTextBrowser*>("txtHelp");
    // The whole document laid out, not only the part in view.
    EXPECT_LE(browser->document()->idealWidth(), browser->viewport()->width());
    viewer->close();
    SetHelpFile({});
}
