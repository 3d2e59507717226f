// Whole text files, read and written at once as bytes: the phrase list's
// file. Knows no widget; the memo calls it. The system's own calls for files
// live in the file units alone: reading (textread.cpp), the safe replace
// (safereplace*.cpp), the recovery copy, descriptors and attributes.
//
// File names are the file system's own, never phrase text (files/paths.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/encoding.h"
#include "files/paths.h"

namespace vcl {

// What tells one version of a file from another: another program's save
// changes its size or times (the change time, which nothing can set back,
// among them), or puts a new file in its place.
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t seconds = 0, nanoseconds = 0;
    int64_t changeSeconds = 0, changeNanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

// The file a list came from or went to, as the list keeps it: its full path
// past every link, and its stamp then. An empty path: none.
struct ListFile {
    std::string path;
    FileStamp stamp;
};

// The file a name stands for now, as a list would know it; an empty path
// when there is none.
ListFile listFileOf(const std::string &fileName);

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
    // The line breaks in the text.
    size_t lineBreaks() const { return breaks; }
    // The file it was read from, as it was then.
    const ListFile &file() const { return source; }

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
    size_t breaks = 0;
    ListFile source;
};

// Reads the whole file, and tells what it was (FileText::file). A folder, a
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

// Asked before a save writes over the list's file when another program has
// changed it since it was loaded or saved; true lets the save go on.
using ChangedOnDiskQuestion = std::function<bool(const std::string &fileName)>;

// What a save leaves: the file as the list now knows it and, when the new
// file is in place but its folder could not be flushed to the disk, the
// system's reason (the save may then not survive a power cut).
struct SavedFile {
    ListFile file;
    std::string notFlushed;
};

// Writes text exactly, creating the file or replacing its whole content.
// Anything but a regular file (after symbolic links, which stay) is refused
// before a byte is written. The new text goes to a new file in the old one's
// folder (unnamed until it is whole, where the system allows), flushed to the
// disk before it is renamed over the old one, and the folder is flushed after
// the rename; it keeps the old file's mode, owner, group and extended
// attributes (its access list among them). The old file is written in place
// instead when it has other hard links, when its owner or attributes could
// not be kept, when its folder takes no new file, or when a file is mounted
// onto its name; its bytes are then first kept in a flushed recovery copy
// (files/recovery.h), put back should the write fail, and removed once it
// succeeded.
//
// `known` is the list's file: when the file the save would replace is that
// one (the same device and inode, by whatever name or link, or a file now
// standing where it stood) and its stamp differs, another program has
// changed it, and `ask` is asked first; without one, the save goes on.
//
// Raises EFCreateError ("Cannot create file "%s". %s") when the file cannot
// be created or opened for writing, and EWriteError ("Stream write error. "
// and the system's reason) when it was not written in full: the old file is
// then whole, and a new file is not left behind. A write past the process's
// file-size limit is such a failure, once the program ignores SIGXFSZ (the
// application does at start-up). Raises EAbort when `ask` says No.
//
// Text may come in parts, written one after another without joining them
// first, as if they were one text.
using TextParts = std::span<const std::string_view>;
SavedFile writeTextFile(const std::string &fileName, TextParts text, const ListFile &known = {},
                        const ChangedOnDiskQuestion &ask = {});
SavedFile writeTextFile(const std::string &fileName, std::string_view text, const ListFile &known = {},
                        const ChangedOnDiskQuestion &ask = {});

// Lets a write past the process's file-size limit fail as a save instead of
// ending the program (on Unix, SIGXFSZ is ignored unless someone else set a
// handler). The application calls it at start-up.
void SurvivePastFileSizeLimit();

} // namespace vcl
