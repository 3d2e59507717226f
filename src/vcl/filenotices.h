// What the layer asks and tells the user of the list's file, in boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vcl {

// Before a save writes over a file another program changed since the list
// was loaded or saved: true when the user has it replaced. No, the default,
// keeps the file as it is.
bool AskReplaceChangedFile(const std::string &fileName);

// A list file whose text ends at a zero byte before its end: told at the
// load, and asked before a save replaces it (true: replace; No, the
// default, keeps the file and the list).
void TellTextEndsAtZeroByte(const std::string &fileName, size_t offset);
bool AskReplaceLongerFile(const std::string &fileName, size_t offset);

// Tells, in one box, of the saves a crash cut short: which file each was
// writing and where what that file held before is kept. Nothing is put back;
// each is told of once. No box when there is none.
void TellOfInterruptedSaves();

// At start, of a draft a window that is gone left: the unsaved edits of the
// list of that file ("" for a list never saved), last changed then (seconds
// since 1970). True when the user has them put back; false when the draft is
// to go.
bool AskRestoreDraft(const std::string &fileName, int64_t changed);

// Unsaved edits could not be kept as a draft: where ("FOLDER") and why.
void TellDraftNotKept(const std::string &why);

} // namespace vcl
