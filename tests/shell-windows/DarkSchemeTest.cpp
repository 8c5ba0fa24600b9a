// The windows on a dark colour scheme: the fixed colours of the Parts become readable
// colours of the same hue, on a light scheme they stay exactly as given, and every window
// still shows each of its texts whole.
#include "AllWindows.h"
#include "DarkPalette.h"

#include "controls/FixedColours.h"

#include <QImage>
#include <QListWidget>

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
