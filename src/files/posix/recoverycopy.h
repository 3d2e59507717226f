// The recovery copy a save in place keeps first (files/recovery.h), on the
// system's own calls.
#pragma once

#include <cstdint>
#include <string>

#include "files/posix/descriptor.h"

namespace vcl::fileio {

class RecoveryCopy {
public:
    // What the save will write: its length and digest (fileio::Digest).
    struct NewText {
        uint64_t size;
        std::string digest;
    };
    // Keeps the first `size` bytes of `from` (the file `file`), on the disk
    // before it returns, with what is to replace them. 0 or the error.
    int make(int from, uint64_t size, const std::string &file, const NewText &next);
    // Puts the kept bytes back over `to`, cut to their length, flushed.
    int restore(int to) const;
    // The copy and its record go; the save is over.
    void discard();

private:
    Descriptor folder;
    Descriptor origin;   // locked while the save runs
    Descriptor copy;
    std::string record;
    std::string name;
    uint64_t size = 0;
};

} // namespace vcl::fileio
