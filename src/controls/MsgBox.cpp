// The message box window: the kind's icon, the text, the buttons of its set.
#include "controls/MsgBox.h"

#include "base/Texts.h"
#include "controls/StdButtons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QStyle::StandardPixmap KindIcon(MsgKind kind) {
    switch (kind) {
    case MsgKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MsgKind::Error:
        return QStyle::SP_MessageBoxCritical;
    // Confirmation leaves the switch for the shared return, so a value that matches no case gets
    // the question icon too.
    case MsgKind::Confirmation:
        break;
    }
    return QStyle::SP_MessageBoxQuestion;
}

// The box itself: a QDialog of our own, because the Help button must leave it open.
class TMsgBoxDialog : public QDialog {
public:
    TMsgBoxDialog(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons, int helpTopic,
                  std::function<void(int)> showHelp)
        : QDialog(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                    : QApplication::activeWindow()),
          Escape(MsgEscapeAnswer(buttons)), Answer(MsgEscapeAnswer(buttons)), HelpTopic(helpTopic),
          ShowHelp(std::move(showHelp)) {
        setObjectName("MsgBox");
        setWindowTitle(title);
        setModal(true);
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);

        auto* icon = new QLabel(this);
        icon->setObjectName("lblIcon");
        const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(style()->standardIcon(KindIcon(kind), nullptr, this).pixmap(iconSize));
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        // Read as the kind of box it marks, whatever the box's title.
        icon->setAccessibleName(MsgKindTitle(kind));

        auto* message = new QLabel(this);
        message->setObjectName("lblText");
        // The text may hold file names: never read as markup. Its lines are shown, and read,
        // as lines: the CR LF pairs of the program's texts become line ends.
        message->setTextFormat(Qt::PlainText);
        const QString shown = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        message->setText(shown);
        const int wrapWidth = 420;
        if (message->fontMetrics().horizontalAdvance(shown) > wrapWidth || shown.contains('\n')) {
            message->setWordWrap(true);
            message->setFixedWidth(wrapWidth);
        }
        message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

        auto* top = new QHBoxLayout;
        top->setSpacing(16);
        top->addWidget(icon, 0, Qt::AlignTop);
        top->addWidget(message, 1);

        auto* row = new QHBoxLayout;
        row->addStretch(1);
        switch (buttons) {
        case MsgButtons::Ok:
            AddButton(row, BtnKind::Ok, QString(), "btnOK", MsgAnswer::Ok, true);
            break;
        case MsgButtons::OkCancel:
            AddButton(row, BtnKind::Ok, QString(), "btnOK", MsgAnswer::Ok, true);
            AddButton(row, BtnKind::Cancel, QString(), "btnCancel", MsgAnswer::Cancel, false);
            break;
        case MsgButtons::OkHelp: {
            AddButton(row, BtnKind::Ok, QString(), "btnOK", MsgAnswer::Ok, true);
            auto* help = NewKindButton(BtnKind::Help, QString(), this);
            help->setObjectName("btnHelp");
            help->setAutoDefault(false);
            help->setMinimumWidth(ButtonWidth);
            connect(help, &QPushButton::clicked, this, [this] {
                if (ShowHelp)
                    ShowHelp(HelpTopic);
            });
            row->addWidget(help);
            break;
        }
        case MsgButtons::YesNo:
            AddButton(row, BtnKind::Ok, LangText("&Oui", "&Yes"), "btnYes", MsgAnswer::Yes, true);
            AddButton(row, BtnKind::Cancel, LangText("&Non", "&No"), "btnNo", MsgAnswer::No, false);
            break;
        }
        row->addStretch(1);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 12);
        layout->setSpacing(16);
        layout->addLayout(top);
        layout->addLayout(row);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

    MsgAnswer Result() const { return Answer; }

    // Escape and the close command both come here: Escape answers as the button set
    // says, closing the box counts as Cancel (in a Yes/No box that is neither Yes nor No).
    void reject() override {
        Answer = Closing ? MsgAnswer::Cancel : Escape;
        QDialog::reject();
    }

protected:
    // QDialog's close handling calls reject() while the box is visible, and the flag tells that
    // call from the Escape key, which reaches reject() directly. In a Yes/No box the close button
    // thus gives Cancel, while Escape gives the set's own answer. The flag is cleared afterwards
    // so that it marks this one event only.
    void closeEvent(QCloseEvent* event) override {
        Closing = true;
        QDialog::closeEvent(event);
        Closing = false;
    }

private:
    static constexpr int ButtonWidth = 80;

    // Adds a button that ends the box. Its answer is stored before accept(), because accept() ends
    // the exec() after which the caller reads Result().
    void AddButton(QHBoxLayout* row, BtnKind kind, const QString& text, const char* name, MsgAnswer answer,
                   bool isDefault) {
        auto* button = NewKindButton(kind, text, this);
        button->setObjectName(name);
        button->setMinimumWidth(ButtonWidth);
        button->setAutoDefault(isDefault);
        button->setDefault(isDefault);
        if (isDefault)
            button->setFocus();
        connect(button, &QPushButton::clicked, this, [this, answer] {
            Answer = answer;
            accept();
        });
        row->addWidget(button);
    }

    // What the Escape key answers for this button set; it stays fixed while Answer changes.
    const MsgAnswer Escape;
    MsgAnswer Answer;
    bool Closing = false;
    const int HelpTopic;
    const std::function<void(int)> ShowHelp;
};

} // namespace

MsgAnswer ExecMessageBox(const MsgRecord& record, const std::function<void(int topic)>& showHelp) {
    // On the heap: the window it stands over may go while the box is up, and takes the
    // box with it.
    QPointer<TMsgBoxDialog> box =
        new TMsgBoxDialog(record.Kind, record.Title, record.Text, record.Buttons, record.HelpTopic, showHelp);
    // The code exec() returns is ignored: it tells only accepted from rejected, not which answer
    // was given.
    box->exec();
    // The QPointer turns null if the box was destroyed with its parent; the answer is then the one
    // Escape would give.
    if (!box)
        return MsgEscapeAnswer(record.Buttons);
    // Copied out first, since the box holding it is deleted next.
    const MsgAnswer answer = box->Result();
    delete box;
    return answer;
}
