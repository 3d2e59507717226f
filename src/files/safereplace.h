// The safe replace: a file's whole content written anew, in the manner of
// QSaveFile. open() makes the file the text goes to, write() takes the text
// in as many parts as it comes in, and commit() puts it in the old file's
// place; cancel(), or an error, leaves the old file as it was.
//
// On Unix the text goes to an unnamed file in the old one's folder, flushed
// to the disk, then named and renamed over it, and the folder is flushed
// after: the new file keeps the old one's mode, owner, group and extended
// attributes. Where that cannot be (other hard links, an owner or attribute
// that cannot be given, a folder that takes no new file, a file mounted onto
// the name) the old file is written in place, once a flushed recovery copy
// of its bytes is kept (files/recovery.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/fileio.h"

namespace vcl::fileio {

class SafeReplace {
public:
    explicit SafeReplace(const std::string &fileName);
    ~SafeReplace();   // cancels what was not committed
    SafeReplace(const SafeReplace &) = delete;
    SafeReplace &operator=(const SafeReplace &) = delete;

    // size: how many bytes will come, for what can be refused before the
    // old file is touched; digest: theirs (fileio::Digest), asked for only
    // where the old file is written in place, so that the start after a
    // crash can tell whether that write had ended. Raises EFCreateError, or
    // EWriteError where the old file cannot be kept safe meanwhile.
    void open(uint64_t size, std::function<std::string()> digest);
    // Raises EWriteError, the old file whole again.
    void write(std::string_view part);
    // Raises EWriteError (the old file whole) or EFCreateError. The new
    // file in place, but its folder not flushed to the disk: the system's
    // reason, else "".
    std::string commit();
    void cancel();

    // The file as the save left it; after commit().
    FileStamp stamp() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace vcl::fileio
