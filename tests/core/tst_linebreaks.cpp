#include <QtTest>

#include <random>
#include <string>

#include "core/linebreaks.h"

namespace {

std::string normalised(std::string text)
{
    const size_t n = text.size();
    text.resize(2 * n + 2);
    text.resize(quorvel::normaliseLineBreaks(text.data(), n));
    return text;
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
    }
    void cases()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QCOMPARE(QByteArray::fromStdString(normalised(in.toStdString())), out);
    }

    // Runs of ordinary bytes are skipped eight at a time, forwards and back:
    // random texts over a small alphabet hit every alignment.
    void matchesTheRuleOnRandomTexts()
    {
        std::mt19937 random(12345);
        const char alphabet[] = {'a', 'b', '\r', '\n', ' ', '\xE9', '\x0E', '\0'};
        for (int round = 0; round < 3000; ++round) {
            std::string text(size_t(random() % 80), 'x');
            const bool longRuns = round % 2 == 1;   // mostly letters: runs past eight bytes
            for (char &c : text)
                c = longRuns && random() % 8 != 0 ? 'q' : alphabet[random() % (round % 3 == 0 ? 8 : 7)];
            QCOMPARE(QByteArray::fromStdString(normalised(text)), QByteArray::fromStdString(reference(text)));
        }
    }
};

QTEST_APPLESS_MAIN(LineBreaks)
#include "tst_linebreaks.moc"
