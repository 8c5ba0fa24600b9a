// The fixed colours on light and dark palettes: exactly themselves on a light one, the
// same hue at the nearest readable lightness on a dark one, and following a palette that
// changes while the program runs.
#include "DarkPalette.h"

#include "controls/FixedColours.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace {

struct NamedColour {
    const char* Name;
    QColor Colour;
};
const NamedColour FixedColours[] = {
    {"navy", QColor(0, 0, 128)},        {"maroon", QColor(0x80, 0, 0)},
    {"black", QColor(Qt::black)},       {"silver", QColor(0xC0, 0xC0, 0xC0)},
    {"dark green", QColor(0, 0x64, 0)}, {"purple", QColor(0x80, 0, 0x80)},
};

QPalette WindowOf(const QColor& window, const QColor& base) {
    QPalette palette(window, window);
    palette.setColor(QPalette::Base, base);
    return palette;
}

// Same hue: achromatic colours stay grey, the others keep their hue within the rounding of
// 8-bit channels.
void ExpectSameHue(const QColor& shown, const QColor& fixed) {
    if (fixed.hslHue() < 0) {
        EXPECT_EQ(shown.hslSaturation(), 0) << shown.name().toStdString();
        return;
    }
    const int difference = std::abs(shown.hslHue() - fixed.hslHue()) % 360;
    EXPECT_LE(std::min(difference, 360 - difference), 2) << shown.name().toStdString();
}

TEST(FixedColour, DarkIsAWindowColourBelowHalfLightness) {
    EXPECT_TRUE(IsDarkPalette(WindowOf(QColor(0x7f, 0x7f, 0x7f), Qt::black)));  // 49.8 %
    EXPECT_FALSE(IsDarkPalette(WindowOf(QColor(0x80, 0x80, 0x80), Qt::black))); // 50.2 %
    EXPECT_TRUE(IsDarkPalette(DarkPalette()));
    EXPECT_FALSE(IsDarkPalette(WindowOf(QColor(0xf0, 0xf0, 0xf0), Qt::white)));
    // Only the window colour counts, not the boxes' background.
    EXPECT_FALSE(IsDarkPalette(WindowOf(Qt::white, Qt::black)));
}

TEST(FixedColour, ContrastRatioOfKnownPairs) {
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(0, 0, 128), Qt::white), 16.0, 0.1);
}

TEST(FixedColour, LightPalettesShowEveryColourExactly) {
    const QPalette lights[] = {WindowOf(Qt::white, Qt::white), WindowOf(QColor(0xf0, 0xf0, 0xf0), Qt::white),
                               WindowOf(QColor(0x80, 0x80, 0x80), Qt::white),
                               // a light window whose boxes are dark: still the fixed colour
                               WindowOf(QColor(0xe0, 0xe0, 0xe0), Qt::black)};
    for (const QPalette& palette : lights) {
        for (const NamedColour& fixed : FixedColours) {
            SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString() + " " + fixed.Name);
            for (auto background : {QPalette::Window, QPalette::Base})
                for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                    EXPECT_EQ(ReadableColour(fixed.Colour, palette, background, group), fixed.Colour);
        }
    }
}

TEST(FixedColour, DarkPalettesShowTheSameHueAtTheNearestReadableLightness) {
    const QPalette darks[] = {DarkPalette(), WindowOf(Qt::black, Qt::black),
                              WindowOf(QColor(0x1e, 0x1e, 0x3c), QColor(0x10, 0x10, 0x20)),
                              WindowOf(QColor(0x40, 0, 0), QColor(0x30, 0, 0)),
                              // a mid grey, against which no lightness of a hue is bright
                              // enough: the colour is made darker instead
                              WindowOf(QColor(0x7f, 0x7f, 0x7f), QColor(0x7f, 0x7f, 0x7f))};
    for (const QPalette& palette : darks) {
        for (const NamedColour& fixed : FixedColours) {
            if (fixed.Colour == QColor(Qt::black))
                continue; // the plain text of light windows: see below
            for (auto background : {QPalette::Window, QPalette::Base}) {
                const QColor back = palette.color(background);
                SCOPED_TRACE(back.name().toStdString() + " " + fixed.Name);
                const QColor shown = ReadableColour(fixed.Colour, palette, background);
                EXPECT_GE(ContrastRatio(shown, back), MinReadableContrast) << shown.name().toStdString();
                ExpectSameHue(shown, fixed.Colour);
                EXPECT_EQ(shown.alpha(), 255);
                if (ContrastRatio(fixed.Colour, back) >= MinReadableContrast) {
                    EXPECT_EQ(shown, fixed.Colour) << "a readable colour is kept";
                    continue;
                }
                // The nearest such lightness: a step back towards the fixed colour's own
                // lightness no longer reads.
                const QColor hsl = shown.toHsl();
                const float own = fixed.Colour.toHsl().lightnessF();
                const float step = hsl.lightnessF() > own ? -0.02f : 0.02f;
                const QColor nearer =
                    QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), hsl.lightnessF() + step);
                EXPECT_LT(ContrastRatio(nearer, back), MinReadableContrast) << shown.name().toStdString();
            }
        }
    }
}

