// How the window looks: every text readable under the desktop's light and
// dark palettes, measured on what the window really shows, and the grid's
// finer points (the cell editor's text where the painter puts it, text
// that runs over a grid line).
#include <QMessageBox>
#include <QtTest>

#include <cmath>
#include <map>

#include "U_Quorvel.h"
#include "support/modal.h"
#include "support/measure.h"
#include "support/vclmain.h"
#include "support/window.h"

using namespace vcl;

namespace {

// WCAG 2 relative luminance and contrast ratio, written out here rather than
// taken from the program, so that the two cannot share a mistake.
double luminance(QRgb p)
{
    const auto lin = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(p)) + 0.7152 * lin(qGreen(p)) + 0.0722 * lin(qBlue(p));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool reddish(QRgb p) { return qRed(p) - std::max(qGreen(p), qBlue(p)) > 60; }

QPalette paletteFrom(const std::map<QPalette::ColorRole, QColor> &roles)
{
    QPalette p = QApplication::style()->standardPalette();
    for (const auto &[role, colour] : roles)
        p.setColor(role, colour);
    return p;
}

// qt6ct's "darker" colour scheme, the one the faults were first seen with.
QPalette darkPalette()
{
    return paletteFrom({{QPalette::WindowText, QColor(0xff, 0xff, 0xff)}, {QPalette::Button, QColor(0x42, 0x42, 0x45)},
                        {QPalette::Light, QColor(0x97, 0x97, 0x97)},      {QPalette::Midlight, QColor(0x5e, 0x5c, 0x5b)},
                        {QPalette::Dark, QColor(0x30, 0x2f, 0x2e)},       {QPalette::Mid, QColor(0x4a, 0x49, 0x47)},
                        {QPalette::Text, QColor(0xff, 0xff, 0xff)},       {QPalette::ButtonText, QColor(0xff, 0xff, 0xff)},
                        {QPalette::Base, QColor(0x3d, 0x3d, 0x3d)},       {QPalette::Window, QColor(0x22, 0x20, 0x20)},
                        {QPalette::Highlight, QColor(0x12, 0x60, 0x8a)},  {QPalette::HighlightedText, QColor(0xf9, 0xf9, 0xf9)},
                        {QPalette::Link, QColor(0x09, 0x86, 0xd3)},       {QPalette::AlternateBase, QColor(0x5c, 0x5b, 0x5a)}});
}

// Plasma's Breeze Dark: darker fields than the window.
QPalette breezeDarkPalette()
{
    return paletteFrom({{QPalette::Window, QColor(0x31, 0x36, 0x3b)}, {QPalette::WindowText, QColor(0xef, 0xf0, 0xf1)},
                        {QPalette::Base, QColor(0x23, 0x26, 0x29)},   {QPalette::Text, QColor(0xef, 0xf0, 0xf1)},
                        {QPalette::Button, QColor(0x31, 0x36, 0x3b)}, {QPalette::ButtonText, QColor(0xef, 0xf0, 0xf1)},
                        {QPalette::Light, QColor(0x46, 0x4b, 0x50)},  {QPalette::Dark, QColor(0x0f, 0x10, 0x12)},
                        {QPalette::AlternateBase, QColor(0x31, 0x36, 0x3b)}});
}

// Grey text fields with black text: light, but the highlight's red on them
// would read at 1.5:1.
QPalette greyFieldsPalette() { return paletteFrom({{QPalette::Base, QColor(0xa0, 0xa0, 0xa0)}}); }

// Light window and buttons around dark text fields: text on a field is the
// Text role, which here differs from WindowText.
QPalette darkFieldsPalette()
{
    return paletteFrom({{QPalette::Base, QColor(30, 30, 30)}, {QPalette::Text, QColor(235, 235, 235)},
                        {QPalette::AlternateBase, QColor(45, 45, 45)}});
}

// The most frequent colour of an area: what its text stands on.
QRgb backgroundOf(const QImage &image, const QRect &area)
{
    std::map<QRgb, int> count;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++count[image.pixel(x, y)];
    return std::max_element(count.begin(), count.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
}

// The strongest contrast any pixel of the area's text reaches against its
// background: the ink's own, where a glyph covers whole pixels.
double inkContrast(const QImage &image, const QRect &area, bool (*isInk)(QRgb) = nullptr)
{
    const QRgb paper = backgroundOf(image, area);
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!isInk || isInk(image.pixel(x, y)))
                best = std::max(best, contrast(image.pixel(x, y), paper));
    return best;
}

// Bounding box of the pixels of area that differ from its background.
QRect inkBox(const QImage &image, const QRect &area)
{
    const QRgb paper = backgroundOf(image, area);
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != paper)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Half a text's width in the grid's font: left of a caret at its end.
int halfWidth(const QString &text) { return measure::width(measure::gridFont(), text) / 2; }

} // namespace

