// Paths as byte strings: file names as the file system spells them, and the
// folder part of a file name.
//
// File names are the file system's own, never phrase text: on Linux and the
// other Unix systems the bytes the system knows the file by (what
// QFile::encodeName gives for a name Qt shows), on Windows UTF-8 for its wide
// names. A name is opened as exactly those bytes.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vcl {

// Characters that end a folder name in a path on this system.
#ifdef _WIN32
inline constexpr const char *pathSeparators = "/\\";
#else
inline constexpr const char *pathSeparators = "/";
#endif

// A name as the file system spells it, from a name as Qt shows it, and back.
// Where Qt could not decode a name (bytes that are not UTF-8 on Linux) it
// shows U+FFFD in their place; writeTextFile and readTextFile refuse such a
// name, since the file it spells may be another.
std::string fileNameFromQt(const QString &name);
QString fileNameToQt(std::string_view name);

// The folder part of a path, with its trailing separator ("" when none).
std::string ExtractFilePath(const std::string &path);

} // namespace vcl
