// The grid's track arithmetic on its own: offsets, the last useful first
// track, the hit test and what fits.
#include <QtTest>

#include <vector>

#include "vcl/gridtracks.h"

using Sizes = std::vector<int>;
// Qt Test keeps each data cell in a QVariant, which can hold a vector of int as a table column
// only once its type is declared to the meta-type system.
Q_DECLARE_METATYPE(Sizes)

using namespace vcl;

// Qt Test runs a slot once for each row of the slot with the same name plus _data. QFETCH looks
// columns up by name and type, so a renamed column must change in both. The class holds no state,
// so rows can be added or reordered freely.
class GridTracks : public QObject {
    Q_OBJECT

private slots:
    // Each track passed adds its size and one pixel for its line: 10 + 1 + 20 + 1 gives 32 in the
    // uneven row.
    void offset_data()
    {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("offset");
        QTest::newRow("first-shown") << Sizes{60, 60, 60} << 0 << 0 << 0;
        QTest::newRow("after-two-lines") << Sizes{60, 60, 60} << 0 << 2 << 122;
        QTest::newRow("uneven") << Sizes{10, 20, 30} << 0 << 2 << 32;
        // A track before the start lies at a negative offset, its own line included: -(60 + 1).
        QTest::newRow("scrolled-off-one") << Sizes{60, 60, 60} << 1 << 0 << -61;
        QTest::newRow("scrolled-off-two") << Sizes{10, 20, 30} << 2 << 0 << -32;
        // A track of size 0 still has its line, so two of them move the third by 2.
        QTest::newRow("empty-track") << Sizes{0, 0, 5} << 0 << 2 << 2;
    }
    void offset()
    {
        QFETCH(Sizes, sizes);
        QFETCH(int, start);
        QFETCH(int, track);
        QFETCH(int, offset);
        QCOMPARE(tracks::offset(sizes, start, track), offset);
    }

    // The result is the smallest start from which the tracks to the end fit in the extent.
    void lastValidStart_data()
    {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<int>("extent");
        QTest::addColumn<int>("start");
        QTest::newRow("all-fit") << Sizes{60, 60} << 200 << 0;
        QTest::newRow("last-two-fit-with-room") << Sizes{60, 60, 60, 60} << 122 << 2;
        // No line after the last track: two tracks and one line exactly.
        QTest::newRow("last-two-fit-exactly") << Sizes{60, 60, 60, 60} << 121 << 2;
        // Two tracks need 60 + 1 + 60 = 121, so with 120 only the last one fits.
        QTest::newRow("one-pixel-short") << Sizes{60, 60, 60, 60} << 120 << 3;
        QTest::newRow("only-track-too-wide") << Sizes{200} << 100 << 0;
        // The last track is the limit even when it doesn't fit itself, so the result stays a valid
        // index.
        QTest::newRow("last-track-too-wide") << Sizes{100, 300} << 200 << 1;
        QTest::newRow("no-room") << Sizes{10, 10} << 0 << 1;
    }
    void lastValidStart()
    {
        QFETCH(Sizes, sizes);
        QFETCH(int, extent);
        QFETCH(int, start);
        QCOMPARE(tracks::lastValidStart(sizes, extent), start);
    }

    // Positions count from the left edge of the start track, and -1 means no track.
    void at_data()
    {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("track");
        QTest::newRow("before-the-grid") << Sizes{60, 60} << 0 << -1 << -1;
        QTest::newRow("first-pixel") << Sizes{60, 60} << 0 << 0 << 0;
        QTest::newRow("last-pixel-of-track") << Sizes{60, 60} << 0 << 59 << 0;
        // A line belongs to the track before it: track 0 covers 0 to 60, track 1 covers 61 to 121.
        QTest::newRow("its-line") << Sizes{60, 60} << 0 << 60 << 0;
        QTest::newRow("next-track") << Sizes{60, 60} << 0 << 61 << 1;
        QTest::newRow("last-line") << Sizes{60, 60} << 0 << 121 << 1;
        QTest::newRow("beyond-the-tracks") << Sizes{60, 60} << 0 << 122 << -1;
        QTest::newRow("scrolled") << Sizes{60, 60} << 1 << 0 << 1;
        QTest::newRow("scrolled-beyond") << Sizes{60, 60} << 1 << 61 << -1;
    }
    void at()
    {
        QFETCH(Sizes, sizes);
        QFETCH(int, start);
        QFETCH(int, pos);
        QFETCH(int, track);
        QCOMPARE(tracks::at(sizes, start, pos), track);
    }

    // A track is shown if it starts before the extent. The end includes its line and can pass the
    // extent, as 122 does for 100.
    void shown_data()
    {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("extent");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("last");
        QTest::newRow("second-starts-inside") << Sizes{60, 60, 60} << 0 << 100 << 122 << 1;
        QTest::newRow("second-starts-at-the-edge") << Sizes{60, 60, 60} << 0 << 61 << 61 << 0;
        QTest::newRow("second-starts-before-the-edge") << Sizes{60, 60, 60} << 0 << 62 << 122 << 1;
        QTest::newRow("all-shown-with-room") << Sizes{60, 60, 60} << 2 << 500 << 61 << 2;
    }
    void shown()
    {
        QFETCH(Sizes, sizes);
        QFETCH(int, start);
        QFETCH(int, extent);
        QFETCH(int, end);
        QFETCH(int, last);
        const tracks::Shown s = tracks::shown(sizes, start, extent);
        QCOMPARE(s.end, end);
        QCOMPARE(s.last, last);
    }

    void wholeCount_data()
    {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("extent");
        QTest::addColumn<int>("count");
        // The last whole track's line may be cut off.
        QTest::newRow("three-without-last-line") << Sizes{20, 20, 20, 20, 20} << 0 << 62 << 3;
        QTest::newRow("one-pixel-short") << Sizes{20, 20, 20, 20, 20} << 0 << 61 << 2;
        // The count never drops below one here, even when 20 pixels don't fit in 10.
        QTest::newRow("none-fits-counts-one") << Sizes{20, 20} << 0 << 10 << 1;
        // Spare room adds nothing: only tracks 3 and 4 remain.
        QTest::newRow("to-the-end") << Sizes{20, 20, 20, 20, 20} << 3 << 500 << 2;
    }
    void wholeCount()
    {
        QFETCH(Sizes, sizes);
        QFETCH(int, start);
        QFETCH(int, extent);
        QFETCH(int, count);
        QCOMPARE(tracks::wholeCount(sizes, start, extent), count);
    }
};

// The cases are plain integer arithmetic, so no application object is created.
QTEST_APPLESS_MAIN(GridTracks)
#include "tst_gridtracks.moc"
