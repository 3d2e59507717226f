// Strings in the layer are bytes, and the bytes are UTF-8: every control
// shows and takes every character. Text crosses to Qt and back here alone.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <string>
#include <string_view>
#include <vector>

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

// text without a surrogate that has no partner: half a character, which
// UTF-8 cannot hold (QString::toUtf8 would make it a '?'). Qt's AT-SPI
// bridge cuts text put in by a screen reader to its length in characters
// counted as UTF-16 units, leaving one at the end.
inline QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = text.size(); i-- > 0;) {
        const bool paired = text[i].isHighSurrogate() ? i + 1 < text.size() && text[i + 1].isLowSurrogate()
                            : text[i].isLowSurrogate() ? i > 0 && text[i - 1].isHighSurrogate()
                                                       : true;
        if (!paired)
            text.remove(i, 1);
    }
    return text;
}

// The text of s, and where each of its UTF-16 units begins in s (and s's
// size after the last), for code that maps positions between the two. A
// byte that begins no well-formed sequence is a U+FFFD of its own.
inline QString toQt(std::string_view s, std::vector<size_t> *unitAt)
{
    unitAt->clear();
    if (quorvel::isValidUtf8(s)) {
        // All of it at once; a character of four bytes is two units.
        unitAt->reserve(s.size() + 1);
        for (size_t i = 0; i < s.size(); i = quorvel::utf8BoundaryAfter(s, i + 1)) {
            unitAt->push_back(i);
            if (static_cast<unsigned char>(s[i]) >= 0xF0)
                unitAt->push_back(i);
        }
        unitAt->push_back(s.size());
        return toQt(s);
    }
    QString text;
    text.reserve(qsizetype(s.size()));
    unitAt->reserve(s.size() + 1);
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n > 1 && (s.size() - i < n || !quorvel::isValidUtf8(s.substr(i, n))))
            n = 0;
        const qsizetype before = text.size();
        if (n == 0)
            text += QChar(QChar::ReplacementCharacter);
        else
            text += QString::fromUtf8(s.data() + i, qsizetype(n));
        unitAt->insert(unitAt->end(), size_t(text.size() - before), i);
        i += n ? n : 1;
    }
    unitAt->push_back(s.size());
    return text;
}

} // namespace vcl
