// The encoding guess on a table of phrase lists: each language's list in the
// encoding its Windows programs write, as iconv writes it, read under an
// English, a German and a Russian locale. Short lists are the hard case.
// The counts of lists read right are printed for the locale's code page
// alone, for each charset detector alone, and for the guess.
#include <QtTest>

#ifdef QUORVEL_MEASURE_ICU
#include <unicode/ucsdet.h>
#endif

#include <map>

#include "support/iconvtext.h"
#include "support/languages.h"
#include "support/localeenv.h"
#include "files/textguess.h"

namespace {

constexpr const char *locales[] = {"en_US.UTF-8", "de_DE.UTF-8", "ru_RU.UTF-8"};
constexpr int sizes[] = {5, 20, 50};

// Right when it reads as the text it was written from (1258's tone marks
// come back as marks, not composed: the same text to a reader).
bool readRight(std::string_view decoded, const QString &text)
{
    return QString::fromUtf8(decoded.data(), qsizetype(decoded.size())).normalized(QString::NormalizationForm_C) ==
           text.normalized(QString::NormalizationForm_C);
}

// ICU's detector, which the program does not use (it reads fewer of these
// lists right): its first match among the code pages the program reads.
std::optional<int> icuCodePage([[maybe_unused]] std::string_view bytes)
{
#ifndef QUORVEL_MEASURE_ICU
    return std::nullopt;
#else
    UErrorCode error = U_ZERO_ERROR;
    UCharsetDetector *d = ucsdet_open(&error);
    std::optional<int> found;
    ucsdet_setText(d, bytes.data(), int32_t(bytes.size()), &error);
    int32_t n = 0;
    const UCharsetMatch **matches = ucsdet_detectAll(d, &n, &error);
    for (int32_t i = 0; U_SUCCESS(error) && i < n && !found; ++i)
        found = vcl::codePageNamed(ucsdet_getName(matches[i], &error));
    ucsdet_close(d);
    return found;
#endif
}

std::optional<quorvel::DecodedText> readAs(std::string_view bytes, std::optional<int> codePage)
{
    if (codePage)
        return quorvel::decodeTextAs(bytes, {*codePage, false});
    return std::nullopt;
}

} // namespace

class TextGuess : public QObject {
    Q_OBJECT

private slots:
    void theGuessReadsEveryListItCan()
    {
        // method -> phrases -> lists read right
        std::map<QString, std::map<int, int>> right;
        std::map<int, int> total;
        QStringList wrong;
        for (const Language &language : languages()) {
            for (const int n : sizes) {
                const QString text = phraseList(language, n);
                const QByteArray file = iconvText(language.iconvName, text.toUtf8());
                const std::string_view bytes(file.constData(), size_t(file.size()));
                // The detectors do not depend on the locale.
                const std::optional<quorvel::DecodedText> uchardet = readAs(bytes, vcl::detectedCodePage(bytes));
                const std::optional<quorvel::DecodedText> icu = readAs(bytes, icuCodePage(bytes));
                for (const char *locale : locales) {
                    LocaleVariables env;
                    env.set(nullptr, nullptr, locale);
                    ++total[n];
                    right["locale"][n] += readRight(quorvel::decodeText(bytes, quorvel::userCodePage()).text(), text);
                    right["uchardet"][n] += uchardet && readRight(uchardet->text(), text);
                    right["icu"][n] += icu && readRight(icu->text(), text);
                    const quorvel::DecodedText guess = vcl::decodeListText(bytes);
                    const bool ok = readRight(guess.text(), text);
                    right["guess"][n] += ok;
                    if (!ok)
                        wrong << QString("%1/%2/%3 as %4").arg(language.name).arg(n).arg(locale).arg(guess.encoding.codePage);
                }
            }
        }
        for (const auto &[method, counts] : right) {
            QString line = method + ":";
            for (const int n : sizes)
                line += QString(" %1 phrases %2/%3").arg(n).arg(counts.at(n)).arg(total[n]);
            qInfo().noquote() << line;
        }
        qInfo().noquote() << "guessed wrong:" << wrong.join(", ");
        // Every list of 20 phrases or more reads right under every locale;
        // short ones at least as often as by the locale's code page alone.
        for (const int n : sizes)
            if (n >= 20)
                QCOMPARE(right["guess"][n], total[n]);
        QVERIFY(right["guess"][5] >= right["locale"][5]);
    }
};

QTEST_GUILESS_MAIN(TextGuess)
#include "tst_textguess.moc"
