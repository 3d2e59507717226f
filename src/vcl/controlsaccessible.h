// How the window and the link label appear to assistive technology: the
// window as a frame named by its caption, the link label as a link that a
// screen reader can activate.
#pragma once

namespace vcl {

// Makes every TForm and TStaticText answer with the interfaces below; safe
// to call often.
void installControlsAccessible();

} // namespace vcl
