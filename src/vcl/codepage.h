// Strings in the layer are bytes. Every control shows them in one code page,
// ISO 8859-1, so each byte value 1-255 is shown, typed and saved as itself.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vcl {

inline QString toQt(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Characters beyond ISO 8859-1 (pasted from elsewhere) become '?'.
inline std::string fromQt(const QString &s)
{
    const QByteArray b = s.toLatin1();
    return std::string(b.constData(), size_t(b.size()));
}

} // namespace vcl
