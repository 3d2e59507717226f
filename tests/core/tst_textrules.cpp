/*
 * Checks the text rules on their own: which bytes are delimiters, how text is upper-cased, where a
 * word is highlighted and which word a text begins with. The highlight search expects a word that
 * is already upper-cased, so its test sends each typed word through upperCase first. All rules
 * work on single bytes, and bytes above 127 and the zero byte count as ordinary characters, not as
 * delimiters. No application object is created, as nothing here needs a window.
 */
#include <QtTest>

#include "core/textrules.h"
#include "support/bytes.h"

using namespace quorvel;

class TextRules : public QObject {
    Q_OBJECT
private slots:
    void delimiterSet()
    {
        // The size would reveal a delimiter listed twice, which the loop over all byte values
        // cannot show.
        QCOMPARE(delims.size(), size_t(9));
        // Where char is signed, values from 128 up turn negative in char(c), so the loop also
        // covers negative arguments.
        for (int c = 0; c < 256; ++c) {
            // The view ends before the literal's closing zero, so byte 0 is expected not to be a
            // delimiter.
            const bool expected = std::string_view(" !$(),:=?").find(char(c)) != std::string_view::npos;
            QVERIFY2(isDelim(char(c)) == expected, qPrintable(QString::number(c)));
        }
    }

    void upperCaseTouchesOnlyAsciiLetters()
    {
        std::string all;
        // Puts each byte value at the index equal to itself, so up[c] below is what became of byte
        // c.
        for (int c = 0; c < 256; ++c)
            all += char(c);
        const std::string up = upperCase(all);
        QCOMPARE(up.size(), all.size());
        for (int c = 0; c < 256; ++c) {
            // In ASCII a capital stands 32 below its small letter: 'a' is 97 and becomes 65.
            const int expected = (c >= 'a' && c <= 'z') ? c - 32 : c;
            // Without the cast, a signed char would give -23 for byte 0xE9 where 233 is expected.
            QCOMPARE(int(static_cast<unsigned char>(up[size_t(c)])), expected);
        }
    }

    void findHighlight_data()
    {
        // Rows that expect no match leave the last three columns empty; the test returns before
        // fetching them.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("word");      // as typed; upper-cased before the test
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("match");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("starts-text") << QByteArray("Blue ice") << QByteArray("blue") << true << QByteArray("") << QByteArray("Blue") << QByteArray(" ice");
        QTest::newRow("followed-by-letter") << QByteArray("Banana blueberry split") << QByteArray("blue") << false << QByteArray() << QByteArray() << QByteArray();
        // The search stops at the first occurrence: "blue" at the start is followed by a letter,
        // and the free-standing "blue" later on is not tried.
        QTest::newRow("only-first-occurrence") << QByteArray("blueberry is very blue ") << QByteArray("blue") << false << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("full-stop-not-delim") << QByteArray("Today I'm very blue.") << QByteArray("blue") << false << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("bang-is-delim") << QByteArray("Today I'm very blue!") << QByteArray("blue") << true << QByteArray("Today I'm very ") << QByteArray("blue") << QByteArray("!");
        QTest::newRow("ends-text") << QByteArray("true blue") << QByteArray("blue") << true << QByteArray("true ") << QByteArray("blue") << QByteArray("");
        QTest::newRow("whole-text") << QByteArray("blue") << QByteArray("blue") << true << QByteArray("") << QByteArray("blue") << QByteArray("");
        QTest::newRow("one-letter-after") << QByteArray("bluex") << QByteArray("blue") << false << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("two-letters-after") << QByteArray("bluexy") << QByteArray("blue") << false << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("ice-inside-word") << QByteArray("Icecream") << QByteArray("ice") << false << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("ice-after-space") << QByteArray("Blue ice") << QByteArray("ice") << true << QByteArray("Blue ") << QByteArray("ice") << QByteArray("");
        // The match starts at byte 5, after the space, and is 8 bytes long; the "!" behind it is a
        // delimiter and falls into after.
        QTest::newRow("phrase-with-delims") << QByteArray("Yes! no!, yes!, no? no! ") << QByteArray("no!, yes") << true << QByteArray("Yes! ") << QByteArray("no!, yes") << QByteArray("!, no? no! ");
        QTest::newRow("empty-word") << QByteArray("Blue ice") << QByteArray("") << false << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("empty-text") << QByteArray("") << QByteArray("blue") << false << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("word-longer-than-text") << QByteArray("blu") << QByteArray("blue") << false << QByteArray() << QByteArray() << QByteArray();
        // The match keeps the spelling of the text, not that of the upper-cased word.
        QTest::newRow("case-kept-in-match") << QByteArray("a BlUe(b") << QByteArray("blue") << true << QByteArray("a ") << QByteArray("BlUe") << QByteArray("(b");
        QTest::newRow("every-delim-left") << QByteArray("$x=") << QByteArray("x") << true << QByteArray("$") << QByteArray("x") << QByteArray("=");
        QTest::newRow("colon-question") << QByteArray(":x?") << QByteArray("x") << true << QByteArray(":") << QByteArray("x") << QByteArray("?");
        QTest::newRow("hyphen-not-delim") << QByteArray("-x") << QByteArray("x") << false << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("tab-not-delim") << QByteArray("\tx") << QByteArray("x") << false << QByteArray() << QByteArray() << QByteArray();
        // Upper-casing the word changes only its t, so its first byte stays 0xE9 and differs from
        // the 0xC9 in the text.
        QTest::newRow("accent-not-folded") << QByteArray("\xC9t\xE9") << QByteArray("\xE9t\xE9") << false << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("accent-same-byte") << QByteArray("caf\xE9 x") << QByteArray("caf\xE9") << true << QByteArray("") << QByteArray("caf\xE9") << QByteArray(" x");
        // The literal is split because b is a hex digit and would otherwise become part of the
        // escape.
        QTest::newRow("high-byte-is-letter") << QByteArray("\xFF" "blue") << QByteArray("blue") << false << QByteArray() << QByteArray() << QByteArray();
        // The length is given because QByteArray would otherwise end the text at the zero byte.
        QTest::newRow("zero-byte-not-delim") << QByteArray("blue\0x", 6) << QByteArray("blue") << false << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("zero-byte-in-word") << QByteArray("a \0b c", 6) << QByteArray("\0b", 2) << true << QByteArray("a ") << QByteArray("\0b", 2) << QByteArray(" c");
    }

