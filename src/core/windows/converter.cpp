// The converter (core/converter.h) on the Windows API: the code pages are the
// system's own there.
#include "core/converter.h"

#include <windows.h>

namespace quorvel::converter {

namespace {

std::wstring wide(int codePage, std::string_view bytes, DWORD flags)
{
    wchar_t out[4];
    const int n = MultiByteToWideChar(UINT(codePage), flags, bytes.data(), int(bytes.size()), out, 4);
    return n > 0 ? std::wstring(out, size_t(n)) : std::wstring();
}

} // namespace

bool knows(int codePage) { return IsValidCodePage(UINT(codePage)) != 0; }

std::string toUtf8(int codePage, std::string_view bytes)
{
    // MB_ERR_INVALID_CHARS: an undefined byte or pair fails instead of
    // becoming the code page's default character.
    const std::wstring w = wide(codePage, bytes, MB_ERR_INVALID_CHARS);
    if (w.empty())
        return {};
    char out[16];
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out, sizeof out, nullptr, nullptr);
    return n > 0 ? std::string(out, size_t(n)) : std::string();
}

std::string fromUtf8(int codePage, std::string_view character)
{
    const std::wstring w = wide(CP_UTF8, character, MB_ERR_INVALID_CHARS);
    if (w.empty())
        return {};
    char out[8];
    BOOL replaced = FALSE;
    // No "best fit": a character the code page lacks is not written as a
    // look-alike.
    const int n = WideCharToMultiByte(UINT(codePage), WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()), out, sizeof out,
                                      nullptr, &replaced);
    return n > 0 && !replaced ? std::string(out, size_t(n)) : std::string();
}

} // namespace quorvel::converter
