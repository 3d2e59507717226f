// Colours against the desktop's palette. The window's system colours (button
// face, window text, a box's paper) come from the palette, so they follow the
// desktop theme; the few colours the layout fixes are light-theme colours and
// are drawn as given only where they read against what they meet.
#pragma once

#include <QColor>

class QWidget;

namespace vcl {

// Contrast ratio of two colours by relative luminance, 1 to 21.
double ContrastRatio(const QColor &a, const QColor &b);

// ink where it reaches minRatio against paper; otherwise ink moved, hue kept,
// toward white on a dark paper (black on a light one) just far enough.
QColor ReadableOn(const QColor &ink, const QColor &paper, double minRatio);

// Text reads at 4.5:1; bold text, which is heavier, at 3:1.
inline constexpr double textContrast = 4.5;
inline constexpr double boldTextContrast = 3.0;

// Fills the control's background with the palette's button-face colour, as
// the window and the panel have.
void ShowButtonFace(QWidget *control);

} // namespace vcl
