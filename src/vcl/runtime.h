// Run-time routines the window uses: the pseudo-random generator and paths.
#pragma once

#include <string>

namespace vcl {

// Seeds the generator from the clock; once for the program's life.
void Randomize();
// A uniform pseudo-random integer from 0 to n - 1; 0 when n is 0 or less.
int Random(int n);

// Characters that end a folder name in a path on this system.
#ifdef _WIN32
inline constexpr const char *pathSeparators = "/\\";
#else
inline constexpr const char *pathSeparators = "/";
#endif

// The folder part of a path, with its trailing separator ("" when none).
std::string ExtractFilePath(const std::string &path);

} // namespace vcl
