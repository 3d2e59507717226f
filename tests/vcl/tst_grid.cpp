/*
 * Drives a string grid as a user would, with real key, mouse, focus and paint events, and checks
 * cells, editor and pixels. A fixture puts the grid in a window and hooks its two callbacks, which
 * append every cell drawn and every edited text to lists. The tests act on the grid, let events
 * run, and then compare those lists, the grid's state or an image of its viewport with expected
 * values. Tests that need focus or painting call show() first, and those that count paints empty
 * the draw list just before the step they measure.
 */
#include <QtTest>

#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <memory>

#include "vcl/grid.h"

using vcl::TRect;
using vcl::TStringGrid;

namespace {

// Pen and brush are copied before the cell is drawn, so they show what the grid prepared and not
// what the handler set.
struct DrawCall {
    int col, row;
    TRect rect;
    QColor pen, brush;
};

// Besides the value passed in, this keeps what the cell itself held during the call, which shows
// whether the grid stores before it notifies.
struct EditCall {
    int col, row;
    std::string value, cellAtCall;
};

// A small window with a 2 x 5 grid of 60 x 20 cells (61 x 21 with their
// lines), room beside and below them, and a line edit to take the focus.
struct Fixture {
    // The grid and the line edit are created with this window as parent. The window deletes them,
    // so the pointers below own nothing.
    QWidget window;
    TStringGrid *grid;
    QLineEdit *other;
    // Grows with every paint, the first one on showing the window included. Clear it before
    // counting.
    std::vector<DrawCall> draws;
    std::vector<EditCall> edits;
    // Replaces the plain cell drawing when set.
    std::function<void(int, int, const TRect &)> draw;

    Fixture()
    {
        window.resize(320, 220);
        grid = new TStringGrid(&window, 2, 5);
        grid->setGeometry(10, 10, 200, 150);
        other = new QLineEdit(&window);
        other->setGeometry(10, 180, 100, 24);
        // These two setters take units of which five make four pixels: 75 * 4 / 5 = 60 and 25 * 4
        // / 5 = 20. SetColWidth, used by the tests, takes pixels directly.
        grid->SetDefaultColWidth(75);    // 60 logical pixels
        grid->SetDefaultRowHeight(25);   // 20
        // The callbacks capture this, so a fixture must stay where it was built and not be copied
        // or moved.
        grid->OnDrawCell = [this](vcl::TObject *, int c, int r, const TRect &rect, vcl::TGridDrawState) {
            vcl::TCanvas *cv = grid->Canvas();
            // Recorded first, because the drawing below may change pen and brush.
            draws.push_back({c, r, rect, cv->Pen().Color, cv->Brush().Color});
            if (draw) {
                draw(c, r, rect);
                return;
            }
            cv->Rectangle(rect);
            cv->TextOut(rect.Left + 4, rect.Top + 4, grid->Cell(c, r));
        };
        grid->OnSetEditText = [this](vcl::TObject *sender, int c, int r, const std::string &v) {
            // By default a failed QCOMPARE returns from this lambda only. The test function goes
            // on, but the call is then missing from the list.
            QCOMPARE(sender, grid);
            edits.push_back({c, r, v, grid->Cell(c, r)});
        };
    }

    // Focus needs an active window, so this waits for activation before setting it, then lets
    // pending events run, the first paints among them. False means that the window was not
    // activated or the grid did not get the focus.
    bool show()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        grid->setFocus();
        QCoreApplication::processEvents();
        return grid->hasFocus();
    }

    // Grabbing renders the viewport anew, so OnDrawCell runs again for the visible cells even if
    // nothing has changed. Coordinates in the image count from the viewport's corner, not the
    // grid's.
    QImage shot() { return grid->viewport()->grab().toImage(); }
    QColor at(const QImage &img, int x, int y) { return img.pixelColor(x, y); }
};

// Silver is the usual line colour, and grey replaces it when the background is silver too.
const QColor silver(192, 192, 192), grey(128, 128, 128), white(255, 255, 255);
const QColor yellow(255, 255, 0), blue(0, 0, 255), red(255, 0, 0);

} // namespace

