// Strings in the layer are bytes, and the bytes are UTF-8: every control
// shows and takes every character. Text crosses to Qt and back here alone.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vcl {

inline QString toQt(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

inline std::string fromQt(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

} // namespace vcl
