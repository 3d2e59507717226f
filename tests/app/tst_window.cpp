#include <QtTest>

#include <memory>

#include "U_Quorvel.h"
#include "core/textrules.h"
#include "support/vclmain.h"
#include "vcl/metrics.h"

using namespace vcl;

namespace {

const std::vector<std::string> defaultPhrases = {
    "Blue ice", "Ice cream", "Icecream", "Banana blueberry split", "Very ripe banana",
    "Whipped cream?", "Yes! ", "No icecream today", "Today I'm very blue.",
    "Yes! no!, yes!, no? no! ", "Blueberry icecream", "Best pie is blueberry",
    "blueberry is very blue "};

bool isHighlightRed(QRgb p) { return qRed(p) >= 200 && qGreen(p) <= 90 && qBlue(p) <= 90; }

int redPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += isHighlightRed(image.pixel(x, y));
    return n;
}

// Width the painter needs for a highlighted text: its pieces plus 12.
int highlightedWidth(TCanvas *canvas, std::string_view s, std::string_view word)
{
    const auto pieces = quorvel::findHighlight(s, quorvel::upperCase(word));
    if (!pieces)
        return 0;
    TFont *f = canvas->Font();
    const TFontStyles saved = f->Style();
    int w = canvas->TextWidth(pieces->before) + canvas->TextWidth(pieces->after);
    f->SetStyle(TFontStyles(TFontStyle::Bold) | TFontStyle::Italic);
    w += canvas->TextWidth(pieces->match);
    f->SetStyle(saved);
    return w + 12;
}

} // namespace

class Window : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    TStringGrid *grid() const { return form->Grid1; }

    // What the grid shows: red pixels per cell.
    int redIn(int c, int r) const
    {
        const QImage shot = grid()->viewport()->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        const QRect cell = toQRect(grid()->CellRect(c, r));
        return redPixels(shot, QRect(cell.topLeft() * dpr, cell.size() * dpr));
    }

    void applyWord(const std::string &word)
    {
        form->FillWordEdt->SetText(word);
        QTest::mouseClick(form->FillWordEdt, Qt::LeftButton);
    }

    void fillGrid(const std::vector<std::string> &cells)
    {
        for (int i = 0; i < 10; ++i)
            grid()->SetCell(i / 5, i % 5, i < int(cells.size()) ? cells[size_t(i)] : std::string());
    }