    void findHighlight()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, word);
        QFETCH(bool, matches);
        const std::string_view s = view(text);
        const std::string up = upperCase(view(word));
        // The prefix is needed: inside the class, the plain name means this test slot, which hides
        // the library's function.
        const auto pieces = quorvel::findHighlight(s, up);
        QCOMPARE(pieces.has_value(), matches);
        // With no match there are no pieces to read; past this point the comparison above has made
        // sure that there are.
        if (!matches)
            return;
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, match);
        QFETCH(QByteArray, after);
        QCOMPARE(bytes(pieces->before), before);
        QCOMPARE(bytes(pieces->match), match);
        QCOMPARE(bytes(pieces->after), after);
        // The pieces are views into the cell's own text, in order.
        QCOMPARE(pieces->before.data(), s.data());
        // Holds for empty pieces too: in "ends-text", after must be an empty view at the end of
        // the text, not a view without a position.
        QCOMPARE(pieces->after.data() + pieces->after.size(), s.data() + s.size());
    }

    void firstWord_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("word");
        QTest::newRow("full-stop-kept") << QByteArray("blue.") << QByteArray("blue.");
        QTest::newRow("apostrophe-kept") << QByteArray("Today I'm very blue.") << QByteArray("Today");
        QTest::newRow("bang-ends") << QByteArray("Yes! no!") << QByteArray("Yes");
        QTest::newRow("leading-space") << QByteArray(" Yes! no!") << QByteArray("Yes");
        QTest::newRow("two-words") << QByteArray("Blue ice") << QByteArray("Blue");
        // All five leading delimiters are skipped, then the word runs up to the comma.
        QTest::newRow("leading-delims") << QByteArray("(:=$?x,y") << QByteArray("x");
        // When there is nothing but delimiters, the result is empty, just as for an empty text.
        QTest::newRow("only-delims") << QByteArray(" !$(),:=?") << QByteArray("");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        // Neither the hyphen nor the semicolon is a delimiter, so only the space ends this word.
        QTest::newRow("hyphen-semicolon-kept") << QByteArray("a-b;c d") << QByteArray("a-b;c");
        QTest::newRow("whole-text") << QByteArray("word") << QByteArray("word");
        QTest::newRow("high-bytes") << QByteArray("\xE9t\xE9!x") << QByteArray("\xE9t\xE9");
    }

    void firstWord()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, word);
        // Qualified for the same reason as findHighlight: the slot's own name hides the function.
        QCOMPARE(bytes(quorvel::firstWord(view(text))), word);
    }
};

QTEST_APPLESS_MAIN(TextRules)
#include "tst_textrules.moc"
