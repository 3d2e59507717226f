// The file units' shared pieces on Qt's files.
#include "files/fileio.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "files/paths.h"

namespace vcl::fileio {

std::string fullPath(const std::string &name)
{
    return fileNameFromQt(QDir::toNativeSeparators(QFileInfo(fileNameToQt(name)).absoluteFilePath()));
}

FileStamp stampOf(const QFileInfo &info)
{
    // Qt tells no inode; a file put in another's place mostly differs in time.
    const qint64 ms = info.lastModified().toMSecsSinceEpoch();
    const qint64 changed = info.metadataChangeTime().toMSecsSinceEpoch();
    return {0, 0, uint64_t(info.size()), ms / 1000, (ms % 1000) * 1000000, changed / 1000, (changed % 1000) * 1000000};
}

std::string resolvedPath(const std::string &name)
{
    const QFileInfo info(fileNameToQt(name));
    const QString path = info.canonicalFilePath();
    return path.isEmpty() ? fullPath(name) : fileNameFromQt(QDir::toNativeSeparators(path));
}

bool currentStamp(const std::string &name, FileStamp &stamp)
{
    const QFileInfo info(fileNameToQt(name));
    if (!info.exists())
        return false;
    stamp = stampOf(info);
    return true;
}

} // namespace vcl::fileio

namespace vcl {

// Qt's files report a write past a limit as an error; there is no signal to
// set aside.
void SurvivePastFileSizeLimit() {}

} // namespace vcl
