/*
 * Drives the form with synthetic clicks and key presses, then compares grid text, column widths
 * and the red pixels of the highlight with values worked out here. A typical test puts phrases
 * into the list or straight into the cells, applies a word, and reads the cells back. Expected
 * highlights are held as a Look, a phrase split into before, match and after, from which checkRed
 * derives the pixel span that should be red. Expected widths are measured in the same fonts at run
 * time, so few of them are fixed numbers. Column comes first and row second wherever a cell is
 * addressed.
 */
#include <QtTest>

#include "U_Quorvel.h"
#include "support/vclmain.h"
#include "support/window.h"

using namespace vcl;

using namespace window;

using measure::layoutRect;

namespace {

// Widths in the grid's font, measured here: plain, and in the highlight's
// bold italic. Cells hold UTF-8.
QString shown(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
int plainWidth(const std::string &text) { return measure::width(measure::gridFont(), shown(text)); }
int boldItalicWidth(const std::string &text) { return measure::width(measure::highlightFont(), shown(text)); }

// The phrase goes in as three pieces because the match is measured in another font than the text
// around it; no single-font width of the whole phrase would do.
int highlightNeed(const Look &look)
{
    return measure::highlightNeed(shown(look.before), shown(look.match), shown(look.after));
}

// Where the highlight of look should be red in its cell, with a pixel for
// the slant of italic glyphs either side.
QString checkRed(const Look &look, const RedSpan &red)
{
    const QString shown = QString::fromStdString(look.phrase());
    // A phrase without a match must show no red at all, and one with a match must show some,
    // before the edges are worth comparing.
    if (look.match.empty())
        return red.empty() ? QString() : QStringLiteral("'%1' shows red").arg(shown);
    if (red.empty())
        return QStringLiteral("'%1' shows no red").arg(shown);
    // Text starts 4 pixels into the cell, and the right edge is the last red pixel, hence the - 1.
    // With 30 pixels of text before a 50 pixel match, red is expected from 34 to 83.
    const int from = 4 + plainWidth(look.before), to = from + boldItalicWidth(look.match) - 1;
    // Either edge may be off by up to 2 pixels: with 34 expected, 32 to 36 pass and 37 fails.
    if (std::abs(red.left - from) > 2 || std::abs(red.right - to) > 2)
        return QStringLiteral("'%1': red from %2 to %3, expected about %4 to %5")
            .arg(shown).arg(red.left).arg(red.right).arg(from).arg(to);
    // An empty string means the cell is right; callers hand anything else to QVERIFY2 as the
    // failure message.
    return {};
}

} // namespace

// Qt Test runs the private slots as tests, except init, cleanup and the _data slots, which supply
// rows to the test whose name they extend.
class Window : public window::Fixture {
    Q_OBJECT

private slots:
    // Runs before each test and again before each data row; if the window fails to show, the test
    // body is skipped.
    void init() { QVERIFY(showWindow()); }
    void cleanup() { closeWindow(); }

    void layout()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Highlight specified word in a grid cell"));
        QCOMPARE(grid()->geometry(), layoutRect(664, 488, 561, 201));
        QCOMPARE(form->FillWordsMemo->geometry(), layoutRect(672, 80, 385, 257));
        QCOMPARE(form->Memo1->geometry(), layoutRect(32, 16, 601, 633));
        QCOMPARE(form->FillWordEdt->geometry(), layoutRect(960, 416, 121, 31));
        QCOMPARE(form->RefillBtn->text(), QStringLiteral("Random grid refill"));
        QCOMPARE(form->LoadBtn->text(), QStringLiteral("Load phrase list"));
        QCOMPARE(form->SaveBtn->text(), QStringLiteral("Save phrase list"));
        QCOMPARE(form->FillWordEdt->Text(), std::string("Blueberry"));
        QCOMPARE(grid()->ColCount(), 2);
        QCOMPARE(grid()->RowCount(), 5);
        // Rows of 30 layout pixels: 24 logical ones and the grid line.
        QCOMPARE(grid()->CellRect(0, 1).Top - grid()->CellRect(0, 0).Top, 25);
        QCOMPARE(form->MaxColWidths().size(), size_t(2));
        // The bottom label spans the window; the panel takes the rest.
        QCOMPARE(form->StaticText1->height(), measure::px(23));
        QCOMPARE(form->StaticText1->width(), form->width());
        // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below
        // it: panel and label must meet with neither gap nor overlap.
        QCOMPARE(form->Panel1->geometry().bottom() + 1, form->StaticText1->geometry().top());
    }

