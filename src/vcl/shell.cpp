/*
 * Passes an address to the desktop only if it parses strictly as https, else does nothing.
 */
#include "vcl/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace vcl {

void ShellOpen(QWidget *, const char *httpsAddress)
{
    const QUrl url(QString::fromLatin1(httpsAddress), QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

} // namespace vcl
