// Whole files by their exact bytes: what a save left on the disk, what a load
// is to find. A std::string path is the name's bytes as the file system holds
// them; a QString path is encoded as Qt encodes file names.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The file's bytes, or "<unreadable>" when it cannot be opened, so that a
// missing file never passes for an empty one. A pipe is not waited on.
inline std::string readFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return "<unreadable>";
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(fd);
    return text;
}
inline std::string readFile(const char *path) { return readFile(std::string(path)); }
inline std::string readFile(const QString &path) { return readFile(QFile::encodeName(path).toStdString()); }

// Creates or truncates the file with exactly these bytes and this mode; fails
// the test when it cannot.
inline void writeFile(const std::string &path, std::string_view content, mode_t mode = 0644)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    QVERIFY2(fd >= 0, path.c_str());
    const ssize_t written = ::write(fd, content.data(), content.size());
    ::close(fd);
    QCOMPARE(written, ssize_t(content.size()));
    QCOMPARE(::chmod(path.c_str(), mode), 0);
}
inline void writeFile(const char *path, std::string_view content, mode_t mode = 0644)
{
    writeFile(std::string(path), content, mode);
}
inline void writeFile(const QString &path, std::string_view content, mode_t mode = 0644)
{
    writeFile(QFile::encodeName(path).toStdString(), content, mode);
}

// The names in a folder, hidden ones too: what a save left beside the list.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}
inline QStringList entries(const std::string &folder) { return entries(QFile::decodeName(QByteArray::fromStdString(folder))); }
inline QStringList entries(const char *folder) { return entries(std::string(folder)); }
