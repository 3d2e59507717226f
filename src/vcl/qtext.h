// Strings in the layer are bytes, and the bytes are UTF-8: every control
// shows and takes every character. Text crosses to Qt and back here alone.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <string>
#include <string_view>

#include "core/utf8.h"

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

// The length in bytes of the longest start of a UTF-8 text that holds at most
// maxCodePoints code points and ends where what a reader sees as one
// character (a grapheme cluster, by Qt's boundary finder) ends: no lone
// joiner, half a flag or mark without its letter. The text may go on past
// the cut; what follows it decides whether the cut is a boundary.
inline size_t WholeCharactersPrefix(std::string_view utf8, size_t maxCodePoints)
{
    size_t bytes = 0, codePoints = 0;
    while (bytes < utf8.size() && codePoints < maxCodePoints) {
        bytes = quorvel::utf8BoundaryAfter(utf8, bytes + 1);
        ++codePoints;
    }
    if (bytes == utf8.size())
        return bytes;
    const QString text = toQt(utf8.substr(0, quorvel::utf8BoundaryAfter(utf8, bytes + 1)));
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    clusters.setPosition(int(text.size()));
    clusters.toPreviousBoundary();
    // Back from the cut's code point count to its bytes.
    const qsizetype end = clusters.position();
    size_t kept = 0;
    for (qsizetype i = 0; i < end; ++i)
        if (!text.at(i).isLowSurrogate())
            ++kept;
    size_t cut = 0;
    for (size_t k = 0; k < kept; ++k)
        cut = quorvel::utf8BoundaryAfter(utf8, cut + 1);
    return cut;
}

} // namespace vcl