// The test functions share no members. Each one that works on a grid builds its own Fixture, so
// cells, widths and recorded calls start afresh.
class Grid : public QObject {
    Q_OBJECT
private slots:
    void paintsLinesThenCellsThenFill();
    void lineColourOnSilverBackground();
    void handlerSeesWhiteBrushUntilFirstFill();
    void textIsOpaqueFromCellTopAndUnclipped();
    void textWidthAndFonts();
    void longTextWidthIsTheLaidOutWidth_data();
    void longTextWidthIsTheLaidOutWidth();
    void setCellRepaintsOnlyThatCell();
    void scrollBarAndWholeColumns_data();
    void scrollBarAndWholeColumns();
    void leftColumnClampsWhenWidthsChange();
    void keyboardScrollsCurrentIntoView();
    void editorKeys_data();
    void editorKeys();
    void clicksSelectAndOpen();
    void focusOutClosesAndKeepsText();
    void editorCellLeftOutAndEditorFollowsCell();
    void editorTakesAMegabyteWhole();
};

void Grid::paintsLinesThenCellsThenFill()
{
    Fixture f;
    QPalette pal = f.grid->palette();
    // The Base colour is the grid's background. Yellow occurs in neither the lines nor the cells,
    // so a yellow pixel can only be background.
    pal.setColor(QPalette::Base, yellow);
    f.grid->setPalette(pal);
    QVERIFY(f.show());
    // Interior in blue with a red outline, so the lines and fill stand apart.
    f.draw = [&](int, int, const TRect &r) {
        f.grid->Canvas()->Pen().Color = red;
        f.grid->Canvas()->Brush().Color = blue;
        f.grid->Canvas()->Rectangle(r);
    };
    f.draws.clear();
    const QImage img = f.shot();

    QCOMPARE(int(f.draws.size()), 10);
    for (int i = 0; i < 10; ++i) {
        const DrawCall &d = f.draws[size_t(i)];
        // Cells are drawn row by row, from left to right. Call 7 is row 3, column 1, with the
        // rectangle 61, 63 to 121, 83.
        QCOMPARE(d.row, i / 2);
        QCOMPARE(d.col, i % 2);
        QCOMPARE(d.rect.Left, d.col * 61);
        QCOMPARE(d.rect.Right, d.col * 61 + 60);
        QCOMPARE(d.rect.Top, d.row * 21);
        QCOMPARE(d.rect.Bottom, d.row * 21 + 20);
    }
    // Rectangle: outline on the outermost pixels, inside filled.
    QCOMPARE(f.at(img, 0, 0), red);
    // Right and Bottom lie one past the cell: for the rectangle 0, 0 to 60, 20 the last pixel is
    // 59, 19, and the line begins at 60.
    QCOMPARE(f.at(img, 59, 19), red);
    QCOMPARE(f.at(img, 1, 1), blue);
    QCOMPARE(f.at(img, 58, 18), blue);
    QCOMPARE(f.at(img, 61, 0), red);
    // Lines right of and below every cell, the last ones included.
    QCOMPARE(f.at(img, 60, 5), silver);
    QCOMPARE(f.at(img, 121, 5), silver);
    QCOMPARE(f.at(img, 5, 20), silver);
    // Row 4 starts at 4 * 21 = 84 and is 20 high, so its lower line is at 104 and the background
    // starts at 105.
    QCOMPARE(f.at(img, 70, 104), silver);
    QCOMPARE(f.at(img, 121, 104), silver);
    // Beyond the last column and below the last row: the background.
    QCOMPARE(f.at(img, 122, 5), yellow);
    QCOMPARE(f.at(img, img.width() - 1, 5), yellow);
    QCOMPARE(f.at(img, 5, 105), yellow);
    QCOMPARE(f.at(img, img.width() - 1, img.height() - 1), yellow);
}

// Silver lines would vanish on a silver background, so the grid has to switch to grey for the
// lines and leave the background alone.
void Grid::lineColourOnSilverBackground()
{
    Fixture f;
    QPalette pal = f.grid->palette();
    pal.setColor(QPalette::Base, silver);
    f.grid->setPalette(pal);
    QVERIFY(f.show());
    const QImage img = f.shot();
    QCOMPARE(f.at(img, 60, 5), grey);
    QCOMPARE(f.at(img, 5, 20), grey);
    QCOMPARE(f.at(img, 150, 5), silver);
}

void Grid::handlerSeesWhiteBrushUntilFirstFill()
{
    Fixture f;
    QPalette pal = f.grid->palette();
    pal.setColor(QPalette::Base, yellow);
    f.grid->setPalette(pal);
    QVERIFY(f.show());
    // The front entry is the first cell of the very first paint, so the list must not be cleared
    // before these checks.
    QVERIFY(!f.draws.empty());
    QCOMPARE(f.draws.front().brush, white);
    QCOMPARE(f.draws.front().pen, silver);

    // The handler's own changes do not carry over to the next cell.
    f.draw = [&](int, int, const TRect &) { f.grid->Canvas()->Brush().Color = blue; };
    f.draws.clear();
    f.shot();
    QCOMPARE(int(f.draws.size()), 10);
    // The handler now leaves the brush blue after each cell, yet every cell must start with
    // yellow, the background colour, and a silver pen. The white brush is seen only before the
    // first background fill.
    for (const DrawCall &d : f.draws) {
        QCOMPARE(d.brush, yellow);
        QCOMPARE(d.pen, silver);
    }
}

