// Fixed colours that stay readable on dark palettes.
#include "controls/FixedColours.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cmath>

namespace {

constexpr QPalette::ColorGroup Groups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// The relative luminance of a colour (sRGB channels made linear, weighted by the eye).
double Luminance(const QColor& colour) {
    const auto linear = [](float channel) {
        const double c = channel;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// The colour at another lightness, in the 8-bit channels it is drawn with, so that the
// contrast measured is the contrast shown.
QColor WithLightness(const QColor& colour, double lightness) {
    const QColor hsl = colour.toHsl();
    const QColor other =
        QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), hsl.alphaF());
    return QColor::fromRgba(other.rgba());
}

// The lightness between `from` and `to` nearest to `from` at which the colour reaches the
// contrast against `back`; `to` itself must reach it. Luminance grows with HSL lightness
// at a fixed hue and saturation, so the contrast changes one way along the search.
double NearestReadableLightness(const QColor& colour, const QColor& back, double from, double to) {
    for (int step = 0; step < 24; ++step) {
        const double middle = (from + to) / 2;
        if (ContrastRatio(WithLightness(colour, middle), back) >= MinReadableContrast)
            to = middle;
        else
            from = middle;
    }
    return to;
}

// The palette a widget's own colours are chosen against: the one it inherits (its parent's,
// or the application's for its kind), without the colours set on the widget itself.
QPalette SchemeOf(const QWidget* widget) {
    return widget->parentWidget() != nullptr ? widget->parentWidget()->palette()
                                             : QApplication::palette(widget);
}

// The role that draws text on a background role.
QPalette::ColorRole TextRoleOn(QPalette::ColorRole background) {
    switch (background) {
    case QPalette::Base:
        return QPalette::Text;
    case QPalette::Button:
        return QPalette::ButtonText;
    default:
        return QPalette::WindowText;
    }
}

// How much darker than the window colour the toolkit's own style draws a box's frame.
constexpr int FrameDarkerPercent = 140;
constexpr int LightnessSteps = 50;

// Raises the window colour of a check box on a dark palette until the frame drawn from it
// stands out against the window behind; on a light one, the window colour of its parent.
class CheckBoxKeeper : public QObject {
public:
    explicit CheckBoxKeeper(QWidget* button) : QObject(button), Button(button) {
        button->installEventFilter(this);
        Apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Button && event->type() == QEvent::PaletteChange)
            Apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void Apply() {
        const QPalette scheme = SchemeOf(Button);
        QPalette palette = Button->palette();
        bool changed = false;
        for (QPalette::ColorGroup group : Groups) {
            const QColor window = scheme.color(group, QPalette::Window);
            QColor shown = window;
            const double own = window.toHsl().lightnessF();
            for (int step = 0; IsDarkPalette(scheme) && step <= LightnessSteps; ++step) {
                shown = WithLightness(window, own + (1.0 - own) * step / LightnessSteps);
                if (ContrastRatio(shown.darker(FrameDarkerPercent), window) >= MinVisibleContrast)
                    break;
            }
            changed = changed || palette.color(group, QPalette::Window) != shown;
            palette.setColor(group, QPalette::Window, shown);
        }
        if (changed)
            Button->setPalette(palette);
    }

    QWidget* const Button;
};

// Sets the colours again when the palette they are read against changes.
class FixedColourKeeper : public QObject {
public:
    FixedColourKeeper(QWidget* widget, QPalette::ColorRole role)
        : QObject(widget), Widget(widget), Role(role) {
        widget->installEventFilter(this);
    }

    // The keeper of the widget's role, made when there is none yet: a role shows one
    // fixed colour, the last one given.
    static FixedColourKeeper* Of(QWidget* widget, QPalette::ColorRole role) {
        for (QObject* child : widget->children()) {
            auto* keeper = dynamic_cast<FixedColourKeeper*>(child);
            if (keeper != nullptr && keeper->Role == role)
                return keeper;
        }
        return new FixedColourKeeper(widget, role);
    }

    void Keep(const QColor& fixed, QPalette::ColorRole background) {
        Fixed = fixed;
        Background = background;
        Apply(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Widget && event->type() == QEvent::PaletteChange)
            Apply(false);
        return QObject::eventFilter(watched, event);
    }

private:
    // The first time the colours are set whatever the palette holds, so that they are the
    // widget's own from then on. Setting them sends the widget a palette change of its
    // own, in which nothing changes any more.
    void Apply(bool first) {
        QPalette palette = Widget->palette();
        const QPalette scheme = SchemeOf(Widget);
        bool changed = first;
        for (QPalette::ColorGroup group : Groups) {
            const QColor shown = ReadableColour(Fixed, scheme, Background, group);
            changed = changed || palette.color(group, Role) != shown;
            palette.setColor(group, Role, shown);
        }
        if (changed)
            Widget->setPalette(palette);
    }

    QWidget* const Widget;
    const QPalette::ColorRole Role;
    QColor Fixed;
    QPalette::ColorRole Background = QPalette::Window;
};

} // namespace

bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).toHsl().lightnessF() < 0.5f;
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableColour(const QColor& fixed, const QPalette& palette, QPalette::ColorRole background,
                      QPalette::ColorGroup group) {
    if (!IsDarkPalette(palette))
        return fixed;
    const QColor back = palette.color(group, background);
    if (ContrastRatio(fixed, back) >= MinReadableContrast)
        return fixed;
    const QColor text = palette.color(group, TextRoleOn(background));
    if (fixed == QColor(Qt::black) && ContrastRatio(text, back) >= MinReadableContrast)
        return text;
    const double own = fixed.toHsl().lightnessF();
    // Lighter first, as a dark window asks; darker where even the lightest cannot reach it.
    if (ContrastRatio(WithLightness(fixed, 1.0), back) >= MinReadableContrast)
        return WithLightness(fixed, NearestReadableLightness(fixed, back, own, 1.0));
    if (ContrastRatio(WithLightness(fixed, 0.0), back) >= MinReadableContrast)
        return WithLightness(fixed, NearestReadableLightness(fixed, back, own, 0.0));
    // No lightness reaches the contrast (never for the luminances a window has): the
    // extreme that stands out most.
    const QColor lightest = WithLightness(fixed, 1.0);
    const QColor darkest = WithLightness(fixed, 0.0);
    return ContrastRatio(lightest, back) >= ContrastRatio(darkest, back) ? lightest : darkest;
}

void SetFixedColour(QWidget* widget, QPalette::ColorRole role, const QColor& fixed,
                    QPalette::ColorRole background) {
    FixedColourKeeper::Of(widget, role)->Keep(fixed, background);
}

void KeepIndicatorVisible(QWidget* button) {
    new CheckBoxKeeper(button);
}
