/*
 * Builds the about box at fixed pixel positions in the constructor, but leaves the version label
 * empty until the box is shown. Showing it centres it, fills in the version and gives OK the
 * focus; OK then closes it as accepted. The shared frmAbout pointer starts null and must be set
 * before it is used.
 */
#include "dialogs/About.h"

#include "base/Texts.h"
#include "controls/AccessibleNames.h"
#include "controls/DialogSetup.h"
#include "controls/FixedColours.h"
#include "controls/StdButtons.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

TfrmAbout* frmAbout = nullptr;

namespace {
constexpr auto ProgramVersion = PELKANO_VERSION; // the project's version, from the build

QFont BoldArial(int pixels) {
    QFont font("Arial");
    // Sized in pixels, not points, so the text keeps its proportion to the fixed pixel layout.
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

QLabel* NewBlackLabel(QWidget* parent, const QString& name, const QFont& font, int x, int y) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    SetFixedColour(label, QPalette::WindowText, Qt::black);
    // Only the position is set; callers run adjustSize() once the text is known.
    label->move(x, y);
    return label;
}
} // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAbout");
    SetFixedDialogFrame(this, 369, 205, DialogFrame::WithSystemMenu);
    setWindowTitle(LangText("A propos de Pelkano", "About Pelkano"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(8, 8, 353, 153);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName("Image1");
    Image1->setPixmap(QPixmap(":/aboutbox/about.xpm"));
    Image1->setAccessibleName("Pelkano");
    // Centres the picture vertically in the panel: (153 - 113) / 2 = 20.
    Image1->setGeometry(10, (Panel1->height() - 113) / 2, 146, 113);

    Label1 = NewBlackLabel(Panel1, "Label1", BoldArial(35), 168, 34);
    Label1->setText("Pelkano");
    Label1->adjustSize();
    // Placed from the height of the title, so Label1 must have been adjusted to its text before
    // this line.
    lblVersion = NewBlackLabel(Panel1, "lblVersion", BoldArial(19), 172, Label1->y() + Label1->height() + 4);
    ReadValueWithCaption(lblVersion, LangText("Version", "Version"));

    OKButton = PlaceKindButton(this, BtnKind::Ok, "OKButton", QRect((width() - 80) / 2, 170, 80, 27));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    MakeEscapeDoNothing(this); // no cancel button
}

void TfrmAbout::FormActivate() {
    lblVersion->setText(ProgramVersion);
    // No layout manages the label, so it must be resized by hand or the text could be cut off.
    lblVersion->adjustSize();
    OKButton->setFocus();
}

void TfrmAbout::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, as when the window is restored; the box
    // then stays where the user put it.
    if (!event->spontaneous())
        CentreOnScreen(this);
    QDialog::showEvent(event);
    FormActivate();
}
