/*
 * Cuts a path just after its last separator.
 */
#include "vcl/paths.h"

namespace vcl {

std::string ExtractFilePath(const std::string &path)
{
    const size_t sep = path.find_last_of(pathSeparators);
    // For "a/b", sep is 1, giving "a/".
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

} // namespace vcl
