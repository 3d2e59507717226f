// What the file units share: which road they take, the error texts with the
// system's reasons, and a file's stamp. Internal to the layer.
#pragma once

#include <QtGlobal>

#ifndef QUORVEL_POSIX_FILES
#include <QFileInfo>
#endif

#include <cstdint>
#include <string>

#include "vcl/exception.h"

// The system's own calls on Unix; Qt's files elsewhere, or where a build asks
// for them (the tests of that road run on Linux too).
#if defined(Q_OS_UNIX) && !defined(QUORVEL_PORTABLE_FILES)
#define QUORVEL_POSIX_FILES 1
#if defined(Q_OS_LINUX)
#define QUORVEL_LINUX_FILES 1
#endif
#endif

namespace vcl::fileio {

// The system's reason as the error texts show it, without a full stop: the
// error box adds one.
std::string withoutFullStop(std::string reason);
std::string systemReason(int error);

// Why a name cannot be the exact name of a file, as an error number; 0 when
// it can. A zero byte would end it early for the system, and U+FFFD is what
// Qt shows of bytes it could not decode: the file such a name spells may be
// another one than the user chose.
int unusableName(const std::string &name);

// The file's full path as the error texts show it.
std::string fullPath(const std::string &name);

EFOpenError openError(const std::string &name, const std::string &reason);
EFCreateError createError(const std::string &name, const std::string &reason);
// "Stream write error", then the system's reason.
EWriteError writeError(const std::string &reason);
EWriteError writeError(int error);
EOutOfResources tooLarge();

// What tells one version of a file from another: another program's save
// changes its size or time, or puts a new file in its place.
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

#ifndef QUORVEL_POSIX_FILES
FileStamp stampOf(const QFileInfo &info);
#endif

// The file a list came from or went to, with its stamp then (textfile.cpp).
void remember(const std::string &name, const FileStamp &stamp);

} // namespace vcl::fileio
