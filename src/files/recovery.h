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
};

// Copies left by saves that never ended and that the user has not yet been
// told of; saves still running (another window's) are not among them.
// Leftovers of a save that ended before it touched its file are removed.
std::vector<LeftCopy> interruptedSaves();
// The user has been told: the copy stays, but is not shown again.
void markTold(const LeftCopy &left);

} // namespace vcl
