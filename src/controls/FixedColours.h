#pragma once
// The fixed colours some labels and lists show (a navy count, a maroon path, black
// titles): exactly themselves on a light palette, and on a dark one the same hue made
// light or dark enough to read against the colour behind them.

#include <QColor>
#include <QPalette>

class QWidget;

// The contrast a fixed colour keeps at least against its background on a dark palette.
inline constexpr double MinReadableContrast = 4.5;

// A palette is dark when the HSL lightness of its (active) window colour is below one half.
bool IsDarkPalette(const QPalette& palette);

// The contrast ratio of two colours, from 1 (the same luminance) to 21 (black on white),
// as the web's accessibility guidelines measure it.
double ContrastRatio(const QColor& a, const QColor& b);

// The colour `fixed` is shown in, against the palette's background role in that group:
// on a light palette `fixed` itself, exactly; on a dark one `fixed` itself when it
// already reaches MinReadableContrast, else the same hue and saturation at the HSL
// lightness nearest to its own that reaches it (raised, or lowered where even white
// cannot stand out against a mid-grey window).
QColor ReadableColour(const QColor& fixed, const QPalette& palette,
                      QPalette::ColorRole background = QPalette::Window,
                      QPalette::ColorGroup group = QPalette::Active);

// Shows the widget's `role` in `fixed` in every colour group, made readable against the
// widget's `background` role as ReadableColour says, and again whenever the widget's
// palette changes (a dark scheme chosen while the program runs).
void SetFixedColour(QWidget* widget, QPalette::ColorRole role, const QColor& fixed,
                    QPalette::ColorRole background = QPalette::Window);
