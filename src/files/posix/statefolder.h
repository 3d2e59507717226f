// The folders of the program's state, opened so that no one else can plant
// anything in them: each relative to its parent, never through a symbolic
// link, and only when it is the user's own and no one else may write it.
#pragma once

#include <string>
#include <vector>

#include "files/posix/descriptor.h"

namespace vcl::fileio {

struct StateFolder {
    Descriptor fd;      // -1 when refused
    std::string path;   // the folder opened, or the one that was refused
    std::string why;    // why it was refused
};

// The state folder (files/recovery.h) with `sub` ("recovery", "drafts") in
// it, or the state folder itself for "". With create, what is missing is made
// for the user alone and flushed into its parent; without, a missing folder
// is refused with "No such file or directory".
StateFolder openStateFolder(const std::string &sub, bool create);

// A folder in an open one, likewise: 0, or the error number (EPERM for a
// folder that is not the user's alone), with the reason in `why`.
int openOwnFolder(int parent, const std::string &name, bool create, Descriptor &folder, std::string &why);

// Whether an open file or folder is the user's own and, for a folder, no one
// else's to write; else why not.
bool isOwn(int fd, std::string &why);

// A file of the user's own in an open folder, for reading: -1 when it is a
// link, not a regular file, or someone else's.
int openOwnFile(int folder, const std::string &name, int flags);

// The names in an open folder, "." and ".." left out.
std::vector<std::string> namesIn(int folder);

} // namespace vcl::fileio
