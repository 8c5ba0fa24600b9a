// The windows on a dark colour scheme: the fixed colours of the Parts become readable
// colours of the same hue, on a light scheme they stay exactly as given, and every window
// still shows each of its texts whole.
#include "AllWindows.h"
#include "DarkPalette.h"

#include "controls/FixedColours.h"

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// The controls of the windows that show a colour of their own.
struct FixedCase {
    const char* Name;
    std::function<QWidget*()> Control;
    QPalette::ColorRole Role;
    QColor Colour;                  // as the Parts give it
    QPalette::ColorRole Background; // what it is drawn on
};

class FixedColoursOnWindows : public AllWindows {
protected:
    std::vector<FixedCase> Cases() {
        return {
            {"about box, name", [this] { return static_cast<QWidget*>(About->Label1); }, QPalette::WindowText,
             QColor(Qt::black), QPalette::Window},
            {"about box, version", [this] { return static_cast<QWidget*>(About->lblVersion); },
             QPalette::WindowText, QColor(Qt::black), QPalette::Window},
            {"review, number", [this] { return static_cast<QWidget*>(Review->lblNombre); },
             QPalette::WindowText, QColor(0, 0, 128), QPalette::Window},
            {"review, size", [this] { return static_cast<QWidget*>(Review->lblTaille); },
             QPalette::WindowText, QColor(0, 0, 128), QPalette::Window},
            {"picker, directory", [this] { return static_cast<QWidget*>(Picker->lblRepertoire); },
             QPalette::WindowText, QColor(0x80, 0, 0), QPalette::Window},
            {"picker, files", [this] { return static_cast<QWidget*>(Picker->FileListBox1); }, QPalette::Text,
             QColor(0xC0, 0xC0, 0xC0), QPalette::Base},
        };
    }

    void ExpectExactly(const FixedCase& c) {
        const QPalette palette = c.Control()->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(palette.color(group, c.Role), c.Colour) << group;
    }

    void ExpectReadable(const FixedCase& c) {
        const QPalette palette = c.Control()->palette();
        ASSERT_TRUE(IsDarkPalette(palette));
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor shown = palette.color(group, c.Role);
            EXPECT_GE(ContrastRatio(shown, palette.color(group, c.Background)), MinReadableContrast)
                << group << " " << shown.name().toStdString();
            if (c.Colour.hslHue() < 0) {
                EXPECT_EQ(shown.hslSaturation(), 0) << shown.name().toStdString();
            } else {
                EXPECT_NEAR(shown.hslHue(), c.Colour.hslHue(), 2) << shown.name().toStdString();
            }
        }
    }
};

TEST_F(FixedColoursOnWindows, LightSchemeShowsExactlyTheGivenColours) {
    ASSERT_FALSE(IsDarkPalette(QApplication::palette()));
    ForEachWindow([](const QString&, QWidget*) {});
    for (const FixedCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        ExpectExactly(c);
    }
}

TEST_F(FixedColoursOnWindows, DarkSchemeChosenWhileTheProgramRunsGivesReadableColoursOfTheSameHue) {
    {
        ScopedAppPalette dark(DarkPalette());
        ForEachWindow([](const QString&, QWidget*) {});
        for (const FixedCase& c : Cases()) {
            SCOPED_TRACE(c.Name);
            ExpectReadable(c);
        }
    }
    // Back on the light scheme, exactly the given colours again.
    for (const FixedCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        ExpectExactly(c);
    }
}

// Started on a dark scheme: the windows are created on it.
class DarkFromTheStart : public FixedColoursOnWindows {
protected:
    void SetUp() override {
        Dark = std::make_unique<ScopedAppPalette>(DarkPalette());
        FixedColoursOnWindows::SetUp();
    }
    void TearDown() override {
        FixedColoursOnWindows::TearDown();
        Dark.reset();
    }
    std::unique_ptr<ScopedAppPalette> Dark;
};

