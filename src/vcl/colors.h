// Colours against the desktop's palette. The window's system colours (button
// face, window text, a box's paper) come from the palette, so they follow the
// desktop theme; the few colours the layout fixes are light-theme colours,
// drawn as given on white and moved only as far as another paper needs.
#pragma once

#include <QColor>

class QWidget;

namespace vcl {

// Contrast ratio of two colours by relative luminance, 1 to 21.
double ContrastRatio(const QColor &a, const QColor &b);

// A colour the layout fixes (chosen for a light theme) as it is shown on
// paper. On a dark paper (white stands out more than black) it needs
// minRatio; on a light one no more than it has on white, which it was made
// for, so that a light theme shows it exactly. Where it falls short it is
// lightened toward white (darkened toward black), hue kept, just far enough.
QColor ReadableOn(const QColor &ink, const QColor &paper, double minRatio);

// Every text reads at 4.5:1, bold included: the lower 3:1 is for large
// text only (24 px, or 18.66 px bold), and none of the window's is.
inline constexpr double textContrast = 4.5;

// Fills the control's background with the palette's button-face colour, as
// the window and the panel have.
void ShowButtonFace(QWidget *control);

} // namespace vcl