// Black is the plain text of the light windows: on a dark palette it is the palette's own
// text colour for its background, not a grey just light enough (which reads as disabled),
// and the nearest readable grey only where that text colour does not read either.
TEST(FixedColour, BlackShowsThePalettesOwnTextOnADarkPalette) {
    QPalette tinted = DarkPalette();
    tinted.setColor(QPalette::WindowText, QColor(0xe8, 0xe0, 0xd0));
    tinted.setColor(QPalette::Text, QColor(0xd0, 0xe0, 0xe8));
    const QPalette grey = WindowOf(QColor(0x7f, 0x7f, 0x7f), QColor(0x7f, 0x7f, 0x7f)); // white reads 4:1
    const struct {
        const char* Name;
        QPalette Palette;
        QPalette::ColorRole Background;
        QColor Shown;
    } cases[] = {
        {"dark, on the window", DarkPalette(), QPalette::Window, Qt::white},
        {"dark, in a box", DarkPalette(), QPalette::Base, Qt::white},
        {"tinted, on the window", tinted, QPalette::Window, QColor(0xe8, 0xe0, 0xd0)},
        {"tinted, in a box", tinted, QPalette::Base, QColor(0xd0, 0xe0, 0xe8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadableColour(Qt::black, c.Palette, c.Background), c.Shown);
    }
    const QColor onGrey = ReadableColour(Qt::black, grey, QPalette::Window);
    EXPECT_NE(onGrey, grey.color(QPalette::WindowText));
    EXPECT_GE(ContrastRatio(onGrey, grey.color(QPalette::Window)), MinReadableContrast);
    EXPECT_EQ(onGrey.hslSaturation(), 0);

    // A black label follows the text colour of the scheme it is shown on, not its own.
    QWidget window;
    window.setPalette(DarkPalette());
    auto* title = new QLabel("Pelkano", &window);
    SetFixedColour(title, QPalette::WindowText, Qt::black);
    EXPECT_EQ(title->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
    window.setPalette(tinted);
    EXPECT_EQ(title->palette().color(QPalette::Active, QPalette::WindowText), QColor(0xe8, 0xe0, 0xd0));
    window.setPalette(WindowOf(Qt::white, Qt::white));
    EXPECT_EQ(title->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
}

TEST(FixedColour, WidgetFollowsItsPaletteWhileTheProgramRuns) {
    QWidget window;
    window.setPalette(WindowOf(QColor(0xf0, 0xf0, 0xf0), Qt::white));
    auto* label = new QLabel("C:\\DATA", &window);
    const QColor maroon(0x80, 0, 0);
    SetFixedColour(label, QPalette::WindowText, maroon);
    const auto expectShown = [&](const QColor& expected) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(label->palette().color(group, QPalette::WindowText), expected) << group;
    };
    expectShown(maroon);

    // A dark scheme chosen later: the label's colour follows, the rest of its palette too.
    window.setPalette(DarkPalette());
    EXPECT_EQ(label->palette().color(QPalette::Window), DarkPalette().color(QPalette::Window));
    const QColor onDark = label->palette().color(QPalette::WindowText);
    EXPECT_GE(ContrastRatio(onDark, DarkPalette().color(QPalette::Window)), MinReadableContrast);
    ExpectSameHue(onDark, maroon);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_GE(ContrastRatio(label->palette().color(group, QPalette::WindowText),
                                DarkPalette().color(group, QPalette::Window)),
                  MinReadableContrast);

    // And back to a light one: exactly the fixed colour again.
    window.setPalette(WindowOf(Qt::white, Qt::white));
    expectShown(maroon);

    // The same through the application's palette, as a desktop changes it.
    QWidget plain;
    auto* count = new QLabel("1 234", &plain);
    SetFixedColour(count, QPalette::WindowText, QColor(0, 0, 128));
    {
        ScopedAppPalette dark(DarkPalette());
        EXPECT_GE(ContrastRatio(count->palette().color(QPalette::WindowText),
                                count->palette().color(QPalette::Window)),
                  MinReadableContrast);
    }
    EXPECT_EQ(count->palette().color(QPalette::WindowText), QColor(0, 0, 128));
}

TEST(FixedColour, ListTextIsReadAgainstTheListsBackground) {
    QWidget window;
    window.setPalette(DarkPalette());
    auto* box = new QLabel(&window);
    // Silver against the dark boxes is readable as it is; black is made light. The second
    // colour given for the role takes the place of the first.
    SetFixedColour(box, QPalette::Text, QColor(0xC0, 0xC0, 0xC0), QPalette::Base);
    EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
    SetFixedColour(box, QPalette::Text, Qt::black, QPalette::Base);
    EXPECT_GE(ContrastRatio(box->palette().color(QPalette::Text), DarkPalette().color(QPalette::Base)),
              MinReadableContrast);
}

} // namespace
