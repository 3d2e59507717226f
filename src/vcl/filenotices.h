// What the layer asks and tells the user of the list's file, in boxes.
#pragma once

#include <string>

namespace vcl {

// Before a save writes over a file another program changed since the list
// was loaded or saved: true when the user has it replaced. No, the default,
// keeps the file as it is.
bool AskReplaceChangedFile(const std::string &fileName);

// Tells, in one box, of the saves a crash cut short: which file each was
// writing and where what that file held before is kept. Nothing is put back;
// each is told of once. No box when there is none.
void TellOfInterruptedSaves();

} // namespace vcl
