// The marked cell looks that the window's tables and the end-to-end tests
// state their expectations in: a slip here would make those tests expect
// the wrong red.
#include <QtTest>

#include "support/celllook.h"

class CellLook : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("marked");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("match");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("plain") << QByteArray("Blue ice") << QByteArray("Blue ice") << QByteArray() << QByteArray();
        QTest::newRow("inside") << QByteArray("Banana [blueberry] split") << QByteArray("Banana ")
                                << QByteArray("blueberry") << QByteArray(" split");
        QTest::newRow("whole") << QByteArray("[blue]") << QByteArray() << QByteArray("blue") << QByteArray();
        QTest::newRow("spaces-kept") << QByteArray("[Yes!] ") << QByteArray() << QByteArray("Yes!") << QByteArray(" ");
        // A ']' before the '[' belongs to the phrase; the mark is the pair after it.
        QTest::newRow("close-before-open") << QByteArray("a]b [c] d") << QByteArray("a]b ") << QByteArray("c")
                                           << QByteArray(" d");
        QTest::newRow("close-before-open-only") << QByteArray("a]b[c") << QByteArray("a]b[c") << QByteArray()
                                                << QByteArray();
        QTest::newRow("never-closed") << QByteArray("a[bc") << QByteArray("a[bc") << QByteArray() << QByteArray();
        QTest::newRow("empty-pair") << QByteArray("a[]b") << QByteArray("a[]b") << QByteArray() << QByteArray();
        // The red part ends at its first ']'.
        QTest::newRow("second-close-is-text") << QByteArray("[a]b]") << QByteArray() << QByteArray("a")
                                              << QByteArray("b]");
    }
    void parse()
    {
        QFETCH(QByteArray, marked);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, match);
        QFETCH(QByteArray, after);
        const Look look = Look::parse(marked.toStdString());
        QCOMPARE(QByteArray::fromStdString(look.before), before);
        QCOMPARE(QByteArray::fromStdString(look.match), match);
        QCOMPARE(QByteArray::fromStdString(look.after), after);
        QCOMPARE(look.highlighted(), !match.isEmpty());
        QCOMPARE(QByteArray::fromStdString(look.phrase()), before + match + after);
    }

    // A table lists only the phrases that change; a mark that fits none of
    // them is named, not dropped.
    void looksOfMarksOnlyTheirPhrases()
    {
        const std::vector<std::string> phrases = {"Blue ice", "a[b]c", "Blue ice", "Icecream"};
        std::string stray;
        const std::vector<Look> looks = looksOf(phrases, {"Blue [ice]", "Icecream [x]", "Ice[cream]", "[Blue]"}, &stray);
        QCOMPARE(looks.size(), size_t(4));
        QCOMPARE(looks[0].match, std::string("ice"));
        QCOMPARE(looks[2].match, std::string("ice"));
        QCOMPARE(looks[3].before, std::string("Ice"));
        QCOMPARE(looks[3].match, std::string("cream"));
        // Unmarked phrases are taken as they are, brackets and all.
        QCOMPARE(looks[1].phrase(), std::string("a[b]c"));
        QVERIFY(!looks[1].highlighted());
        QCOMPARE(stray, std::string("Icecream [x]"));
    }
};

QTEST_APPLESS_MAIN(CellLook)
#include "tst_celllook.moc"
