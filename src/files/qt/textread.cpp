// Reading a whole text file on Qt's files (files/textfile.h): names as Qt
// takes them.
#include "files/textread.h"

#include <new>

#include <QFile>
#include <QFileInfo>

#include "files/paths.h"

namespace vcl {

using namespace fileio;

FileText readTextFile(const std::string &fileName, size_t capacity, std::optional<quorvel::TextEncoding> as)
{
    if (const int error = unusableName(fileName))
        throw openError(fileName, systemReason(error));
    const QString path = fileNameToQt(fileName);
    // Tested before opening so that a folder is refused with the system's reason, not Qt's
    // wording.
    if (QFileInfo(path).isDir())
        throw openError(fileName, systemReason(EISDIR));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw openError(fileName, withoutFullStop(fileNameFromQt(file.errorString())));
    const qint64 size = file.size();
    if (size < 0 || uint64_t(size) > capacity)
        throw EOutOfResources();
    FileStamp before;
    // Taken before the first byte is read: if another program writes the file meanwhile, its later
    // stamp differs from this one and a save can tell. Taken afterwards, that change would pass as
    // already known.
    currentStamp(fileName, before);
    FileText text;
    try {
        text.block = readAll([&file](char *p, size_t n) -> int64_t { return file.read(p, qint64(n)); },
                             size_t(size), capacity, text.length);
    } catch (const std::bad_alloc &) {
        throw openError(fileName, systemReason(ENOMEM));
    }
    // The text can outgrow the file: with a capacity of 10, eight bare LFs pass the size check
    // above but become 16 bytes as CR LF, and are refused here.
    text.finish(capacity, as);
    text.source = {resolvedPath(fileName), before};
    return text;
}

} // namespace vcl
