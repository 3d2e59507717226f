// The grid's lines at a screen's scale factor: CTest runs this once per
// factor, with QT_SCALE_FACTOR set, and it reads the device pixels of the
// window's grab. Every 1-pixel line (a cell's outline, the grid line after
// it) is the same whole number of device pixels, and the three between two
// cells touch with no gap: a band of three lines there, one at the grid's
// left and top edge, two at its right and bottom.
#include <QtTest>

#include <cmath>
#include <map>

#include "U_Quorvel.h"
#include "support/vclmain.h"
#include "support/window.h"

using namespace vcl;

namespace {

// Device pixels of one 1-pixel line at each factor the suite runs with.
const std::map<QByteArray, int> lineWidths = {{"1", 1}, {"1.25", 1}, {"1.5", 1}, {"1.75", 1}, {"2", 2}, {"2.5", 2}};

const QRgb silver = qRgb(192, 192, 192), white = qRgb(255, 255, 255);

struct Band {
    int start, width; // device pixels along the scan
};

// The runs of grid-line silver along a scan of the image, in device pixels.
// Every pixel on the way must be silver or the cells' white: a line blended
// into its neighbours shows as some other colour.
std::vector<Band> bands(const QImage &image, QPoint from, QPoint step, int count, QString &stray)
{
    std::vector<Band> found;
    bool inLine = false;
    for (int i = 0; i < count; ++i) {
        const QPoint at = from + step * i;
        const QRgb p = image.pixel(at);
        if (p != silver && p != white && stray.isEmpty())
            stray = QStringLiteral("%1 at %2,%3").arg(QColor(p).name()).arg(at.x()).arg(at.y());
        if (p == silver) {
            if (!inLine)
                found.push_back({i, 0});
            ++found.back().width;
        }
        inLine = p == silver;
    }
    return found;
}

QString describe(const std::vector<Band> &found)
{
    QStringList parts;
    for (const Band &b : found)
        parts << QStringLiteral("%1@%2").arg(b.width).arg(b.start);
    return parts.join(u' ');
}

} // namespace

class Scale : public window::Fixture {
    Q_OBJECT

    QByteArray factor;

private slots:
    void initTestCase()
    {
        factor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR") : QByteArray("1");
        QVERIFY2(lineWidths.count(factor), "a factor without an expected line width");
    }

    void init() { QVERIFY(showWindow()); }
    void cleanup() { closeWindow(); }

    // Along every row and every column of cells, from the grid's first device
    // pixel to its last: the bands of line pixels, each as wide as the lines
    // in it, starting within two device pixels of where the logical lines lie.
    void everyLineIsWholeDevicePixels()
    {
        TStringGrid *grid = this->grid();
        fillGrid({"blue", "ice", "blue ice", "pie", "", "blue", "ice", "", "blue pie", "x"});
        applyWord("blue");
        // Widths whose edges fall on every fraction of a device pixel.
        grid->SetColWidth(0, 97);
        grid->SetColWidth(1, 131);

        const QImage image = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const double s = image.devicePixelRatio();
        QCOMPARE(s, factor.toDouble());
        const int n = lineWidths.at(factor);

        // The viewport's place in the grab, rounded as Qt places a widget.
        const QPoint origin = grid->viewport()->mapTo(form.get(), QPoint(0, 0));
        const auto device = [&](double logical, int originAt) { return int(std::floor(originAt * s + 0.5)) + int(std::floor(logical * s)); };
        const int vw = int(std::floor(grid->viewport()->width() * s)) - 1;
        const int vh = int(std::floor(grid->viewport()->height() * s)) - 1;
        const int w0 = grid->ColWidth(0), w1 = grid->ColWidth(1), rowStep = grid->CellRect(0, 1).Top;

        // Expected bands as (logical start, lines): the first cell's outline;
        // outline, grid line, outline between cells; outline and grid line last.
        const std::vector<std::pair<int, int>> across = {{0, 1}, {w0 - 1, 3}, {w0 + w1, 2}};
        std::vector<std::pair<int, int>> down = {{0, 1}};
        for (int r = 1; r < grid->RowCount(); ++r)
            down.push_back({r * rowStep - 2, 3});
        down.push_back({grid->RowCount() * rowStep - 2, 2});

        QStringList failures;
        const auto check = [&](const QString &scan, const std::vector<Band> &found, const QString &stray,
                               const std::vector<std::pair<int, int>> &expected) {
            bool ok = stray.isEmpty() && found.size() == expected.size();
            for (size_t i = 0; ok && i < found.size(); ++i)
                ok = found[i].width == expected[i].second * n
                     && std::abs(found[i].start - int(std::floor(expected[i].first * s))) <= 2;
            if (!ok)
                failures << QStringLiteral("%1: %2%3").arg(scan, describe(found), stray.isEmpty() ? QString() : QStringLiteral(" stray ") + stray);
        };
        for (int r = 0; r < grid->RowCount(); ++r) {
            QString stray;
            const int y = device(grid->CellRect(0, r).Top + 2.5, origin.y());
            const auto found = bands(image, QPoint(device(0, origin.x()), y), QPoint(1, 0), vw, stray);
            check(QStringLiteral("row %1").arg(r), found, stray, across);
        }
        for (int c = 0; c < grid->ColCount(); ++c) {
            QString stray;
            const int x = device(grid->CellRect(c, 0).Right - 9.5, origin.x());
            const auto found = bands(image, QPoint(x, device(0, origin.y())), QPoint(0, 1), vh, stray);
            check(QStringLiteral("column %1").arg(c), found, stray, down);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("at %1, lines of %2 device pixels; found ").arg(QString(factor)).arg(n)
                                                + failures.join(QStringLiteral("; "))));
    }
};

QUORVEL_TEST_MAIN(Scale)
#include "tst_scale.moc"
