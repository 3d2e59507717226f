#include <QtTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/linebreaks.h"

namespace {

// The block has exactly the room the contract asks for, and its spare half
// holds LFs, so code that reads past the text's end sees a line break.
std::string normalised(const std::string &text, quorvel::NormalisedBreaks *found = nullptr)
{
    const size_t n = text.size();
    std::vector<char> block(2 * n, '\n');
    std::copy(text.begin(), text.end(), block.begin());
    return std::string(block.data(), quorvel::normaliseLineBreaks(block.data(), n, found));
}

// The rule written the slow, obvious way.
std::string reference(const std::string &in)
{
    std::string out;
    for (size_t i = 0; i < in.size() && in[i] != '\0'; ++i) {
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else if (in[i] == '\r' || in[i] == '\n') {
            out += "\r\n";
        } else {
            out += in[i];
        }
    }
    return out;
}

// The text as the rule makes it, with the zero byte and the breaks that
// normalising tells on its way.
void checkAgainstTheRule(const std::string &text)
{
    quorvel::NormalisedBreaks found;
    const std::string out = normalised(text, &found);
    const std::string expected = reference(text);
    QCOMPARE(QByteArray::fromStdString(out), QByteArray::fromStdString(expected));
    QCOMPARE(found.zeroAt, text.find('\0'));
    QCOMPARE(found.lineBreaks, size_t(std::count(expected.begin(), expected.end(), '\n')));
}

} // namespace

class LineBreaks : public QObject {
    Q_OBJECT
private slots:
    void cases_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("crlf-kept") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone-lf") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone-cr") << QByteArray("a\rb") << QByteArray("a\r\nb");
        QTest::newRow("cr-before-crlf") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb");
        QTest::newRow("lf-cr") << QByteArray("\n\r") << QByteArray("\r\n\r\n");
        QTest::newRow("zero-ends") << QByteArray("ab\0c\nd", 6) << QByteArray("ab");
        QTest::newRow("zero-after-lone-lf") << QByteArray("long line here\nx\0\n", 18) << QByteArray("long line here\r\nx");
        QTest::newRow("high-bytes-kept") << QByteArray("\xE9\xFF\x01\n\x7F") << QByteArray("\xE9\xFF\x01\r\n\x7F");
        QTest::newRow("tab-and-vt-kept") << QByteArray("a\tb\x0B\x0C\n") << QByteArray("a\tb\x0B\x0C\r\n");
        // Lone breaks are counted in byte lanes, 16 bytes at a time: these
        // put a break into the same lanes of thousands of blocks in a row.
        QTest::newRow("many-lone-lfs") << QByteArray(5000, '\n') << QByteArray("\r\n").repeated(5000);
        QTest::newRow("many-lone-crs") << QByteArray(5000, '\r') << QByteArray("\r\n").repeated(5000);
        QTest::newRow("many-16-byte-lf-lines") << QByteArray("abcdefghijklmno\n").repeated(1000)
                                               << QByteArray("abcdefghijklmno\r\n").repeated(1000);
    }
    void cases()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QCOMPARE(QByteArray::fromStdString(normalised(in.toStdString())), out);
        checkAgainstTheRule(in.toStdString());
    }

    // The text is tested 16 bytes at a time, forwards from the second byte
    // and backwards from the end: one break (or zero byte) at every place in
    // texts of 0..40 bytes, behind nothing, a lone LF or a lone CR; a lone
    // break in front makes the backward pass run over the whole text.
    void matchesTheRuleForABreakAnywhere()
    {
        const std::string pieces[] = {"\r\n", "\r", "\n", std::string(1, '\0'), "\r\r\n", "\n\r"};
        for (const std::string &piece : pieces)
            for (const std::string front : {"", "\n", "\r"})
                for (size_t length = 0; length <= 40; ++length)
                    for (size_t at = 0; at <= length; ++at) {
                        checkAgainstTheRule(front + std::string(at, 'q') + piece + std::string(length - at, 'q'));
                        if (QTest::currentTestFailed())
                            return;
                    }
    }

    // Random texts of four kinds: lines of 0..40 bytes ending in CR LF with
    // now and then a lone break (one near the start makes the backward pass
    // move nearly the whole text at once), lines ending in LF only, lines
    // ending in CR only, and texts of 0..79 bytes over a small alphabet that
    // packs breaks, low bytes and (in every other one) zero bytes together.
    void matchesTheRuleOnRandomTexts()
    {
        std::mt19937 random(12345);
        for (int round = 0; round < 4000; ++round) {
            const int kind = round % 4;
            std::string text;
            if (kind < 3) {
                const size_t lines = random() % 12;
                for (size_t line = 0; line < lines; ++line) {
                    text.append(random() % 41, 'q');
                    text += kind == 1 ? "\n" : kind == 2 ? "\r" : random() % 10 != 0 ? "\r\n" : random() % 2 ? "\n" : "\r";
                }
            } else {
                const char alphabet[] = {'a', '\r', '\n', ' ', '\xE9', '\x0E', '\0'};
                text.resize(random() % 80);
                for (char &c : text)
                    c = alphabet[random() % (round % 8 == 3 ? 7 : 6)];
            }
            checkAgainstTheRule(text);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Counted as one at a time would: short texts, texts of nothing but
    // LFs (each byte of a block counted up to its limit and past it), and
    // random texts, at lengths around the block and summing sizes.
    void countsLineFeeds()
    {
        std::mt19937 random(7);
        for (const size_t length : {0, 1, 15, 16, 17, 31, 4079, 4080, 4081, 4096, 8160, 8161, 12345, 70000}) {
            for (const int kind : {0, 1, 2}) {
                std::string text(length, '\n');
                if (kind > 0)
                    for (char &c : text)
                        c = "\n\ra\xFF\x0A\x8A"[random() % (kind == 1 ? 6 : 3)];
                const auto expected = size_t(std::count(text.begin(), text.end(), '\n'));
                QCOMPARE(quorvel::countLineFeeds(text.data(), text.size()), expected);
                // From an odd start too, off the alignment of the text.
                if (length > 1)
                    QCOMPARE(quorvel::countLineFeeds(text.data() + 1, length - 1), expected - (text[0] == '\n'));
            }
        }
    }
};

QTEST_APPLESS_MAIN(LineBreaks)
#include "tst_linebreaks.moc"
