// Writing a whole text file (files/textfile.h) through the safe replace, and
// the question asked before another program's changes are saved over.
#include "files/textfile.h"

#include "files/fileio.h"
#include "files/safereplace.h"


namespace vcl {

using namespace fileio;

namespace {

// The file the list last came from or went to, and what it was then.
struct Known {
    std::string path;
    FileStamp stamp;
};
Known known;

ChangedOnDiskQuestion question;

uint64_t totalSize(TextParts parts)
{
    uint64_t n = 0;
    for (const std::string_view part : parts)
        n += part.size();
    return n;
}

// Raises EAbort when the file is the one last loaded or saved, another
// program has changed it since, and the user keeps it as it is.
void askIfChangedOnDisk(const std::string &fileName)
{
    if (!question || known.path.empty() || fullPath(fileName) != known.path)
        return;
    FileStamp now;
    // Gone: there is nothing of another program's to keep.
    if (!currentStamp(fileName, now) || now == known.stamp)
        return;
    if (!question(fileName))
        throw EAbort("Operation aborted");
}

} // namespace

namespace fileio {
void remember(const std::string &name, const FileStamp &stamp) { known = {fullPath(name), stamp}; }
} // namespace fileio

struct ListFileOnLoad::Before {
    Known known;
};

ListFileOnLoad::ListFileOnLoad() : before(std::make_unique<Before>(Before{known})) {}

ListFileOnLoad::~ListFileOnLoad()
{
    if (!loaded)
        known = std::move(before->known);
}

void SetChangedOnDiskQuestion(ChangedOnDiskQuestion ask) { question = std::move(ask); }

void writeTextFile(const std::string &fileName, TextParts text)
{
    askIfChangedOnDisk(fileName);
    SafeReplace out(fileName);
    out.open(totalSize(text));
    for (const std::string_view part : text)
        out.write(part);
    out.commit();
    remember(fileName, out.stamp());
}

void writeTextFile(const std::string &fileName, std::string_view text)
{
    writeTextFile(fileName, TextParts(&text, 1));
}

} // namespace vcl