void Grid::textIsOpaqueFromCellTopAndUnclipped()
{
    Fixture f;
    QVERIFY(f.show());
    vcl::TCanvas *cv = f.grid->Canvas();
    cv->Font()->SetFont(QFont(QStringLiteral("Liberation Sans")));
    cv->Font()->Assign(*cv->Font());
    const QFontMetrics fm(cv->Font()->Font());
    // The width is that of the text itself and the height that of the font, since TextOut fills
    // this whole box behind the glyphs.
    const int boxW = cv->TextWidth("MMMM"), boxH = fm.height();
    // Row 1 writes an opaque box from 3 pixels before each cell's right edge,
    // so it runs over the line and into the next cell, painted later.
    f.draw = [&](int, int r, const TRect &rect) {
        cv->Pen().Color = vcl::clSilver;
        cv->Brush().Color = vcl::clWhite;
        cv->Rectangle(rect);
        if (r == 1) {
            cv->Brush().Color = blue;
            cv->TextOut(rect.Right - 3, rect.Top + 2, "MMMM");
        }
    };
    const QImage img = f.shot();
    // Column 0 ends at 60, so text placed 3 before it starts at 57. Row 1 starts at 21, and the
    // text lies 2 below that.
    const int x = 57, y = 21 + 2;
    // The box is as wide as the text and as high as the character cell, top
    // at y; its top row is internal leading, so it shows the brush colour.
    QCOMPARE(f.at(img, x, y), blue);
    QCOMPARE(f.at(img, x, y + boxH - 1), blue);
    QCOMPARE(f.at(img, x - 1, y), white);
    QCOMPARE(f.at(img, x, y - 1), white);
    QVERIFY(boxH > 4);
    // Not clipped to its cell: the grid line it crossed keeps its pixels.
    QCOMPARE(f.at(img, 60, y), blue);
    QCOMPARE(f.at(img, 60, y + boxH - 1), blue);
    QCOMPARE(f.at(img, 60, 5), silver);
    // The next cell's own framing covers the rest.
    QCOMPARE(f.at(img, 62, y), white);
    // Makes sure that the box really reached past 62. Otherwise the white pixel there would say
    // nothing about the next cell painting over it.
    QVERIFY(x + boxW > 62);
    // Past the last column the fill, done after the cells, covers the text;
    // the last line keeps it.
    QCOMPARE(f.at(img, 121, y), blue);
    QCOMPARE(f.at(img, 122, y), white);
    QCOMPARE(f.at(img, 140, y), white);
    // Glyphs are drawn: some pixel of the box is neither blue nor white.
    bool ink = false;
    // Scans only columns 57 to 59, which lie before the grid line and are covered by the box, so a
    // pixel of another colour must come from a glyph.
    for (int px = x; px < 60; ++px)
        for (int py = y; py < y + boxH; ++py)
            ink = ink || (f.at(img, px, py) != blue && f.at(img, px, py) != white);
    QVERIFY(ink);
}

