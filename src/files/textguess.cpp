#include "files/textguess.h"

namespace vcl {

quorvel::DecodedText decodeListText(std::string_view text, std::optional<quorvel::TextEncoding> as)
{
    if (as && !quorvel::isWide(as->codePage))
        if (std::optional<quorvel::DecodedText> decoded = quorvel::decodeTextAs(text, *as))
            return std::move(*decoded);
    return quorvel::decodeText(text, quorvel::userCodePage());
}

} // namespace vcl
