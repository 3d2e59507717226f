#include <QtTest>

#include <random>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "support/bytes.h"

using namespace quorvel;

namespace {

// The ways this processor can check, the plain one first.
std::vector<Utf8Check> ways()
{
    std::vector<Utf8Check> all;
    for (const Utf8Check how : {Utf8Check::Plain, Utf8Check::Sse2, Utf8Check::Avx2})
        if (canCheckUtf8(how))
            all.push_back(how);
    return all;
}

const char *nameOf(Utf8Check how) { return how == Utf8Check::Plain ? "plain" : how == Utf8Check::Sse2 ? "sse2" : "avx2"; }

// Every way gives what the plain way gives; the first way that differs.
QString disagreement(std::string_view s)
{
    const bool plain = isValidUtf8(s, Utf8Check::Plain);
    for (const Utf8Check how : ways())
        if (isValidUtf8(s, how) != plain)
            return QString("%1 says %2 of %3 bytes").arg(nameOf(how)).arg(plain ? "invalid" : "valid").arg(s.size());
    if (isValidUtf8(s) != plain)
        return "the fastest way differs";
    return {};
}

} // namespace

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
        QTest::newRow("byte-order-mark") << QByteArray("\xEF\xBB\xBF" "a") << true;
        QTest::newRow("latin1-byte") << QByteArray("caf\xE9") << false;
        QTest::newRow("lone-continuation") << QByteArray("a\x80" "b") << false;
        QTest::newRow("cut-short-at-end") << QByteArray("abcdefgh\xE6\x97") << false;
        QTest::newRow("cut-short-before-ascii") << QByteArray("\xE6\x97" "abcdefgh") << false;
        QTest::newRow("overlong-two") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("overlong-three") << QByteArray("\xE0\x80\xAF") << false;
        QTest::newRow("overlong-four") << QByteArray("\xF0\x8F\xBF\xBF") << false;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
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
        for (const Utf8Check how : ways())
            QVERIFY2(isValidUtf8(view(bytes), how) == valid, nameOf(how));
        // The same after a block's worth of text, so that it crosses the
        // vector ways' block edges at every offset.
        for (size_t lead = 1; lead <= 64; ++lead) {
            const std::string shifted = std::string(lead, 'a') + std::string(view(bytes));
            for (const Utf8Check how : ways())
                QVERIFY2(isValidUtf8(shifted, how) == valid, qPrintable(QString("%1 after %2").arg(nameOf(how)).arg(lead)));
        }
    }

    // Each kind of fault put at every offset around the block edges of
    // valid text of one to four bytes a character, and valid text cut short
    // at every length: every way agrees with the plain one.
    void waysAgreeAtBlockEdges()
    {
        QVERIFY(ways().size() >= 1);
        const std::string_view faults[] = {
            "\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xC2", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF",
            "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xE6\x97", "\xF0\x9F\x98",
            "\xC3\xA9\xA9", "\xE6\x97\xA5\x80", "\xC3" "a",
            // Valid at the edges of the narrow ranges, to be taken.
            "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xC2\x80",
            "\xDF\xBF", "\xEF\xBF\xBF"};
        const std::string_view grounds[] = {"a", "\xD0\xB6", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"};
        for (const std::string_view ground : grounds) {
            std::string text;
            while (text.size() < 200)
                text += ground;
            for (size_t cut = 0; cut <= text.size(); ++cut) {
                const QString differs = disagreement(std::string_view(text).substr(0, cut));
                QVERIFY2(differs.isEmpty(), qPrintable("cut at " + QString::number(cut) + ": " + differs));
            }
            for (const std::string_view fault : faults)
                for (size_t at = 0; at + ground.size() <= 140; at += ground.size())
                    for (const size_t length : {at + fault.size(), text.size()}) {
                        std::string bad = text;
                        bad.insert(at, fault);
                        bad.resize(length);
                        const QString differs = disagreement(bad);
                        QVERIFY2(differs.isEmpty(), qPrintable(QString("fault %1 at %2: ").arg(QByteArray(fault.data(), qsizetype(fault.size())).toHex()).arg(at) + differs));
                    }
        }
    }

    // Random text: valid characters of every length with a few bytes
    // changed, and bytes drawn from the ranges where the rules bite.
    void waysAgreeOnRandomText()
    {
        std::mt19937 random(24);
        const std::string_view chars[] = {"a", " ", "\xC3\xA9", "\xD0\xB6", "\xE2\x82\xAC", "\xED\x9F\xBF",
                                          "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
        const unsigned char edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                       0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
        int valid = 0;
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            const size_t length = random() % 300;
            while (text.size() < length)
                text += chars[random() % std::size(chars)];
            const int changes = int(random() % 3);
            for (int k = 0; k < changes && !text.empty(); ++k)
                text[random() % text.size()] = char(edges[random() % std::size(edges)]);
            if (round % 10 == 0)
                for (char &c : text)
                    c = char(edges[random() % std::size(edges)]);
            valid += isValidUtf8(text, Utf8Check::Plain);
            const QString differs = disagreement(text);
            QVERIFY2(differs.isEmpty(), qPrintable("round " + QString::number(round) + ": " + differs));
        }
        // Both answers came up often enough to be worth comparing.
        QVERIFY(valid > 300 && valid < 2700);
    }

    // A large text is checked in pieces on several threads, cut where
    // characters begin: valid text of one to four bytes a character is taken
    // wherever the cuts fall, and a fault (a byte never valid, an overlong
    // form, a character cut short, a continuation standing alone) is found
    // at and around every place a cut may fall.
    void largeTextCheckedInPieces()
    {
        constexpr size_t head = size_t(64) << 10, size = (size_t(8) << 20) + head + 5;
        std::vector<size_t> places{head};
        for (size_t m = 2; m <= 8; ++m)
            for (size_t k = 1; k < m; ++k)
                for (const size_t from : {size_t(0), head})
                    places.push_back(from + (size - from) * k / m);
        for (const std::string_view ground : {"a", "\xD0\xB6", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"}) {
            std::string text;
            while (text.size() < size)
                text += ground;
            QVERIFY(isValidUtf8(text));
            QCOMPARE(isValidUtf8(std::string_view(text).substr(0, text.size() - 1)), ground.size() == 1);
            std::vector<std::string_view> faults{"\xFF", "\xC0\x80"};
            if (ground.size() == 1)
                faults.insert(faults.end(), {"\xE6", "\x80"});
            for (const size_t place : places)
                for (size_t at = place - 3; at <= place + 3; ++at)
                    for (const std::string_view fault : faults) {
                        const std::string was = text.substr(at, fault.size());
                        text.replace(at, fault.size(), fault);
                        const bool taken = isValidUtf8(text);
                        text.replace(at, fault.size(), was);
                        QVERIFY2(!taken, qPrintable(QString("%1 at %2 in text of %3").arg(QByteArray(fault.data(), qsizetype(fault.size())).toHex()).arg(at).arg(QByteArray(ground.data(), qsizetype(ground.size())).toHex())));
                    }
        }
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