void Grid::textWidthAndFonts()
{
    Fixture f;
    vcl::TCanvas *cv = f.grid->Canvas();
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    f.grid->Font()->SetFont(arial);
    f.grid->Font()->SetColor(blue);
    // Copies face, size and colour from the grid's font to the canvas font, which the lines below
    // then change on its own.
    cv->Font()->Assign(*f.grid->Font());
    QCOMPARE(cv->Font()->Font().pixelSize(), 12);
    QCOMPARE(cv->Font()->Color(), blue);
    QCOMPARE(cv->TextWidth(""), 0);
    const int plain = cv->TextWidth("Blueberry");
    QCOMPARE(plain, QFontMetrics(arial).horizontalAdvance(QStringLiteral("Blueberry")));

    // Change colour and style, then restore: the width is the plain one again.
    const vcl::TColor savecolor = cv->Font()->Color();
    // Colour and style are saved as values, so the changes below do not reach them.
    const vcl::TFontStyles savestyle = cv->Font()->Style();
    cv->Font()->SetColor(vcl::clRed);
    cv->Font()->SetStyle(vcl::TFontStyle::Bold | vcl::TFontStyle::Italic);
    QVERIFY(cv->Font()->Font().bold() && cv->Font()->Font().italic());
    QCOMPARE(cv->Font()->Font().pixelSize(), 12);
    QVERIFY(cv->TextWidth("Blueberry") > plain);
    cv->Font()->SetColor(savecolor);
    cv->Font()->SetStyle(savestyle);
    // The width has to follow the current style. One remembered from the bold text would show up
    // here.
    QCOMPARE(cv->TextWidth("Blueberry"), plain);
    QVERIFY(!cv->Font()->Font().bold() && !cv->Font()->Font().italic());
    // The grid's own font was copied, not shared.
    QCOMPARE(f.grid->Font()->Color(), blue);
    // Both fonts are blue until here, so only this change can show that the canvas font is
    // separate from the grid's.
    cv->Font()->SetColor(vcl::clBlack);
    QCOMPARE(f.grid->Font()->Color(), blue);
    // SetFont takes the face and keeps style and colour.
    cv->Font()->SetStyle(vcl::TFontStyle::Underline);
    // The new font is not underlined itself, so the underline checked next must come from the
    // style set before.
    cv->Font()->SetFont(QFont(QStringLiteral("Arial"), 20));
    QVERIFY(cv->Font()->Font().underline());
    QCOMPARE(cv->Font()->Color(), vcl::clBlack);
}

void Grid::longTextWidthIsTheLaidOutWidth_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("bold");
    QString latin1;
    // 7919 and 0xE0 (224) have no common factor, so any 224 steps in a row visit each value once.
    // The string begins with 0x20, 0x6F and 0xBE, and 5000 steps go round more than 22 times.
    for (int i = 0; i < 5000; ++i)
        latin1 += QChar(0x20 + (i * 7919) % 0xE0);   // every Latin-1 character from space on, C1 controls too
    std::string words;
    // Stops at the first length of at least a million: the phrase has 39 characters, so 25642
    // copies make 1000038.
    while (words.size() < 1000 * 1000)
        words += "Very ripe banana split, blueberry pie? ";
    QTest::newRow("short-plain") << QByteArray("Blueberry icecream") << false;
    QTest::newRow("megabyte-of-words") << QByteArray::fromStdString(words) << false;
    QTest::newRow("megabyte-of-words-bold-italic") << QByteArray::fromStdString(words) << true;
    QTest::newRow("every-latin1-character") << latin1.toUtf8() << false;
    // The two bytes are U+00AD, which layout may treat unlike an ordinary letter. TextWidth has to
    // agree with the layout either way.
    QTest::newRow("soft-hyphen") << QByteArray::fromStdString(std::string(300, 'w') + "\xC2\xAD" + std::string(300, 'i')) << false;
    // The words are plain ASCII, so cutting after 300 bytes cannot split a character.
    QTest::newRow("cjk-and-emoji") << QByteArray::fromStdString(words.substr(0, 300) + "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80") << false;
}

// Compares the canvas's width with the one Qt's font metrics give for the same string, both for
// short text and for a megabyte of it.
void Grid::longTextWidthIsTheLaidOutWidth()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, bold);
    // The window's fonts: neither kerning nor shaping.
    Fixture f;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(19);
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    vcl::TCanvas *cv = f.grid->Canvas();
    cv->Font()->SetFont(font);
    if (bold)
        cv->Font()->SetStyle(vcl::TFontStyle::Bold | vcl::TFontStyle::Italic);
    // Read back after the style is set, because the metrics must measure the font that the canvas
    // really uses, bold and italic included.
    const QFont used = cv->Font()->Font();
    QCOMPARE(used.bold(), bold);
    QCOMPARE(cv->TextWidth(text.toStdString()), QFontMetrics(used).horizontalAdvance(QString::fromUtf8(text)));
}

void Grid::setCellRepaintsOnlyThatCell()
{
    Fixture f;
    QVERIFY(f.show());
    // Waits for the first paint and then lets the remaining events run, so no late paint of the
    // whole grid is counted after the clear.
    QTRY_VERIFY(!f.draws.empty());
    QCoreApplication::processEvents();
    f.draws.clear();
    f.grid->SetCell(1, 2, "pie");
    QTRY_COMPARE(int(f.draws.size()), 1);
    // A second round of events gives an unwanted extra paint the chance to arrive before the count
    // is checked again.
    QCoreApplication::processEvents();
    QCOMPARE(int(f.draws.size()), 1);
    QCOMPARE(f.draws[0].col, 1);
    QCOMPARE(f.draws[0].row, 2);
    QCOMPARE(f.grid->Cell(1, 2), std::string("pie"));
}

