// The map of the phrase box's soft breaks, without a box: where breaks go,
// positions and lines both ways, and edits before, across and after breaks,
// with what undo and redo put back.
#include <QtTest>

#include <string>
#include <string_view>
#include <vector>

#include "core/softbreaks.h"

using quorvel::SoftBreaks;
using By = SoftBreaks::By;
using Points = std::vector<size_t>;
using Breaks = std::vector<long>;

Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(Breaks)

namespace {

std::string times(size_t n, const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// The box's text for the breaks at {5, 11}: three pieces of one line, then
// a line of its own.
const std::string box = "aaaaa\nbbbbb\ncc\r\ndd";
const Breaks twoBreaks = {5, 11};

// The box line holding pos, counted in the text itself.
long lineIn(const std::string &text, long pos)
{
    long line = 0;
    for (long i = 0; i < pos && i < long(text.size()); ++i)
        if (text[size_t(i)] == '\n')
            ++line;
    return line;
}

} // namespace

class SoftBreaksTest : public QObject {
    Q_OBJECT

private slots:
    void plan_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Points>("cuts");
        const auto row = [](const char *tag, const std::string &t, Points p) {
            QTest::newRow(tag) << QByteArray(t.data(), qsizetype(t.size())) << p;
        };
        row("short", "Blue ice\r\nIce cream\r\n", {});
        row("at-the-limit", std::string(16384, 'x'), {});
        row("one-byte-over", std::string(16385, 'x'), {4096, 8192, 12288, 16384});
        row("after-a-space", std::string(4000, 'x') + ' ' + std::string(13000, 'y'), {4001, 8097, 12193, 16289});
        row("space-too-far-back", std::string(3800, 'x') + ' ' + std::string(13000, 'y'), {4096, 8192, 12288, 16384});
        // 日 takes three bytes: no cut inside one.
        row("utf8-three-bytes", times(5462, "\xE6\x97\xA5"), {4095, 8190, 12285, 16380});
        row("utf8-two-bytes", times(8193, "\xC3\xA9"), {4096, 8192, 12288, 16384});
        row("among-short-lines", "short\r\n" + std::string(16385, 'x') + "\r\ntail\r\n",
            {7 + 4096, 7 + 8192, 7 + 12288, 7 + 16384});
        row("crlf-ended", std::string(16385, 'x') + "\r\n", {4096, 8192, 12288, 16384});
        // A lone CR or LF ends a line too: two lines of 10,000.
        row("lone-cr", std::string(10000, 'x') + '\r' + std::string(10000, 'y'), {});
        row("lone-lf", std::string(10000, 'x') + '\n' + std::string(10000, 'y'), {});
        row("long-after-lone-cr", "a\r" + std::string(16385, 'x'), {2 + 4096, 2 + 8192, 2 + 12288, 2 + 16384});
        row("empty", "", {});
    }
    void plan()
    {
        QFETCH(QByteArray, text);
        QFETCH(Points, cuts);
        QCOMPARE(SoftBreaks::plan({text.constData(), size_t(text.size())}), cuts);
    }
    // Where a piece may end is the caller's rule (what a reader sees as one
    // character): each piece ends where it says, asked from the piece's start.
    void planEndsPiecesWhereTheRuleSays()
    {
        // A rule of the tests' own: a character is three bytes.
        static Points askedFrom;
        askedFrom.clear();
        const SoftBreaks::PieceEnd everyThird = [](std::string_view, size_t from, size_t cut) {
            askedFrom.push_back(from);
            return cut - cut % 3;
        };
        const std::string text = std::string(16385, 'x');
        const Points cuts = SoftBreaks::plan(text, everyThird);
        QCOMPARE(cuts, Points({4095, 8190, 12285, 16380}));
        QCOMPARE(askedFrom, Points({0, 4095, 8190, 12285}));
    }
    void planReadsOnlyTheTextGiven()
    {
        // A line one byte over the limit, and past the end of the text (in
        // the same buffer, not in it) a LF where a CR LF of it would end.
        const std::string buffer = std::string(16385, 'x') + "\n" + std::string(20000, 'y') + "\n";
        QCOMPARE(SoftBreaks::plan(std::string_view(buffer.data(), 16385)), Points({4096, 8192, 12288, 16384}));
    }

    void positionsBothWays_data()
    {
        QTest::addColumn<int>("boxPos");
        QTest::addColumn<int>("listPos");
        QTest::addColumn<int>("boxAfter");    // toBox(listPos), after a break there
        QTest::addColumn<int>("boxBefore");   // toBox(listPos, false)
        QTest::newRow("start") << 0 << 0 << 0 << 0;
        QTest::newRow("inside-first-piece") << 3 << 3 << 3 << 3;
        QTest::newRow("end-of-first-piece") << 5 << 5 << 6 << 5;
        QTest::newRow("start-of-second-piece") << 6 << 5 << 6 << 5;
        QTest::newRow("inside-second-piece") << 8 << 7 << 8 << 8;
        QTest::newRow("end-of-second-piece") << 11 << 10 << 12 << 11;
        QTest::newRow("start-of-third-piece") << 12 << 10 << 12 << 11;
        QTest::newRow("next-line") << 16 << 14 << 16 << 16;
        QTest::newRow("end") << 18 << 16 << 18 << 18;
    }
    void positionsBothWays()
    {
        QFETCH(int, boxPos);
        QFETCH(int, listPos);
        QFETCH(int, boxAfter);
        QFETCH(int, boxBefore);
        SoftBreaks map;
        map.assign(twoBreaks);
        QCOMPARE(map.toList(boxPos), long(listPos));
        QCOMPARE(map.toBox(listPos), long(boxAfter));
        QCOMPARE(map.toBox(listPos, false), long(boxBefore));
        QCOMPARE(map.isBreak(boxPos), boxPos == 5 || boxPos == 11);
    }

