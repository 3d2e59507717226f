/*
 * Checks the UTF-8 helpers against hand-made byte strings. QtTest runs validity once for each row
 * that validity_data adds, fetching the columns by name, while boundaries walks one mixed string
 * index by index. No state is shared between the tests.
 */
#include <QtTest>

#include <string>

#include "core/utf8.h"
#include "support/bytes.h"

using namespace quorvel;

class Utf8 : public QObject {
    Q_OBJECT

private slots:
    void validity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("ascii-long") << QByteArray("Blue ice and blueberry pie, very ripe") << true;
        QTest::newRow("two-three-four-bytes") << QByteArray("caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80") << true;
        QTest::newRow("last-scalar") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        // The literal is split because a hex escape takes in every hex digit after it, and a is
        // one.
        QTest::newRow("byte-order-mark") << QByteArray("\xEF\xBB\xBF" "a") << true;
        QTest::newRow("latin1-byte") << QByteArray("caf\xE9") << false;
        QTest::newRow("lone-continuation") << QByteArray("a\x80" "b") << false;
        QTest::newRow("cut-short-at-end") << QByteArray("abcdefgh\xE6\x97") << false;
        QTest::newRow("cut-short-before-ascii") << QByteArray("\xE6\x97" "abcdefgh") << false;
        QTest::newRow("overlong-two") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("overlong-three") << QByteArray("\xE0\x80\xAF") << false;
        // These bits decode to U+FFFF, which fits in three bytes, so the four-byte form is
        // refused.
        QTest::newRow("overlong-four") << QByteArray("\xF0\x8F\xBF\xBF") << false;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        // One past the row last-scalar: F4 90 80 80 would be 0x110000, above U+10FFFF.
        QTest::newRow("past-last-scalar") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("f5-lead") << QByteArray("\xF5\x80\x80\x80") << false;
        // The bad byte after a run of eight ASCII bytes and inside another.
        QTest::newRow("bad-after-ascii-run") << QByteArray("abcdefgh\xFF") << false;
        QTest::newRow("bad-inside-ascii-run") << QByteArray("abc\xFF" "defghijk") << false;
    }
    void validity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(isValidUtf8(view(bytes)), valid);
    }

    void boundaries()
    {
        // "é日😀": bytes 0-1, 2-4, 5-8.
        const std::string_view s = "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";
        // An index inside a character moves up to its end, so 3 gives 5; a boundary stays put, and
        // 10, past the nine bytes, gives 9.
        const size_t after[] = {0, 2, 2, 5, 5, 5, 9, 9, 9, 9, 9};
        for (size_t i = 0; i <= 10; ++i)
            QCOMPARE(utf8BoundaryAfter(s, i), after[i]);
    }
};

QTEST_APPLESS_MAIN(Utf8)
#include "tst_utf8.moc"
