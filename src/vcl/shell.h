// The desktop's "open" of a web address: the user's browser shows the page.
#pragma once

class QWidget;

namespace vcl {

// The address must be a fixed https address of the program, never built from
// input. The outcome is not reported.
void ShellOpen(QWidget *owner, const char *httpsAddress);

} // namespace vcl