    // In characters: ж takes two bytes, a break one byte and one character.
    void charactersBothWays()
    {
        const std::string text = "\xD0\xB6\xD0\xB6\n\xD0\xB6x";   // "жж" break "жx"
        const auto chars = [&](long pos) {
            long n = 0;
            for (long i = 0; i < pos; ++i)
                n += (static_cast<unsigned char>(text[size_t(i)]) & 0xC0) != 0x80;
            return n;
        };
        SoftBreaks map;
        map.assign({4});
        QCOMPARE(map.toListUnits(4, chars), 2L);
        QCOMPARE(map.toListUnits(5, chars), 2L);
        QCOMPARE(map.toListUnits(7, chars), 3L);
        QCOMPARE(map.toListUnits(8, chars), 4L);
        QCOMPARE(map.toBoxUnits(2, chars), 3L);          // the start of "жx"
        QCOMPARE(map.toBoxUnits(2, chars, false), 2L);   // the end of "жж"
        QCOMPARE(map.toBoxUnits(3, chars), 4L);
        QCOMPARE(map.toBoxUnits(1, chars), 1L);
    }

    void linesBothWays_data()
    {
        QTest::addColumn<int>("listLine");
        QTest::addColumn<int>("boxLine");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("after-the-pieces") << 1 << 3;
        QTest::newRow("beyond") << 2 << 4;
    }
    void linesBothWays()
    {
        QFETCH(int, listLine);
        QFETCH(int, boxLine);
        SoftBreaks map;
        map.assign(twoBreaks);
        QCOMPARE(map.boxLine(listLine, [](long pos) { return lineIn(box, pos); }), long(boxLine));
        // Every piece of a line is in it.
        const long starts[] = {0, 6, 12, 16};
        const long listOf[] = {0, 0, 0, 1};
        for (int line = 0; line < 4; ++line)
            QCOMPARE(map.listLine(line, starts[line]), listOf[line]);
    }

    void edits_data()
    {
        QTest::addColumn<bool>("insert");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("n");
        QTest::addColumn<Breaks>("expected");   // own breaks of an insertion (offsets into it)
        QTest::addColumn<Breaks>("after");
        QTest::addColumn<bool>("changes");
        QTest::newRow("insert-before") << true << 2 << 3 << Breaks{} << Breaks{8, 14} << true;
        QTest::newRow("insert-at-a-break") << true << 5 << 1 << Breaks{} << Breaks{6, 12} << true;
        QTest::newRow("insert-after-a-break") << true << 6 << 1 << Breaks{} << Breaks{5, 12} << true;
        QTest::newRow("insert-after-all") << true << 14 << 2 << Breaks{} << Breaks{5, 11} << true;
        QTest::newRow("insert-with-breaks") << true << 3 << 3 << Breaks{1} << Breaks{4, 8, 14} << true;
        QTest::newRow("insert-only-a-break") << true << 8 << 1 << Breaks{0} << Breaks{5, 8, 12} << false;
        QTest::newRow("delete-before") << false << 0 << 2 << Breaks{} << Breaks{3, 9} << true;
        QTest::newRow("delete-across-a-break") << false << 4 << 3 << Breaks{} << Breaks{8} << true;
        QTest::newRow("delete-across-both") << false << 3 << 10 << Breaks{} << Breaks{} << true;
        QTest::newRow("delete-only-a-break") << false << 5 << 1 << Breaks{} << Breaks{10} << false;
        QTest::newRow("delete-ending-at-a-break") << false << 3 << 2 << Breaks{} << Breaks{3, 9} << true;
        QTest::newRow("delete-after-all") << false << 12 << 2 << Breaks{} << Breaks{5, 11} << true;
    }
    void edits()
    {
        QFETCH(bool, insert);
        QFETCH(int, pos);
        QFETCH(int, n);
        QFETCH(Breaks, expected);
        QFETCH(Breaks, after);
        QFETCH(bool, changes);
        SoftBreaks map;
        map.assign(twoBreaks);
        if (!expected.empty())
            map.expectBreaks(expected);
        // The edit, then undone, redone and undone again: the breaks are
        // where they were each time.
        const auto apply = [&](bool in, By by) { return in ? map.inserting(pos, n, by) : map.deleting(pos, n, by); };
        QCOMPARE(apply(insert, By::User), changes);
        QCOMPARE(map.positions(), after);
        apply(!insert, By::Undo);
        QCOMPARE(map.positions(), twoBreaks);
        apply(insert, By::Redo);
        QCOMPARE(map.positions(), after);
        apply(!insert, By::Undo);
        QCOMPARE(map.positions(), twoBreaks);
    }

    // Undo takes back the latest change first, whatever the redo history
    // holds, and a new change of the user's ends that history.
    void undoAndRedoFollowTheBoxsHistory()
    {
        SoftBreaks map;
        map.assign(twoBreaks);
        map.deleting(4, 3, By::User);    // takes the break at 5
        map.inserting(4, 3, By::User);   // the same length back, without it
        map.deleting(4, 3, By::Undo);    // undoes the insertion
        QCOMPARE(map.positions(), Breaks{8});
        map.inserting(4, 3, By::Undo);   // undoes the deletion: its break is back
        QCOMPARE(map.positions(), twoBreaks);
        map.inserting(0, 1, By::User);   // a new change: nothing left to redo
        map.deleting(0, 1, By::User);
        map.inserting(4, 3, By::Redo);   // not the history: puts nothing back
        QCOMPARE(map.positions(), (Breaks{8, 14}));
    }
};

QTEST_APPLESS_MAIN(SoftBreaksTest)
#include "tst_softbreaks.moc"
