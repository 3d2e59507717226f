// Strings in the layer are bytes, and the bytes are UTF-8: every control
// shows and takes every character. Text crosses to Qt and back here alone.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <string>
#include <string_view>

namespace vcl {

inline QString toQt(std::string_view s)
{
    // A U+FEFF that begins a text is a character of it, which
    // QString::fromUtf8 would drop as a byte-order mark.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(s.data(), qsizetype(s.size())));
}

inline std::string fromQt(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

} // namespace vcl
