// How the window, the panel and the link label appear to assistive
// technology: the window as a frame named by its caption, the panel as a
// grouping of the controls on it, the link label as a link that a screen
// reader can activate.
#pragma once

namespace vcl {

// Makes every TForm, TPanel and TStaticText answer with the interfaces below; safe
// to call often.
void installControlsAccessible();

} // namespace vcl
