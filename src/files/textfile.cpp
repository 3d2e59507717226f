// Writing a whole text file (files/textfile.h) through the safe replace, and
// the question asked before another program's changes are saved over.
#include "files/textfile.h"

#include "files/fileio.h"
#include "files/safereplace.h"

namespace vcl {

using namespace fileio;

namespace {

uint64_t totalSize(TextParts parts)
{
    uint64_t n = 0;
    for (const std::string_view part : parts)
        n += part.size();
    return n;
}

// Raises EAbort when the file the save would replace is the list's, another
// program has changed it since, and the user keeps it as it is.
void askIfChangedOnDisk(const std::string &fileName, const ListFile &known, const ChangedOnDiskQuestion &ask)
{
    if (!ask || known.path.empty())
        return;
    FileStamp now;
    // Gone: there is nothing of another program's to keep.
    if (!currentStamp(fileName, now) || now == known.stamp)
        return;
    // The same file by any of its names, or another put in its place.
    const bool sameFile = now.inode != 0 && now.device == known.stamp.device && now.inode == known.stamp.inode;
    if (!sameFile && resolvedPath(fileName) != known.path)
        return;
    if (!ask(fileName))
        throw EAbort("Operation aborted");
}

} // namespace

ListFile listFileOf(const std::string &fileName)
{
    ListFile file;
    if (currentStamp(fileName, file.stamp))
        file.path = resolvedPath(fileName);
    return file;
}

SavedFile writeTextFile(const std::string &fileName, TextParts text, const ListFile &known,
                        const ChangedOnDiskQuestion &ask)
{
    askIfChangedOnDisk(fileName, known, ask);
    SafeReplace out(fileName);
    out.open(totalSize(text), [text] {
        Digest digest;
        for (const std::string_view part : text)
            digest.add(part);
        return digest.result();
    });
    for (const std::string_view part : text)
        out.write(part);
    SavedFile saved;
    saved.notFlushed = out.commit();
    saved.file = {resolvedPath(fileName), out.stamp()};
    return saved;
}

SavedFile writeTextFile(const std::string &fileName, std::string_view text, const ListFile &known,
                        const ChangedOnDiskQuestion &ask)
{
    return writeTextFile(fileName, TextParts(&text, 1), known, ask);
}

} // namespace vcl