void Grid::scrollBarAndWholeColumns_data()
{
    QTest::addColumn<int>("extra0"); // width of column 0 beyond half the viewport
    QTest::addColumn<bool>("shown");
    // col0 + line + col1 exactly as wide as the viewport: no scroll bar.
    QTest::newRow("exact-fit") << 0 << false;
    QTest::newRow("one-pixel-wider") << 1 << true;
    QTest::newRow("narrower") << -30 << false;
}

void Grid::scrollBarAndWholeColumns()
{
    QFETCH(int, extra0);
    QFETCH(bool, shown);
    Fixture f;
    QVERIFY(f.show());
    const int w = f.grid->viewport()->width();
    // With a viewport of 198 pixels, column 1 gets 98 and column 0 gets 99, and with the line
    // between them that makes 198. The line after the last column is not counted, or the exact fit
    // would already need a scroll bar.
    const int w1 = (w - 1) / 2;
    f.grid->SetColWidth(1, w1);
    f.grid->SetColWidth(0, w - 1 - w1 + extra0);
    QCOMPARE(f.grid->ColWidth(0), w - 1 - w1 + extra0);
    QCoreApplication::processEvents();
    QCOMPARE(f.grid->horizontalScrollBar()->isVisible(), shown);
    QVERIFY(!f.grid->verticalScrollBar()->isVisible());
    if (!shown)
        return;
    // The bar counts columns, not pixels. The columns are one pixel too wide, yet the single step
    // moves by the whole of column 0.
    QCOMPARE(f.grid->horizontalScrollBar()->maximum(), 1);
    f.grid->horizontalScrollBar()->setValue(1);
    QCOMPARE(f.grid->LeftCol(), 1);
    f.draws.clear();
    f.shot();
    // Column 1 at the left edge; column 0 is not painted at all.
    QCOMPARE(int(f.draws.size()), 5);
    for (const DrawCall &d : f.draws) {
        QCOMPARE(d.col, 1);
        QCOMPARE(d.rect.Left, 0);
    }
}

