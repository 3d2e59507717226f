// What the file units share: the error texts with the system's reasons, a
// file's stamp, and what each back end (posix/, qt/) provides for them.
// Internal to the file units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/exception.h"
#include "files/textfile.h"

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

// The file's full path as the error texts show it. (The back end's.)
std::string fullPath(const std::string &name);

EFOpenError openError(const std::string &name, const std::string &reason);
EFCreateError createError(const std::string &name, const std::string &reason);
// "Stream write error", then the system's reason.
EWriteError writeError(const std::string &reason);
EWriteError writeError(int error);

// The stamp of the file a name stands for now; false when there is none.
// (The back end's.)
bool currentStamp(const std::string &name, FileStamp &stamp);
// The full path of the file a name stands for, past every link; the name's
// full path where it stands for none. (The back end's.)
std::string resolvedPath(const std::string &name);

// A short digest of a text, to tell it from another: whether a file on the
// disk is the text a save meant to write.
class Digest {
public:
    Digest();
    ~Digest();
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;
    void add(std::string_view part);
    // In hexadecimal digits.
    std::string result() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace vcl::fileio
