// Byte strings between the program's std::string and the QByteArray of Qt
// Test tables and messages, NUL bytes and all.
#pragma once

#include <QByteArray>

#include <string>
#include <string_view>

inline QByteArray bytes(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }
inline std::string str(const QByteArray &b) { return std::string(b.constData(), size_t(b.size())); }
inline std::string_view view(const QByteArray &b) { return {b.constData(), size_t(b.size())}; }