void Grid::leftColumnClampsWhenWidthsChange()
{
    Fixture f;
    QVERIFY(f.show());
    const int w = f.grid->viewport()->width();
    // Column 0 alone fills the viewport, so column 1 can only be seen with the grid scrolled to
    // position 1.
    f.grid->SetColWidth(0, w);
    f.grid->SetColWidth(1, 50);
    f.grid->horizontalScrollBar()->setValue(1);
    QCOMPARE(f.grid->LeftCol(), 1);
    // Still a valid position: it stays.
    f.grid->SetColWidth(0, w + 40);
    f.grid->SetColWidth(1, w + 40);
    QCOMPARE(f.grid->LeftCol(), 1);
    // Everything fits again: back to the only valid position.
    f.grid->SetColWidth(0, 50);
    f.grid->SetColWidth(1, 50);
    // Checked before events run, so the position has to be corrected within SetColWidth itself.
    // The bar may disappear later, after processEvents.
    QCOMPARE(f.grid->LeftCol(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!f.grid->horizontalScrollBar()->isVisible());
    // Column 1 starts after column 0 and its line, 50 + 1, counted from the left edge again.
    QCOMPARE(f.grid->CellRect(1, 0).Left, 51);
}

void Grid::keyboardScrollsCurrentIntoView()
{
    Fixture f;
    QVERIFY(f.show());
    const int w = f.grid->viewport()->width();
    // Column 1 then starts at w - 19 and shows only 19 of its 60 pixels, so making it current has
    // to scroll.
    f.grid->SetColWidth(0, w - 20);
    f.grid->SetColWidth(1, 60);
    QCOMPARE(f.grid->LeftCol(), 0);
    QTest::keyClick(f.grid, Qt::Key_Right);
    QCOMPARE(f.grid->Col(), 1);
    QCOMPARE(f.grid->LeftCol(), 1);
    QTest::keyClick(f.grid, Qt::Key_Home);
    QCOMPARE(f.grid->Col(), 0);
    QCOMPARE(f.grid->LeftCol(), 0);
}

// A key is either a name known to the test below or text to type. The selection and caret columns
// hold fillers in rows that end with the editor closed. The current cell is a point of column and
// row.
void Grid::editorKeys_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QByteArray>("text");     // cell (0,0) afterwards
    QTest::addColumn<QString>("selected");    // checked while open
    QTest::addColumn<int>("caret");           // checked while open
    QTest::addColumn<QStringList>("setCalls"); // values handed to OnSetEditText
    QTest::addColumn<QPoint>("current");

    const QPoint home(0, 0);
    // The cell starts as "abc"; keys go to whatever has the focus.
    QTest::newRow("char-replaces-whole") << QStringList{"x"} << true << QByteArray("x") << "" << 1
                                       << QStringList{"x"} << home;
    QTest::newRow("two-chars") << QStringList{"x", "y"} << true << QByteArray("xy") << "" << 2
                              << QStringList{"x", "xy"} << home;
    // Backspace on a closed cell opens the editor already empty and reports the empty text at
    // once.
    QTest::newRow("backspace-empties") << QStringList{"Bksp"} << true << QByteArray("") << "" << 0
                                      << QStringList{""} << home;
    QTest::newRow("enter-selects-all") << QStringList{"Enter"} << true << QByteArray("abc") << "abc" << 3
                                     << QStringList{} << home;
    QTest::newRow("f2-caret-at-end") << QStringList{"F2"} << true << QByteArray("abc") << "" << 3
                                  << QStringList{} << home;
    // Closing with Enter reports the text even if it was not changed, hence one call here.
    QTest::newRow("enter-closes") << QStringList{"Enter", "Enter"} << false << QByteArray("abc") << ""
                                 << 0 << QStringList{"abc"} << home;
    // Opening with F2 reports nothing. The typed d gives one call and the closing Enter a second
    // one with the same text.
    QTest::newRow("append-then-enter") << QStringList{"F2", "d", "Enter"} << false << QByteArray("abcd")
                                     << "" << 0 << QStringList{"abcd", "abcd"} << home;
    // Escape neither closes the editor nor brings "abc" back.
    QTest::newRow("escape-keeps-editor-and-text") << QStringList{"x", "Esc"} << true << QByteArray("x") << ""
                                              << 1 << QStringList{"x"} << home;
    // The caret goes from 3 to 1, so z lands after the a and leaves the caret at 2.
    QTest::newRow("left-moves-caret-only") << QStringList{"F2", "Left", "Left", "z"} << true
                                        << QByteArray("azbc") << "" << 2 << QStringList{"azbc"} << home;
    QTest::newRow("home-moves-caret") << QStringList{"F2", "Home", "z"} << true << QByteArray("zabc") << ""
                                    << 1 << QStringList{"zabc"} << home;
    // Enter selects the whole text. End has to drop that selection, or z would replace "abc"
    // instead of following it.
    QTest::newRow("end-moves-caret") << QStringList{"Enter", "End", "z"} << true << QByteArray("abcz") << ""
                                   << 4 << QStringList{"abcz"} << home;
    QTest::newRow("right-at-end-stays-in-cell") << QStringList{"F2", "Right", "Right"} << true
                                           << QByteArray("abc") << "" << 3 << QStringList{} << home;
    QTest::newRow("down-closes-and-moves") << QStringList{"x", "Down"} << false << QByteArray("x") << "" << 0
                                        << QStringList{"x", "x"} << QPoint(0, 1);
    // Page Down goes to row 4, the last of the five.
    QTest::newRow("page-down-closes-and-moves") << QStringList{"Enter", "PgDn"} << false << QByteArray("abc")
                                            << "" << 0 << QStringList{"abc"} << QPoint(0, 4);
    QTest::newRow("tab-closes-and-leaves") << QStringList{"x", "Tab"} << false << QByteArray("x") << "" << 0
                                        << QStringList{"x", "x"} << home;
    QTest::newRow("accented") << QStringList{QString(QChar(0xE9))} << true << QByteArray("\xC3\xA9") << ""
                                << 1 << QStringList{QString(QChar(0xE9))} << home;
    // The caret counts UTF-16 units: one for the euro sign, one for the ideograph and two for the
    // emoji make 4. The emoji still arrives as one key and gives one call.
    QTest::newRow("euro-cjk-emoji") << QStringList{QString(QChar(0x20AC)), QStringLiteral("\u65E5"), QStringLiteral("\U0001F600")}
                                    << true << QByteArray("\xE2\x82\xAC\xE6\x97\xA5\xF0\x9F\x98\x80") << "" << 4
                                    << QStringList{QStringLiteral("\u20AC"), QStringLiteral("\u20AC\u65E5"), QStringLiteral("\u20AC\u65E5\U0001F600")} << home;
    // The path is (1,0), (1,1), (1,2), then Home to (0,2) and Page Down to (0,4). Home changes the
    // column and leaves the row.
    QTest::newRow("arrows-move-when-closed") << QStringList{"Right", "Down", "Down", "Home", "PgDn"} << false
                                          << QByteArray("abc") << "" << 0 << QStringList{} << QPoint(0, 4);
    QTest::newRow("end-goes-to-last-column") << QStringList{"End", "Up"} << false << QByteArray("abc") << ""
                                         << 0 << QStringList{} << QPoint(1, 0);
}

