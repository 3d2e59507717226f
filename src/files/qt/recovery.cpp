// Recovery copies where Qt's files are used: Qt's replace never writes a file
// in place with a copy kept first, so there is never one to find.
#include "files/recovery.h"

#include <QStandardPaths>

#include "files/paths.h"

namespace vcl {

std::string stateFolder()
{
    return fileNameFromQt(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

std::vector<LeftCopy> interruptedSaves() { return {}; }
void removeLeftCopy(const LeftCopy &) {}

} // namespace vcl
