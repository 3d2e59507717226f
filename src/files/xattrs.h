// A file's extended attributes (its access list among them), so that a new
// file standing in for an old one carries the same.
#pragma once

#include <string>

namespace vcl::fileio {

// Gives the file `out` the attributes of `old` and takes away any `old` did
// not have (a folder's default access list). False where the system does
// not allow it. True at once where files have none.
bool sameAttributes(int old, int out);

// Whether the file a path names carries any; false where the system cannot
// tell.
bool hasAttributes(const std::string &path);

} // namespace vcl::fileio