void Grid::editorKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, open);
    QFETCH(QByteArray, text);
    QFETCH(QString, selected);
    QFETCH(int, caret);
    QFETCH(QStringList, setCalls);
    QFETCH(QPoint, current);

    Fixture f;
    // Setting a cell from code does not call OnSetEditText. The rows that expect no calls depend
    // on that.
    f.grid->SetCell(0, 0, "abc");
    QVERIFY(f.show());
    const QHash<QString, Qt::Key> named{
        {"Enter", Qt::Key_Return}, {"F2", Qt::Key_F2},     {"Bksp", Qt::Key_Backspace},
        {"Esc", Qt::Key_Escape},   {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right},
        {"Up", Qt::Key_Up},        {"Down", Qt::Key_Down}, {"Home", Qt::Key_Home},
        {"End", Qt::Key_End},      {"PgDn", Qt::Key_PageDown}, {"Tab", Qt::Key_Tab}};
    for (const QString &k : keys) {
        // Looked up anew for each key, because the one before may have moved the focus between
        // grid and editor.
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        // Anything not in the table is sent as text with an unknown key code, so the grid and its
        // editor have to go by the text of the event.
        if (named.contains(k))
            QTest::keyClick(target, named[k]);
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, k, Qt::NoModifier);
    }

    QCOMPARE(f.grid->EditorMode(), open);
    // The editor can be asked for while closed. It is then hidden, not absent.
    QCOMPARE(f.grid->InplaceEditor()->isVisible(), open);
    QCOMPARE(QByteArray::fromStdString(f.grid->Cell(0, 0)), text);
    QCOMPARE(QPoint(f.grid->Col(), f.grid->Row()), current);
    if (open) {
        QVERIFY(f.grid->InplaceEditor()->hasFocus());
        QCOMPARE(f.grid->InplaceEditor()->selectedText(), selected);
        QCOMPARE(f.grid->InplaceEditor()->cursorPosition(), caret);
        QCOMPARE(f.grid->InplaceEditor()->font().pixelSize(), f.grid->Font()->Font().pixelSize());
    } else if (keys.last() == "Tab") {
        // Tab is the one key here that hands the focus to another widget. After the other closing
        // keys it returns to the grid.
        QVERIFY(f.other->hasFocus());
    } else {
        QVERIFY(f.grid->hasFocus());
    }
    QCOMPARE(int(f.edits.size()), int(setCalls.size()));
    for (size_t i = 0; i < f.edits.size(); ++i) {
        QCOMPARE(QByteArray::fromStdString(f.edits[i].value), setCalls[qsizetype(i)].toUtf8());
        // Stored in the cell before the handler runs.
        QCOMPARE(f.edits[i].cellAtCall, f.edits[i].value);
        QCOMPARE(f.edits[i].col, 0);
        QCOMPARE(f.edits[i].row, 0);
    }
}

void Grid::clicksSelectAndOpen()
{
    Fixture f;
    f.grid->SetCell(1, 1, "pie");
    QVERIFY(f.show());
    QWidget *vp = f.grid->viewport();
    // The point 71, 31 lies in column 1, which starts at 61, and row 1, which starts at 21. This
    // first click only makes the cell current.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(61 + 10, 21 + 10));
    QCOMPARE(QPoint(f.grid->Col(), f.grid->Row()), QPoint(1, 1));
    QVERIFY(!f.grid->EditorMode());
    // A click on the current cell opens the editor with the text selected.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(61 + 10, 21 + 10));
    QVERIFY(f.grid->EditorMode());
    QCOMPARE(f.grid->InplaceEditor()->selectedText(), QStringLiteral("pie"));
    QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Backspace);
    QCOMPARE(f.grid->Cell(1, 1), std::string());
    // A click on another cell closes it and keeps the text.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(!f.grid->EditorMode());
    QCOMPARE(QPoint(f.grid->Col(), f.grid->Row()), QPoint(0, 0));
    QCOMPARE(f.grid->Cell(1, 1), std::string());
    // One call for the Backspace and one for closing, both with the empty text.
    QCOMPARE(int(f.edits.size()), 2);
    QVERIFY(f.grid->hasFocus());
    // Beside the cells: nothing moves.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(150, 10));
    QCOMPARE(QPoint(f.grid->Col(), f.grid->Row()), QPoint(0, 0));
    QVERIFY(!f.grid->EditorMode());
}