private slots:
    void init()
    {
        form = std::make_unique<TForm1>();
        form->DoCreate();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() { form.reset(); }

    void layout()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Highlight specified word in a grid cell"));
        QCOMPARE(grid()->geometry(), px(664, 488, 561, 201));
        QCOMPARE(form->FillWordsMemo->geometry(), px(672, 80, 385, 257));
        QCOMPARE(form->Memo1->geometry(), px(32, 16, 601, 633));
        QCOMPARE(form->FillWordEdt->geometry(), px(960, 416, 121, 31));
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
        QCOMPARE(form->StaticText1->height(), px(23));
        QCOMPARE(form->StaticText1->width(), form->width());
        QCOMPARE(form->Panel1->geometry().bottom() + 1, form->StaticText1->geometry().top());
    }

    // A smaller window cuts the panel's controls off; the link stays along the bottom.
    void shrinkingCutsOffControls()
    {
        form->resize(300, 200);
        QTRY_COMPARE(form->size(), QSize(300, 200));
        QCOMPARE(form->StaticText1->geometry().bottom(), 199);
        QCOMPARE(form->StaticText1->width(), 300);
        QCOMPARE(form->Panel1->height(), 200 - form->StaticText1->height());
        QCOMPARE(grid()->geometry(), px(664, 488, 561, 201));   // kept, though out of sight
    }

    void initialPhraseList()
    {
        std::string expected;
        for (const auto &line : defaultPhrases)
            expected += line + "\r\n";
        QCOMPARE(form->FillWordsMemo->Lines()->Text(), expected);
        QCOMPARE(form->FillWordsMemo->Lines()->Count(), 13);
    }

    void tabOrderAndFirstFocus()
    {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->Memo1));
        const QList<QWidget *> order = {form->Memo1, form->Grid1, form->FillWordsMemo, form->RefillBtn,
                                        form->LoadBtn, form->SaveBtn, form->FillWordEdt, form->Memo1};
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
    }

    // At start-up the grid is filled from the list and "Blueberry" is applied:
    // red exactly where a cell's first "blueberry" stands as a whole word.
    void startUpFillsAndHighlights()
    {
        QCOMPARE(form->HighlightWord(), std::string("BLUEBERRY"));
        for (int c = 0; c < 2; ++c) {
            for (int r = 0; r < 5; ++r) {
                const std::string &s = grid()->Cell(c, r);
                QVERIFY2(std::find(defaultPhrases.begin(), defaultPhrases.end(), s) != defaultPhrases.end(), s.c_str());
                const bool expected = quorvel::findHighlight(s, "BLUEBERRY").has_value();
                QVERIFY2((redIn(c, r) > 0) == expected, s.c_str());
            }
            QVERIFY(grid()->ColWidth(c) >= form->MaxColWidths()[size_t(c)]);
        }
    }

    void highlightFollowsTheWord_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::newRow("blue") << QByteArray("blue");
        QTest::newRow("ice") << QByteArray("ice");
        QTest::newRow("phrase") << QByteArray("no!, yes");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("blueberry") << QByteArray("BLUEBERRY");
    }
    void highlightFollowsTheWord()
    {
        QFETCH(QByteArray, word);
        fillGrid(defaultPhrases);
        applyWord(word.toStdString());
        for (int i = 0; i < 10; ++i) {
            const std::string &s = grid()->Cell(i / 5, i % 5);
            const bool expected = quorvel::findHighlight(s, quorvel::upperCase(word.toStdString())).has_value();
            QVERIFY2((redIn(i / 5, i % 5) > 0) == expected, s.c_str());
        }
    }

    void enterAppliesAndIsSwallowed()
    {
        fillGrid({"Blue ice", "Icecream"});
        form->FillWordEdt->setFocus();
        form->FillWordEdt->selectAll();
        QTest::keyClicks(form->FillWordEdt, "ice");
        QCOMPARE(form->HighlightWord(), std::string("BLUEBERRY"));   // typing alone applies nothing
        QTest::keyClick(form->FillWordEdt, Qt::Key_Return);
        QCOMPARE(form->HighlightWord(), std::string("ICE"));
        QCOMPARE(form->FillWordEdt->Text(), std::string("ice"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->FillWordEdt));
        QVERIFY(redIn(0, 0) > 0);
        QCOMPARE(redIn(0, 1), 0);
    }

    void clickAppliesEvenUnchanged()
    {
        fillGrid({"Blueberry icecream"});
        QTest::mouseClick(form->FillWordEdt, Qt::LeftButton);
        QCOMPARE(form->HighlightWord(), std::string("BLUEBERRY"));
        QVERIFY(redIn(0, 0) > 0);
        grid()->SetCell(0, 0, "blueberry pie");
        QTest::mouseClick(form->FillWordEdt, Qt::LeftButton);
        QVERIFY(redIn(0, 0) > 0);
    }

    // A refill sets each column to its plain fit; applying a word widens to the
    // highlighted width + 12; a word matching nothing leaves it wide; the next
    // refill narrows it again.
    void columnsWidenAndNarrowAtRefill()
    {
        const std::string phrase = "Best pie is blueberry";
        form->FillWordsMemo->Lines()->SetText(phrase + "\r\n");
        QTest::mouseClick(form->RefillBtn, Qt::LeftButton);
        TCanvas *canvas = grid()->Canvas();
        const int plain = canvas->TextWidth(phrase) + 4;
        const int highlighted = highlightedWidth(canvas, phrase, "blueberry");
        QVERIFY(highlighted > plain);
        for (int c = 0; c < 2; ++c) {
            for (int r = 0; r < 5; ++r)
                QCOMPARE(grid()->Cell(c, r), phrase);
            QCOMPARE(grid()->ColWidth(c), highlighted);
        }

        applyWord("nothing-matches");
        QCOMPARE(grid()->ColWidth(0), highlighted);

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
        QCOMPARE(grid()->ColWidth(0), 4);
        QCOMPARE(grid()->ColWidth(1), 4);
    }

    void longPhrasesAreCutWhenPicked()
    {
        const std::string line(5000, 'x');
        form->FillWordsMemo->Lines()->SetText(line);
        QTest::mouseClick(form->RefillBtn, Qt::LeftButton);
        QCOMPARE(grid()->Cell(0, 0), std::string(4096, 'x'));
        QCOMPARE(form->FillWordsMemo->Lines()->Get(0), line);   // the list keeps the whole line
    }

    void typingIntoACellWidensItsColumn()
    {
        form->FillWordsMemo->Lines()->SetText("a\r\n");
        QTest::mouseClick(form->RefillBtn, Qt::LeftButton);
        const int before = grid()->ColWidth(0);
        grid()->setFocus();
        grid()->SetCurrent(0, 0);
        const std::string typed = "a much longer text typed in";
        // The first key opens the cell's editor; the rest go to whatever has the focus.
        for (char ch : typed)
            QTest::keyClick(QApplication::focusWidget(), ch);
        QCOMPARE(grid()->Cell(0, 0), typed);
        const int wide = grid()->Canvas()->TextWidth(typed) + 4;
        QVERIFY(wide > before);
        QCOMPARE(grid()->ColWidth(0), wide);
        // Shortening the text never narrows the column, nor touches maxcolwidths.
        const std::vector<int> need = form->MaxColWidths();
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QCOMPARE(grid()->ColWidth(0), wide);
        QCOMPARE(form->MaxColWidths(), need);
        QCOMPARE(form->FillWordsMemo->Lines()->Text(), std::string("a\r\n"));
    }
};

QUORVEL_TEST_MAIN(Window)
#include "tst_window.moc"
