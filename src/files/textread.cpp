// Reading a whole text file (files/textfile.h): what every back end shares.
#include "files/textread.h"

#include "core/linebreaks.h"
#include "core/unicode.h"

namespace vcl {

using namespace fileio;

// Defaulted here, where Block is a complete type: destroying or replacing the held block needs its
// full definition.
FileText::FileText() = default;
FileText::~FileText() = default;
FileText::FileText(FileText &&) noexcept = default;
FileText &FileText::operator=(FileText &&) noexcept = default;

const char *FileText::data() const { return wideEncoding ? wideText.data() : block ? block->data() : ""; }

void FileText::finish(size_t capacity, std::optional<quorvel::TextEncoding> as)
{
    const std::string_view bytes(block->data(), length);
    // A chosen encoding that is not wide skips this branch. A wide one that does not decode
    // exactly falls through, and the bytes are then kept as read but for their line breaks.
    if (!as || quorvel::isWide(as->codePage)) {
        std::optional<quorvel::TextEncoding> wide = as ? as : quorvel::wideEncodingOf(bytes);
        if (wide) {
            // A chosen one keeps the file's own mark, or its lack.
            if (as) {
                const std::optional<quorvel::TextEncoding> marked = quorvel::wideEncodingOf(bytes.substr(0, 4));
                wide->byteOrderMark = marked && marked->byteOrderMark && marked->codePage == wide->codePage;
            }
            quorvel::WideText text = quorvel::decodeWide(bytes, *wide);
            if (text.exact) {
                wideText = std::move(text.utf8);
                const size_t n = wideText.size();
                // Breaks grow in place, so the string is stretched first: 10 bytes get room for
                // 22, and the string is cut to its real length afterwards.
                wideText.resize(roomToGrow(n));
                quorvel::NormalisedBreaks found;
                length = quorvel::normaliseLineBreaks(wideText.data(), n, &found);
                breaks = found.lineBreaks;
                wideText.resize(length);
                zero = text.zeroAt;
                wideEncoding = wide;
                // From here data() answers from wideText; bytes still views this block and must
                // not be read again.
                block.reset();
                if (length > capacity)
                    throw EOutOfResources();
                return;
            }
        }
    }
    quorvel::NormalisedBreaks found;
    length = quorvel::normaliseLineBreaks(block->data(), length, &found);
    zero = found.zeroAt;
    breaks = found.lineBreaks;
    // Checked after the breaks have grown: three lone LFs count as six bytes.
    if (length > capacity)
        throw EOutOfResources();
}

} // namespace vcl
