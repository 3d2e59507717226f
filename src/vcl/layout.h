// The window's layout is stated for a screen of 120 pixels per inch; Qt works
// in logical pixels of 96 per inch and scales those to the real screen itself.
// This is the one place where layout values are converted.
#pragma once

#include <QFont>
#include <QRect>

namespace vcl {

inline constexpr double layoutToLogical = 96.0 / 120.0;

// A layout length (position, size, font height) in logical pixels.
int px(int layoutPixels);
QRect px(int left, int top, int width, int height);

// Arial at a character (em) height given in layout pixels, as fonts are stated.
QFont layoutFont(int layoutHeight);

} // namespace vcl
