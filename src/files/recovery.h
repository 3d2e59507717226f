// The recovery copy: before a save overwrites a file's own bytes, those bytes
// are kept, flushed, in the user's state folder, so that a crash part-way
// leaves one whole version. Only the start-up after such a crash sees one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

// Where the program keeps what must outlive it: $XDG_STATE_HOME/quorvel, else
// the application's own data folder.
std::string stateFolder();

// A copy left by a save that never ended.
struct LeftCopy {
    std::string file;   // the file the save was writing, full path
    std::string copy;   // what that file held before, full path
    // What the file holds now, as far as can be told.
    enum class Now {
        Neither,      // neither what it held before nor the whole new list
        NotBefore,    // not what it held before (the record tells no more)
        Gone,         // no file by that name
        Unreadable,   // cannot be read: `reason`
    };
    Now now = Now::Neither;
    std::string reason;
};

// Copies left by saves that never ended; saves still running (another
// window's) are not among them. Where the file on the disk is the whole new
// list (the save had ended but for removing its copy) or still the old one
// (the save had not touched it), the copy and its record are removed here,
// as are records of saves cut short before they made a copy.
std::vector<LeftCopy> interruptedSaves();
// The copy and its record go.
void removeLeftCopy(const LeftCopy &left);

} // namespace vcl