    // A smaller window cuts the panel's controls off; the link stays along the bottom.
    void shrinkingCutsOffControls()
    {
        form->resize(300, 200);
        // The window system may apply a resize later, so this waits for the size before the child
        // geometry is read.
        QTRY_COMPARE(form->size(), QSize(300, 200));
        QCOMPARE(form->StaticText1->geometry().bottom(), 199);
        QCOMPARE(form->StaticText1->width(), 300);
        QCOMPARE(form->Panel1->height(), 200 - form->StaticText1->height());
        QCOMPARE(grid()->geometry(), layoutRect(664, 488, 561, 201));   // kept, though out of sight
    }

    void initialPhraseList()
    {
        QCOMPARE(listText(), defaultListText());
        QCOMPARE(form->FillWordsMemo->Lines()->Count(), 13);
    }

    void tabOrderAndFirstFocus()
    {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->Memo1));
        // Memo1 stands at both ends, so the last of the seven Tabs has to wrap round to the start.
        const QList<QWidget *> order = {form->Memo1, form->Grid1, form->FillWordsMemo, form->RefillBtn,
                                        form->LoadBtn, form->SaveBtn, form->FillWordEdt, form->Memo1};
        for (int i = 1; i < order.size(); ++i) {
            // The key goes to whichever widget has the focus, so a control that kept Tab for
            // itself would break the chain here.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
    }

    // At start-up the grid is filled from the list and "Blueberry" is applied:
    // red exactly where a cell's first "blueberry" stands as a whole word.
    void startUpFillsAndHighlights()
    {
        QCOMPARE(form->HighlightWord(), std::string("BLUEBERRY"));
        const std::vector<Look> looks = looksOf(defaultPhrases, defaultMarks.at("blueberry"));
        for (int c = 0; c < 2; ++c) {
            for (int r = 0; r < 5; ++r) {
                const std::string &s = grid()->Cell(c, r);
                // Which phrase a cell received is not known beforehand, so its expected look is
                // found by the cell's text.
                const auto look = std::find_if(looks.begin(), looks.end(), [&](const Look &l) { return l.phrase() == s; });
                // Has to come before look is dereferenced: a text from outside the list gives
                // looks.end(), and the failed check leaves the test.
                QVERIFY2(look != looks.end(), s.c_str());
                const QString wrong = checkRed(*look, redIn(*form, c, r));
                QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            }
            QVERIFY(grid()->ColWidth(c) >= form->MaxColWidths()[size_t(c)]);
        }
    }

    // The grid holds the first ten default phrases; each row lists those
    // the word highlights, marked; the others stay plain.
    void highlightFollowsTheWord_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QStringList>("marked");
        // Not "Banana blueberry split" (a letter follows), nor "very blue." (a full stop).
        QTest::newRow("blue") << QByteArray("blue") << QStringList{"[Blue] ice"};
        // Not inside "Icecream".
        QTest::newRow("ice") << QByteArray("ice") << QStringList{"Blue [ice]", "[Ice] cream"};
        QTest::newRow("first-occurrence-only") << QByteArray("cream")
                                               << QStringList{"Ice [cream]", "Whipped [cream]?"};
        // Delimiters inside the word are matched like other characters; only the neighbours of the
        // whole phrase count, here a space and an exclamation mark. The trailing space belongs to
        // the phrase, since cells are compared exactly.
        QTest::newRow("phrase") << QByteArray("no!, yes") << QStringList{"Yes! [no!, yes]!, no? no! "};
        QTest::newRow("delimiter-in-word") << QByteArray("YES!") << QStringList{"[Yes!] ", "[Yes!] no!, yes!, no? no! "};
        QTest::newRow("upper-case") << QByteArray("BLUEBERRY") << QStringList{"Banana [blueberry] split"};
        QTest::newRow("empty") << QByteArray("") << QStringList{};
    }
    void highlightFollowsTheWord()
    {
        QFETCH(QByteArray, word);
        QFETCH(QStringList, marked);
        const std::vector<std::string> phrases(defaultPhrases.begin(), defaultPhrases.begin() + 10);
        std::vector<std::string> marks;
        for (const QString &m : marked)
            marks.push_back(m.toStdString());
        std::string stray;
        // A mark that fits none of the ten phrases comes back in stray, so a slip in a row's data
        // is reported as such and not blamed on the grid.
        const std::vector<Look> looks = looksOf(phrases, marks, &stray);
        QVERIFY2(stray.empty(), ("marks no phrase of the grid: " + stray).c_str());
        fillGrid(phrases);
        applyWord(word.toStdString());
        for (int i = 0; i < 10; ++i) {
            const Look &look = looks[size_t(i)];
            // The phrases fill the grid column by column, five to each: number 7 stands in column
            // 1, row 2.
            QCOMPARE(grid()->Cell(i / 5, i % 5), look.phrase());
            const QString wrong = checkRed(look, redIn(*form, i / 5, i % 5));
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
    }

    void enterAppliesAndIsSwallowed()
    {
        fillGrid({"Blue ice", "Icecream"});
        form->FillWordEdt->setFocus();
        // Selecting the old word makes the typed one replace it instead of being added to it.
        form->FillWordEdt->selectAll();
        QTest::keyClicks(form->FillWordEdt, "ice");
        QCOMPARE(form->HighlightWord(), std::string("BLUEBERRY"));   // typing alone applies nothing
        QTest::keyClick(form->FillWordEdt, Qt::Key_Return);
        // The applied word is held in upper case, while the edit keeps what was typed.
        QCOMPARE(form->HighlightWord(), std::string("ICE"));
        QCOMPARE(form->FillWordEdt->Text(), std::string("ice"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->FillWordEdt));
        QVERIFY(showsRed(0, 0));
        QVERIFY(!showsRed(0, 1));
    }

    void clickAppliesEvenUnchanged()
    {
        fillGrid({"Blueberry icecream"});
        QTest::mouseClick(form->FillWordEdt, Qt::LeftButton);
        QCOMPARE(form->HighlightWord(), std::string("BLUEBERRY"));
        QVERIFY(showsRed(0, 0));
        // Changes the cell but not the word, so the second click applies the same word to a new
        // text.
        grid()->SetCell(0, 0, "blueberry pie");
        QTest::mouseClick(form->FillWordEdt, Qt::LeftButton);
        QVERIFY(showsRed(0, 0));
    }

    // A refill sets each column to its plain fit; applying a word widens to the
    // highlighted width + 12; a word matching nothing leaves it wide; the next
    // refill narrows it again. Widths are of characters, not of bytes.
    void columnsWidenAndNarrowAtRefill_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QByteArray>("marked");
        QTest::newRow("ascii") << QByteArray("Blueberry") << QByteArray("Best pie is [blueberry]");
        // The literals are split before the final e because a hex escape takes in every hex digit
        // that follows, and e is one.
        QTest::newRow("accents") << QByteArray("br\xC3\xBBl\xC3\xA9" "e")
                                 << QByteArray("Cr\xC3\xA8me [br\xC3\xBBl\xC3\xA9" "e] gla\xC3\xA7\xC3\xA9" "e");
        QTest::newRow("cjk") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC")
                             << QByteArray("\xE6\x9D\xB1\xE4\xBA\xAC [\xE6\x97\xA5\xE6\x9C\xAC] \xE8\xAA\x9E");
    }
    void columnsWidenAndNarrowAtRefill()
    {
        QFETCH(QByteArray, word);
        QFETCH(QByteArray, marked);
        const Look look = Look::parse(marked.toStdString());
        const std::string phrase = look.phrase();
        // With a single phrase in the list, a random refill can only put that phrase into all ten
        // cells, which makes the widths predictable.
        form->FillWordsMemo->Lines()->SetText(phrase + "\r\n");
        form->FillWordEdt->SetText(word.toStdString());
        QTest::mouseClick(form->RefillBtn, Qt::LeftButton);
        const int plain = plainWidth(phrase) + 4;
        const int highlighted = highlightNeed(look);
        // Were the two widths equal, the checks below could not tell a widened column from a
        // narrow one.
        QVERIFY(highlighted > plain);
        for (int c = 0; c < 2; ++c) {
            for (int r = 0; r < 5; ++r)
                QCOMPARE(grid()->Cell(c, r), phrase);
            QCOMPARE(grid()->ColWidth(c), highlighted);
        }
        const QString wrong = checkRed(look, redIn(*form, 0, 0));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        applyWord("nothing-matches");
        QCOMPARE(grid()->ColWidth(0), highlighted);

        // Keeps a word without matches in the edit for the refill, so that only the plain width is
        // left to fit.
        form->FillWordEdt->SetText("nothing-matches");
        QTest::mouseClick(form->RefillBtn, Qt::LeftButton);
        QCOMPARE(grid()->ColWidth(0), plain);
        QCOMPARE(grid()->ColWidth(1), plain);
    }

    void emptyListEmptiesCells()
    {
        form->FillWordsMemo->Lines()->SetText("");
        QTest::mouseClick(form->RefillBtn, Qt::LeftButton);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(grid()->Cell(i / 5, i % 5), std::string());
        // An empty text has width 0, which leaves just the 4 pixels added to plain text.
        QCOMPARE(grid()->ColWidth(0), 4);
        QCOMPARE(grid()->ColWidth(1), 4);
    }

    void longPhrasesAreCutWhenPicked()
    {
        const std::string line(5000, 'x');
        form->FillWordsMemo->Lines()->SetText(line);
        QTest::mouseClick(form->RefillBtn, Qt::LeftButton);
        // Of the 5000 bytes, 4096 reach the cell and 904 are dropped.
        QCOMPARE(grid()->Cell(0, 0), std::string(4096, 'x'));
        QCOMPARE(form->FillWordsMemo->Lines()->Get(0), line);   // the list keeps the whole line
    }

    void typingIntoACellWidensItsColumn()
    {
        // A one-letter phrase keeps the columns narrow, so the typed text is sure to need more
        // room.
        form->FillWordsMemo->Lines()->SetText("a\r\n");
        QTest::mouseClick(form->RefillBtn, Qt::LeftButton);
        const int before = grid()->ColWidth(0);
        grid()->setFocus();
        grid()->SetCurrent(0, 0);
        const std::string typed = "a much longer text typed in";
        // The first key opens the cell's editor; the rest go to whatever has the focus.
        for (char ch : typed)
            QTest::keyClick(QApplication::focusWidget(), ch);
        // No Enter is sent and the focus is not moved away first: each key has to reach the cell's
        // text at once.
        QCOMPARE(grid()->Cell(0, 0), typed);
        const int wide = plainWidth(typed) + 4;
        QVERIFY(wide > before);
        QCOMPARE(grid()->ColWidth(0), wide);
        // Shortening the text never narrows the column, nor touches maxcolwidths.
        const std::vector<int> need = form->MaxColWidths();
        // Ten of the 27 characters go, leaving "a much longer tex", which would fit a narrower
        // column.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QCOMPARE(grid()->ColWidth(0), wide);
        QCOMPARE(form->MaxColWidths(), need);
        // Editing a cell does not write back to the phrase list.
        QCOMPARE(listText(), std::string("a\r\n"));
    }
};

QUORVEL_TEST_MAIN(Window)
#include "tst_window.moc"
