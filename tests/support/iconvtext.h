// Text in another encoding as the system's iconv writes it: the files the
// encoding tests read are made by the converter other programs use, not by
// the program's own tables.
#pragma once

#include <QByteArray>

#include <iconv.h>

#include <stdexcept>
#include <string>

// utf8 in the encoding iconv names so; throws when iconv cannot.
inline QByteArray iconvText(const char *encoding, const QByteArray &utf8)
{
    const iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == iconv_t(-1))
        throw std::runtime_error(std::string("no iconv for ") + encoding);
    QByteArray in = utf8, out(utf8.size() * 4 + 16, '\0');
    char *inp = in.data(), *outp = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1))
        throw std::runtime_error(std::string("iconv cannot write it in ") + encoding);
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}
