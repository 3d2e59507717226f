// What the layer asks and tells the user of the list's file, in boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// After a save whose new file is in place but whose folder could not be
// flushed to the disk: the list was saved, and may not survive a power cut.
void TellSavedWithoutFlush(const std::string &fileName, const std::string &reason);

// Puts a kept copy in the phrase list, as an unsaved list named after the
// file it was kept of; raises when it cannot.
using OpenKeptCopy = std::function<void(const std::string &fileName, const std::string &copyName)>;

// Asks, one box for each save a crash cut short, what becomes of the copy
// kept of its file: Yes opens it (only one, and only with `open`), No
// deletes it, Cancel keeps it for the next start. What was chosen is done;
// an opened copy goes once it is in the list. No box when there is none.
// True when a copy was opened.
bool TellOfInterruptedSaves(const OpenKeptCopy &open);

// At start, of a draft a window that is gone left: the unsaved edits of the
// list of that file ("" for a list never saved), last changed then (seconds
// since 1970). True when the user has them put back; false when the draft is
// to go.
bool AskRestoreDraft(const std::string &fileName, int64_t changed);

// Unsaved edits could not be kept as a draft: where ("FOLDER") and why.
void TellDraftNotKept(const std::string &why);

} // namespace vcl
