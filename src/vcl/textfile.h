// Whole text files, read and written at once as bytes: the phrase list's
// file. Knows no widget; the memo calls it. The system's own calls for files
// live here alone.
//
// File names are the file system's own, never phrase text: on Linux and the
// other Unix systems the bytes the system knows the file by (what
// QFile::encodeName gives for a name Qt shows), on Windows UTF-8 for its wide
// names. A name is opened as exactly those bytes.
#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vcl {

// A name as the file system spells it, from a name as Qt shows it, and back.
// Where Qt could not decode a name (bytes that are not UTF-8 on Linux) it
// shows U+FFFD in their place; writeTextFile and readTextFile refuse such a
// name, since the file it spells may be another.
std::string fileNameFromQt(const QString &name);
QString fileNameToQt(std::string_view name);

// A file's text as read: every line break (CR LF, CR, LF) made CR LF, and
// ended at the first zero byte.
class FileText {
public:
    FileText();
    ~FileText();
    FileText(FileText &&) noexcept;
    FileText &operator=(FileText &&) noexcept;

    const char *data() const;
    size_t size() const { return length; }
    std::string_view view() const { return {data(), length}; }

    class Block;

private:
    friend FileText readTextFile(const std::string &fileName, size_t capacity);
    std::unique_ptr<Block> block;
    size_t length = 0;
};

// Reads the whole file. A folder, a named pipe, a device or a socket is
// refused before it is opened, so a load never waits on one; a regular file
// whose size the system does not know (a kernel pseudo-file says 0) is read
// to its end. Raises EFOpenError ("Cannot open file "%s". %s", the full
// path, then the system's reason), EOutOfResources ("Text exceeds memo
// capacity") when the file or its text holds more than capacity bytes, and
// Exception ("Stream read error").
FileText readTextFile(const std::string &fileName, size_t capacity);

// Writes text exactly, creating the file or replacing its whole content.
// Anything but a regular file (after symbolic links, which stay) is refused
// before a byte is written. The new text goes to a new file beside the old
// one, flushed to the disk before it is renamed over it, which keeps the old
// file's mode, owner, group and extended attributes (its access list among
// them); the old file is written in place instead when it has other hard
// links, when its owner or attributes could not be kept, when its folder
// takes no new file, or when a file is mounted onto its name. Raises EFCreateError ("Cannot create file "%s".
// %s") when the file cannot be created or opened for writing, and EWriteError
// ("Stream write error") when it was not written in full: a replaced file is
// then whole, a file written in place holds what was written, and a new file
// is not left behind. A write past the process's file-size limit is such a
// failure, not the end of the program.
void writeTextFile(const std::string &fileName, std::string_view text);

// Text written in parts, one after another, without joining them first.
using TextParts = std::span<const std::string_view>;
// The same for the parts' bytes in order, as if they were one text.
void writeTextFile(const std::string &fileName, TextParts text);

} // namespace vcl
