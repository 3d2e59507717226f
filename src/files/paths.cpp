/*
 * Turns file names between Qt's strings and byte strings, and cuts a path after its last
 * separator.
 */
#include "files/paths.h"

#include <QFile>

namespace vcl {

std::string fileNameFromQt(const QString &name)
{
#ifdef Q_OS_WIN
    const QByteArray b = name.toUtf8();
#else
    const QByteArray b = QFile::encodeName(name);
#endif
    return std::string(b.constData(), size_t(b.size()));
}

QString fileNameToQt(std::string_view name)
{
    const QByteArray b(name.data(), qsizetype(name.size()));
#ifdef Q_OS_WIN
    return QString::fromUtf8(b);
#else
    return QFile::decodeName(b);
#endif
}

std::string ExtractFilePath(const std::string &path)
{
    const size_t sep = path.find_last_of(pathSeparators);
    // The separator stays: "/a/b.txt" gives "/a/", and "b.txt" gives "".
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

} // namespace vcl
