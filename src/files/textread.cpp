// Reading a whole text file (files/textfile.h): what every back end shares.
#include "files/textread.h"

#include "core/linebreaks.h"

namespace vcl {

using namespace fileio;

FileText::FileText() = default;
FileText::~FileText() = default;
FileText::FileText(FileText &&) noexcept = default;
FileText &FileText::operator=(FileText &&) noexcept = default;

const char *FileText::data() const { return block ? block->data() : ""; }

quorvel::DecodedText FileText::decode(int eightBitCodePage)
{
    if (!block)
        return quorvel::decodeText(view(), eightBitCodePage);
    quorvel::DecodedText decoded = quorvel::decodeTextInPlace(block->data(), length, block->size(), eightBitCodePage);
    if (decoded.encoding.codePage != 0 && !decoded.utf8.empty())
        length = decoded.utf8.size();
    return decoded;
}

void FileText::finish(size_t capacity)
{
    length = quorvel::normaliseLineBreaks(block->data(), length);
    if (length > capacity)
        throw EOutOfResources();
}

} // namespace vcl