TEST_F(DarkFromTheStart, WindowsCreatedOnADarkSchemeShowReadableColours) {
    for (const FixedCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        ExpectReadable(c);
    }
}

// The number of pixels of a widget's picture drawn in exactly that colour.
int PixelsOf(QWidget* widget, const QColor& colour) {
    const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += QColor(picture.pixel(x, y)) == colour ? 1 : 0;
    return count;
}

// On a dark scheme the about box's name and version are drawn in the scheme's own text
// colour, not in a grey near its disabled text.
TEST_F(DarkFromTheStart, TheAboutBoxTitlesAreTheSchemesText) {
    ForEachWindow([](const QString&, QWidget*) {});
    for (QLabel* label : {About->Label1, About->lblVersion}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::WindowText),
                  DarkPalette().color(QPalette::Active, QPalette::WindowText));
    }
}

// The largest contrast against `back` of any pixel of a widget's picture within `area`.
double MostContrastIn(QWidget* widget, const QRect& area, const QColor& back) {
    const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    double most = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            most = std::max(most, ContrastRatio(QColor(picture.pixel(x, y)), back));
    return most;
}

// An unchecked box (or radio button) stands out against a dark window: its frame is drawn
// in a colour that reaches the contrast of a control's outline; checked, its mark shows too.
TEST_F(DarkFromTheStart, UncheckedBoxesStandOutAgainstTheWindow) {
    ForEachWindow([](const QString&, QWidget*) {});
    const QColor window = DarkPalette().color(QPalette::Active, QPalette::Window);
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{
             RunOptions->chkSaveAll, RunOptions->chkSimule, CommandEditor->chkIncludeSubDir,
             CommandEditor->chkArcOnly, Restore->chkReplace, Restore->rbPlaces, Restore->rbFolder,
             Schedule->rbOff, Schedule->rbDaily, Schedule->rbWeekly, Verifier->rbFull, Verifier->rbQuick,
             Verifier->chkExtra}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box->window()));
        QStyleOptionButton option;
        option.initFrom(box);
        const bool radio = qobject_cast<QRadioButton*>(box) != nullptr;
        const QRect indicator = box->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, box);
        const bool wasChecked = box->isChecked();
        for (bool checked : {false, true}) {
            SCOPED_TRACE(checked ? "checked" : "unchecked");
            box->setAutoExclusive(false); // a radio button unchecked alone, as its group shows the others
            box->setChecked(checked);
            EXPECT_GE(MostContrastIn(box, indicator, window), MinVisibleContrast);
        }
        box->setChecked(wasChecked);
        box->setAutoExclusive(radio);
        box->window()->hide();
    }
}

using RenderDarkLang = DarkFromTheStart;

TEST_F(RenderDarkLang, EveryWindowOnADarkScheme) {
    ForEachWindow([](const QString& name, QWidget* window) {
        SCOPED_TRACE(name.toStdString());
        const QSize size = RenderWindow(window, name + "-dark");
        EXPECT_EQ(size, window->size());
        EXPECT_EQ(TextsThatDoNotFit(window), QStringList());
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(window))
                continue;
            const QRect area(child->mapTo(window, QPoint(0, 0)), child->size());
            EXPECT_TRUE(window->rect().contains(area)) << child->objectName().toStdString();
        }
    });
    // The texts in a fixed colour are drawn in their readable colour, not in the given one.
    for (const FixedCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        QWidget* control = c.Control();
        control->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(control->window()));
        QApplication::processEvents();
        const QPalette::ColorGroup group = control->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QColor shown = control->palette().color(group, c.Role);
        if (shown != c.Colour) {
            EXPECT_EQ(PixelsOf(control, c.Colour), 0);
        }
        if (auto* list = qobject_cast<QListWidget*>(control)) {
            ASSERT_GT(list->count(), 0);
        }
        EXPECT_GT(PixelsOf(control, shown), 0) << shown.name().toStdString();
        control->window()->hide();
    }
}

} // namespace
