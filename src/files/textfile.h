// Whole text files, read and written at once as bytes: the phrase list's
// file. Knows no widget; the memo calls it. The system's own calls for files
// live in the file units alone: reading (textread.cpp), the safe replace
// (safereplace*.cpp), the recovery copy, descriptors and attributes.
//
// File names are the file system's own, never phrase text (files/paths.h).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/encoding.h"
#include "files/paths.h"

namespace vcl {

// A file's text as read: every line break (CR LF, CR, LF) made CR LF, and
// ended at the first zero byte. A UTF-16 or UTF-32 file (by its mark or its
// zero bytes, or as asked) is read as such first, and ends at its first
// zero character; its text is then UTF-8. Any other file's bytes are as
// they are, for the list to decide their encoding (files/textguess.h).
class FileText {
public:
    FileText();
    ~FileText();
    FileText(FileText &&) noexcept;
    FileText &operator=(FileText &&) noexcept;

    const char *data() const;
    size_t size() const { return length; }
    std::string_view view() const { return {data(), length}; }
    // The UTF-16 or UTF-32 encoding the text was read in, if it was.
    const std::optional<quorvel::TextEncoding> &wide() const { return wideEncoding; }
    // Where in the file the zero byte (or character) that ended the text
    // stands; npos when none did.
    size_t zeroAt() const { return zero; }

    class Block;

private:
    friend FileText readTextFile(const std::string &fileName, size_t capacity,
                                 std::optional<quorvel::TextEncoding> as);
    // Wide text made UTF-8, line breaks made CR LF; raises EOutOfResources
    // past capacity.
    void finish(size_t capacity, std::optional<quorvel::TextEncoding> as);
    std::unique_ptr<Block> block;
    size_t length = 0;
    std::string wideText;
    std::optional<quorvel::TextEncoding> wideEncoding;
    size_t zero = std::string_view::npos;
};

// Reads the whole file, and remembers it as the list's file. A folder, a
// named pipe, a device or a socket is refused before it is opened, so a load
// never waits on one; a regular file whose size the system does not know (a
// kernel pseudo-file says 0) is read to its end. Raises EFOpenError ("Cannot
// open file "%s". %s", the full path, then the system's reason; "Cannot
// allocate memory" when there is no room for it), EOutOfResources ("Text
// exceeds memo capacity") when the file or its text holds more than capacity
// bytes, and Exception ("Stream read error"). As an encoding that is not
// UTF-16/32 it is never read as one; as one of those it is, unless its
// bytes do not come back from it (then as if nothing was asked).
FileText readTextFile(const std::string &fileName, size_t capacity,
                      std::optional<quorvel::TextEncoding> as = std::nullopt);

// Writes text exactly, creating the file or replacing its whole content, and
// remembers it as the list's file. Anything but a regular file (after
// symbolic links, which stay) is refused before a byte is written. The new
// text goes to a new file in the old one's folder (unnamed until it is whole,
// where the system allows), flushed to the disk before it is renamed over the
// old one, and the folder is flushed after the rename; it keeps the old
// file's mode, owner, group and extended attributes (its access list among
// them). The old file is written in place instead when it has other hard
// links, when its owner or attributes could not be kept, when its folder
// takes no new file, or when a file is mounted onto its name; its bytes are
// then first kept in a flushed recovery copy (files/recovery.h), put back
// should the write fail, and removed once it succeeded.
//
// Raises EFCreateError ("Cannot create file "%s". %s") when the file cannot
// be created or opened for writing, and EWriteError ("Stream write error. "
// and the system's reason) when it was not written in full: the old file is
// then whole, and a new file is not left behind. A write past the process's
// file-size limit is such a failure, once the program ignores SIGXFSZ (the
// application does at start-up). Raises EAbort when the file is the one last
// loaded or saved, another program has changed it since, and the question
// below is answered No.
void writeTextFile(const std::string &fileName, std::string_view text);

// Text written in parts, one after another, without joining them first.
using TextParts = std::span<const std::string_view>;
// The same for the parts' bytes in order, as if they were one text.
void writeTextFile(const std::string &fileName, TextParts text);

// Held across a load: unless kept() is called once the text is in the box,
// the list's file goes back to the one before, which the list still is, so
// that another program's change to that file is still asked about.
class ListFileOnLoad {
public:
    ListFileOnLoad();
    ~ListFileOnLoad();
    ListFileOnLoad(const ListFileOnLoad &) = delete;
    ListFileOnLoad &operator=(const ListFileOnLoad &) = delete;
    void kept() { loaded = true; }

private:
    struct Before;
    std::unique_ptr<Before> before;
    bool loaded = false;
};

// Asked before a save writes over the list's file that another program has
// changed since it was loaded or saved (its size, time or inode differ); true
// lets the save go on. Without one, it goes on. The application sets it.
// Lets a write past the process's file-size limit fail as a save instead of
// ending the program (on Unix, SIGXFSZ is ignored unless someone else set a
// handler). The application calls it at start-up.
void SurvivePastFileSizeLimit();

using ChangedOnDiskQuestion = std::function<bool(const std::string &fileName)>;
void SetChangedOnDiskQuestion(ChangedOnDiskQuestion ask);

} // namespace vcl
