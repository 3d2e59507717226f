// Colours against the desktop's palette. The window's system colours (button
// face, window text, a box's paper) come from the palette, so they follow the
// desktop theme; the few colours the layout fixes are light-theme colours,
// drawn as given on a light paper and lightened where a dark one needs it.
#pragma once

#include <QColor>

class QWidget;

namespace vcl {

// Contrast ratio of two colours by relative luminance, 1 to 21.
double ContrastRatio(const QColor &a, const QColor &b);

// A colour the layout fixes (chosen for a light theme) as it is shown on
// paper: exactly as given on a light paper, which it was made for; on a dark
// one (white stands out more than black) as given where it reaches minRatio,
// otherwise lightened toward white, hue kept, just far enough.
QColor ReadableOn(const QColor &ink, const QColor &paper, double minRatio);

// Every text reads at 4.5:1, bold included: the lower 3:1 is for large
// text only (24 px, or 18.66 px bold), and none of the window's is.
inline constexpr double textContrast = 4.5;

// Fills the control's background with the palette's button-face colour, as
// the window and the panel have.
void ShowButtonFace(QWidget *control);

} // namespace vcl