class Looks : public window::Fixture {
    Q_OBJECT

    QPalette desktop;

    // An area of a control in the window's own grab.
    QRect inWindow(QWidget *w, QRect area) const
    {
        return QRect(w->mapTo(form.get(), area.topLeft()), area.size());
    }

    QImage shot() const
    {
        QImage image = form->grab().toImage();
        image.setDevicePixelRatio(1); // logical and device pixels agree offscreen
        return image.convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void initTestCase() { desktop = QApplication::palette(); }
    void cleanup()
    {
        closeWindow();
        QApplication::setPalette(desktop);
    }

    // At start-up, and after the desktop's theme changed under the running
    // window (from the light one). Every text needs 4.5:1 (WCAG's level for
    // text under 24 px, or 18.66 px bold), but the highlight's red on a light
    // field: on white it is the window's own colour, 3.998:1, kept as it is,
    // and it needs no more than that on other light fields.
    void everyTextReadsOnEveryTheme_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("changedWhileRunning");
        QTest::addColumn<double>("highlightNeeds");
        QTest::newRow("light") << QApplication::palette() << false << 3.99;
        QTest::newRow("dark") << darkPalette() << false << 4.5;
        QTest::newRow("dark-fields") << darkFieldsPalette() << false << 4.5;
        QTest::newRow("breeze-dark") << breezeDarkPalette() << false << 4.5;
        QTest::newRow("grey-fields") << greyFieldsPalette() << false << 3.99;
        QTest::newRow("to-dark") << darkPalette() << true << 4.5;
        QTest::newRow("to-dark-fields") << darkFieldsPalette() << true << 4.5;
    }
    void everyTextReadsOnEveryTheme()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, changedWhileRunning);
        QFETCH(double, highlightNeeds);
        if (!changedWhileRunning)
            QApplication::setPalette(palette);
        QVERIFY(showWindow());
        if (changedWhileRunning)
            QApplication::setPalette(palette);
        form->FillWordsMemo->Lines()->SetText("Blueberry pie\r\nplain text\r\n");
        for (int i = 0; i < 10; ++i)
            grid()->SetCell(i / 5, i % 5, i % 2 ? "plain text" : "Blueberry pie");
        applyWord("blueberry");
        // A cell being edited shows its text too.
        grid()->setFocus();
        grid()->SetCurrent(1, 4);
        QTest::keyClick(grid(), Qt::Key_F2);
        QVERIFY(grid()->EditorMode());
        const QImage image = shot();

        struct Text {
            const char *name;
            QRect area;
            double needed;
            bool (*isInk)(QRgb) = nullptr;
        };
        const auto inner = [](QWidget *w, int inset) { return w->rect().adjusted(inset, inset, -inset, -inset); };
        const std::vector<Text> texts = {
            {"Memo1", inWindow(form->Memo1, inner(form->Memo1, 2)), 4.5},
            {"FillWordsMemo", inWindow(form->FillWordsMemo, inner(form->FillWordsMemo, 2)), 4.5},
            {"Label1", inWindow(form->Label1, form->Label1->rect()), 4.5},
            {"Label2", inWindow(form->Label2, form->Label2->rect()), 4.5},
            {"RefillBtn", inWindow(form->RefillBtn, inner(form->RefillBtn, 4)), 4.5},
            {"LoadBtn", inWindow(form->LoadBtn, inner(form->LoadBtn, 4)), 4.5},
            {"SaveBtn", inWindow(form->SaveBtn, inner(form->SaveBtn, 4)), 4.5},
            {"FillWordEdt", inWindow(form->FillWordEdt, inner(form->FillWordEdt, 3)), 4.5},
            {"StaticText1", inWindow(form->StaticText1, form->StaticText1->rect()), 4.5},
            {"grid-plain", inWindow(grid()->viewport(), toQRect(grid()->CellRect(0, 1))), 4.5},
            {"grid-highlight", inWindow(grid()->viewport(), toQRect(grid()->CellRect(0, 0))), highlightNeeds, reddish},
            // Left of the caret at the text's end: the caret is not text.
            {"grid-editor",
             inWindow(grid()->InplaceEditor(),
                      QRect(0, 0, 4 + halfWidth(QStringLiteral("plain text")), grid()->InplaceEditor()->height())),
             4.5},
        };
        QStringList failures;
        for (const Text &t : texts) {
            const double measured = inkContrast(image, t.area, t.isInk);
            if (measured < t.needed)
                failures << QStringLiteral("%1 %2:1 (needs %3:1)").arg(t.name).arg(measured, 0, 'f', 2).arg(t.needed);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));

        // The highlight still looks red, and the link blue.
        const auto hasInk = [&](const QRect &area, auto test) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (test(QColor(image.pixel(x, y))))
                        return true;
            return false;
        };
        // Its hue kept: lightened or darkened, the other two channels alike.
        QVERIFY(hasInk(texts[10].area, [](QColor c) { return c.hsvHue() == 0 && c.green() == c.blue() && c.hsvSaturation() > 100; }));
        QVERIFY(hasInk(texts[8].area, [](QColor c) { return c.hsvHue() == 240 && c.red() == c.green() && c.hsvSaturation() > 60; }));
    }

    // Under the default light palette the layout's own colours show as they
    // are, also after a dark theme came and went.
    void lightPaletteKeepsTheLayoutColours_data()
    {
        QTest::addColumn<bool>("afterDark");
        QTest::newRow("from-start") << false;
        QTest::newRow("after-dark") << true;
    }
    void lightPaletteKeepsTheLayoutColours()
    {
        QFETCH(bool, afterDark);
        if (afterDark)
            QApplication::setPalette(darkPalette());
        QVERIFY(showWindow());
        if (afterDark)
            QApplication::setPalette(desktop);
        for (int i = 0; i < 10; ++i)
            grid()->SetCell(i / 5, i % 5, "Blueberry pie");
        applyWord("blueberry");
        const QImage image = shot();
        const QRect memo = inWindow(form->Memo1, form->Memo1->rect().adjusted(2, 2, -2, -2));
        QCOMPARE(QColor(backgroundOf(image, memo)), QColor(255, 255, 234));
        const QRect link = inWindow(form->StaticText1, form->StaticText1->rect());
        const QRect cell = inWindow(grid()->viewport(), toQRect(grid()->CellRect(0, 0)));
        bool blue = false, red = false;
        for (int y = link.top(); y <= link.bottom(); ++y)
            for (int x = link.left(); x <= link.right(); ++x)
                blue = blue || image.pixel(x, y) == qRgb(0, 0, 255);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                red = red || image.pixel(x, y) == qRgb(255, 0, 0);
        QVERIFY(blue);
        QVERIFY(red);
    }

    // Opening a cell's editor leaves its text where the painter wrote it.
    void editorTextStartsWhereThePainterWroteIt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray("Whipped cream?");
        QTest::newRow("capitals") << QByteArray("ICE CREAM");
        QTest::newRow("accents-above") << QByteArray("\xC3\x89t\xC3\xA9 cr\xC3\xA8me");
        QTest::newRow("cjk") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
    }
    void editorTextStartsWhereThePainterWroteIt()
    {
        QFETCH(QByteArray, text);
        QVERIFY(showWindow());
        applyWord("nothing");
        grid()->SetCell(0, 0, text.toStdString());
        grid()->SetColWidth(0, 200);
        // Left of the caret, which sits at the end of the text.
        const int half = halfWidth(QString::fromUtf8(text));
        const QRect strip = toQRect(grid()->CellRect(0, 0)).adjusted(1, 1, 0, -1);
        const QRect area(strip.topLeft(), QSize(4 + half, strip.height()));
        const QImage painted = grid()->viewport()->grab().toImage();
        grid()->setFocus();
        grid()->SetCurrent(0, 0);
        QTest::keyClick(grid(), Qt::Key_F2);
        QVERIFY(grid()->EditorMode());
        const QImage edited = grid()->viewport()->grab().toImage();
        QCOMPARE(inkBox(edited, area), inkBox(painted, area));
        QVERIFY(!inkBox(painted, area).isEmpty());
        QCOMPARE(edited.copy(area), painted.copy(area));
    }

    // Highlighted text wider than its column runs over the grid line after
    // it, as the painter wrote it, until a repaint in which it fits. Read
    // from the screen: a grab repaints the whole grid, a cell's own repaint
    // is what leaves the line as it is.
    void overflowingTextShowsOnTheLineItCrosses()
    {
        QVERIFY(showWindow());
        form->FillWordsMemo->Lines()->SetText("x\r\n");
        QTest::mouseClick(form->RefillBtn, Qt::LeftButton);
        QCOMPARE(form->HighlightWord(), std::string("BLUEBERRY"));
        const auto lineOnScreen = [&] {
            QCoreApplication::processEvents();
            const TRect cell = grid()->CellRect(0, 0);
            const QPoint at = grid()->viewport()->mapToGlobal(QPoint(cell.Right, cell.Top));
            const QImage screen = form->screen()->grabWindow(0, at.x(), at.y(), 1, cell.Bottom - cell.Top).toImage();
            int offLine = 0;
            for (int y = 0; y < screen.height(); ++y)
                offLine += screen.pixel(0, y) != qRgb(192, 192, 192);
            return offLine;
        };
        const auto typeIntoCell = [&](const char *typed) {
            grid()->setFocus();
            grid()->SetCurrent(0, 0);
            for (const char *p = typed; *p; ++p)
                QTest::keyClick(QApplication::focusWidget(), *p);
        };
        // The column fits the plain text; its bold italic start is wider,
        // which shows once the editor has closed and the cell is painted.
        typeIntoCell("blueberry pie");
        QTRY_COMPARE(lineOnScreen(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(grid()->ColWidth(0), measure::plainNeed(QStringLiteral("blueberry pie")));
        QTRY_VERIFY(lineOnScreen() > 0);
        // A short text fits: its repaint makes the line whole again.
        typeIntoCell("pie");
        QVERIFY(lineOnScreen() > 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(lineOnScreen(), 0);
    }

    // Message boxes and dialogs are the desktop's: they take its palette,
    // not the window's.
    void boxesFollowTheDesktop()
    {
        QApplication::setPalette(darkPalette());
        QVERIFY(showWindow());
        form->FillWordsMemo->setFocus();
        QTest::keyClick(form->FillWordsMemo, 'x');
        QString seen;
        modal::Answer reply{modal::inspect([&](QWidget *w) {
                                seen = w->palette().color(QPalette::Window).name() + u' '
                                       + w->palette().color(QPalette::WindowText).name();
                                return QString();
                            }),
                            modal::pressButton(QStringLiteral("Cancel"))};
        QVERIFY(!form->close());
        QVERIFY2(reply.ok(), reply.why());
        QCOMPARE(seen, darkPalette().color(QPalette::Window).name() + u' '
                           + darkPalette().color(QPalette::WindowText).name());
    }
};

QUORVEL_TEST_MAIN(Looks)
#include "tst_looks.moc"
