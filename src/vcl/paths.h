// Paths as byte strings: the folder part of a file name.
#pragma once

#include <string>

namespace vcl {

// Characters that end a folder name in a path on this system.
#ifdef _WIN32
inline constexpr const char *pathSeparators = "/\\";
#else
inline constexpr const char *pathSeparators = "/";
#endif

// The folder part of a path, with its trailing separator ("" when none).
std::string ExtractFilePath(const std::string &path);

} // namespace vcl