void Grid::focusOutClosesAndKeepsText()
{
    Fixture f;
    f.grid->SetCell(0, 0, "abc");
    QVERIFY(f.show());
    QTest::keyClick(f.grid, Qt::Key_F2);
    // Without Shift this types a small d, which follows "abc" because F2 puts the caret at the
    // end.
    QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_D);
    QVERIFY(f.grid->EditorMode());
    QTest::mouseClick(f.other, Qt::LeftButton);
    QVERIFY(f.other->hasFocus());
    QVERIFY(!f.grid->EditorMode());
    QVERIFY(!f.grid->InplaceEditor()->isVisible());
    QCOMPARE(f.grid->Cell(0, 0), std::string("abcd"));
    // Losing the focus closes the editor like Enter does: one call for the typed letter and one
    // for the closing.
    QCOMPARE(int(f.edits.size()), 2);
    QCOMPARE(f.edits.back().value, std::string("abcd"));
}

void Grid::editorCellLeftOutAndEditorFollowsCell()
{
    Fixture f;
    f.grid->SetCell(1, 2, "pie");
    QVERIFY(f.show());
    f.grid->SetCurrent(1, 2);
    QTest::keyClick(f.grid, Qt::Key_Return);
    QVERIFY(f.grid->EditorMode());
    // Column 1 starts at 61 and row 2 at 2 * 21 = 42, and the editor covers the cell without its
    // lines.
    QCOMPARE(f.grid->InplaceEditor()->geometry(), QRect(61, 42, 60, 20));

    f.draws.clear();
    f.shot();
    // Nine of the ten cells, as the one under the open editor is not drawn.
    QCOMPARE(int(f.draws.size()), 9);
    for (const DrawCall &d : f.draws)
        QVERIFY(!(d.col == 1 && d.row == 2));

    // Widening column 0 moves the editor; so does scrolling.
    const int w = f.grid->viewport()->width();
    f.grid->SetColWidth(0, w - 30);
    // Column 0 is w - 30 wide and its line takes one more, so the cell starts at w - 29. The
    // editor has to be moved within SetColWidth, before any event runs.
    QCOMPARE(f.grid->InplaceEditor()->geometry(), QRect(w - 29, 42, 60, 20));
    // The scroll bar appears only after events have run, and the next step needs it.
    QCoreApplication::processEvents();
    QVERIFY(f.grid->horizontalScrollBar()->isVisible());
    f.grid->horizontalScrollBar()->setValue(1);
    QCOMPARE(f.grid->InplaceEditor()->geometry(), QRect(0, 42, 60, 20));
    QVERIFY(f.grid->EditorMode());

    // Closing paints the cell again, and only that cell.
    QCoreApplication::processEvents();
    // Paints caused by the scrolling have run by now, so what is recorded from here on comes from
    // closing the editor.
    f.draws.clear();
    QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_Return);
    QTRY_VERIFY(!f.draws.empty());
    QCoreApplication::processEvents();
    QCOMPARE(int(f.draws.size()), 1);
    QCOMPARE(f.draws[0].col, 1);
    QCOMPARE(f.draws[0].row, 2);
}

void Grid::editorTakesAMegabyteWhole()
{
    Fixture f;
    f.grid->SetCell(0, 0, "abc");
    QVERIFY(f.show());
    QTest::keyClick(f.grid, Qt::Key_F2);
    std::string text;
    // The phrase has 19 characters, so 52632 copies make 1000008, far more than the 32767 a
    // QLineEdit takes by default.
    while (text.size() < 1000 * 1000)
        text += "blueberry icecream ";
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
    QTest::keyClick(f.grid->InplaceEditor(), Qt::Key_V, Qt::ControlModifier);
    // The x must land behind the pasted text, which shows that the editor still takes input at
    // this length.
    QTest::keyClicks(f.grid->InplaceEditor(), "x");
    QVERIFY(f.grid->Cell(0, 0) == "abc" + text + "x");
    QVERIFY(!f.edits.empty() && f.edits.back().value == "abc" + text + "x");
}

// Widgets need an application object, which QTEST_MAIN creates before the tests run.
QTEST_MAIN(Grid)
#include "tst_grid.moc"
