/*
 * Builds the errors the file units raise, with the file's full path and a reason that has lost its
 * closing full stops, and digests texts by SHA-1.
 */
#include "files/fileio.h"

#include <QCryptographicHash>

#include <cerrno>
#include <cstring>

namespace vcl::fileio {

std::string withoutFullStop(std::string reason)
{
    while (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    return reason;
}

std::string systemReason(int error) { return withoutFullStop(std::strerror(error)); }

// An empty name gives the error the system itself gives for opening "".
int unusableName(const std::string &name)
{
    if (name.empty())
        return ENOENT;
    if (name.find('\0') != std::string::npos)
        return EINVAL;
    // These bytes are U+FFFD in UTF-8, so a name that truly holds that character is refused too.
    if (name.find("\xEF\xBF\xBD") != std::string::npos)
        return EILSEQ;
    return 0;
}

EFOpenError openError(const std::string &name, const std::string &reason)
{
    return EFOpenError("Cannot open file \"" + fullPath(name) + "\". " + reason);
}

EFCreateError createError(const std::string &name, const std::string &reason)
{
    return EFCreateError("Cannot create file \"" + fullPath(name) + "\". " + reason);
}

EWriteError writeError(const std::string &reason)
{
    return EWriteError(reason.empty() ? std::string("Stream write error") : "Stream write error. " + reason);
}

EWriteError writeError(int error) { return writeError(systemReason(error)); }

// SHA-1 is no guard against someone who forges a file, and needs not be: it
// tells a whole save from a cut-off one, at about 800 MB/s.
struct Digest::State {
    QCryptographicHash hash{QCryptographicHash::Sha1};
};

Digest::Digest() : d(std::make_unique<State>()) {}
Digest::~Digest() = default;

// Parts run on as one stream: adding "ab" and then "c" gives the digest of "abc".
void Digest::add(std::string_view part) { d->hash.addData(QByteArrayView(part.data(), qsizetype(part.size()))); }

// SHA-1 makes 20 bytes, so 40 digits.
std::string Digest::result() const { return d->hash.result().toHex().toStdString(); }

} // namespace vcl::fileio
