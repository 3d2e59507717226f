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
    // Where and why make() failed with that error, as the error texts say it.
    std::string whyNot(int error) const;

private:
    Descriptor records;   // the recovery folder
    Descriptor folder;    // this copy's record in it
    Descriptor origin;   // locked while the save runs
    Descriptor copy;
    std::string record;   // its name in records
    std::string name;
    std::string where, refusal;
    uint64_t size = 0;
};

} // namespace vcl::fileio
