// Extended attributes where the system has none that Qt's files would drop.
#include "files/xattrs.h"

namespace vcl::fileio {

bool sameAttributes(int, int) { return true; }
bool hasAttributes(const std::string &) { return false; }

} // namespace vcl::fileio
