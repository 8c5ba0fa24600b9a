#pragma once
// The fixed colours some labels and lists show (a navy count, a maroon path, black
// titles): exactly themselves on a light palette, and on a dark one the same hue made
// light or dark enough to read against the colour behind them.

#include <QColor>
#include <QPalette>

class QWidget;

// The contrast a fixed colour keeps at least against its background on a dark palette.
inline constexpr double MinReadableContrast = 4.5;
// The contrast the frame of a check box's box (a radio button's circle) keeps at least
// against the window.
inline constexpr double MinVisibleContrast = 3.0;

// A palette is dark when the HSL lightness of its (active) window colour is below one half.
bool IsDarkPalette(const QPalette& palette);

// The contrast ratio of two colours, from 1 (the same luminance) to 21 (black on white),
// as the web's accessibility guidelines measure it.
double ContrastRatio(const QColor& a, const QColor& b);

// The colour `fixed` is shown in, against the palette's background role in that group:
// on a light palette `fixed` itself, exactly; on a dark one `fixed` itself when it
// already reaches MinReadableContrast, else the same hue and saturation at the HSL
// lightness nearest to its own that reaches it (raised, or lowered where even white
// cannot stand out against a mid-grey window). Black, the plain text of the light
// windows, is shown instead in the palette's own text colour for that background
// (WindowText on Window, Text on Base, ButtonText on Button) where that one reads: a grey
// just readable enough would look like disabled text.
QColor ReadableColour(const QColor& fixed, const QPalette& palette,
                      QPalette::ColorRole background = QPalette::Window,
                      QPalette::ColorGroup group = QPalette::Active);

// Shows the widget's `role` in `fixed` in every colour group, made readable against the
// widget's `background` role as ReadableColour says, and again whenever the widget's
// palette changes (a dark scheme chosen while the program runs).
void SetFixedColour(QWidget* widget, QPalette::ColorRole role, const QColor& fixed,
                    QPalette::ColorRole background = QPalette::Window);

// Keeps the box of a check box, or the circle of a radio button, visible on a dark palette,
// and again whenever the palette changes: the toolkit's own style frames it in a darker
// shade of the window colour,
// nearly the colour of a dark window itself, so the button's own window colour is raised
// until that frame reaches MinVisibleContrast against the window behind it. On a light
// palette the button keeps the window colour of its parent.
void KeepIndicatorVisible(QWidget* button);
