// Driving the whole window offscreen and reading what its grid shows, for
// the window's tests.
#pragma once

#include <QAccessible>
#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "U_Quorvel.h"
#include "support/celllook.h"
#include "support/measure.h"
#include "support/modal.h"
#include "support/phrases.h"

namespace window {

using ::defaultPhrases;
using ::Look;

// The highlight's red, with room for the edges of anti-aliased glyphs.
inline bool isHighlightRed(QRgb p) { return qRed(p) >= 200 && qGreen(p) <= 90 && qBlue(p) <= 90; }

// Column after column, row after row; cells past the list are emptied.
inline void fillGrid(TForm1 &form, const std::vector<std::string> &cells)
{
    for (int i = 0; i < 10; ++i)
        form.Grid1->SetCell(i / 5, i % 5, i < int(cells.size()) ? cells[size_t(i)] : std::string());
}

// Types the word into the highlight box and clicks it, as a user applies it.
inline void applyWord(TForm1 &form, const std::string &word)
{
    form.FillWordEdt->SetText(word);
    QTest::mouseClick(form.FillWordEdt, Qt::LeftButton);
}

// The columns of the grid cell (c, r), in logical pixels from the cell's
// left edge, that show highlight red; empty when none does.
struct RedSpan {
    int left = -1, right = -1;   // inclusive
    bool empty() const { return left < 0; }
};

inline RedSpan redIn(TForm1 &form, int c, int r)
{
    const QImage shot = form.Grid1->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QRect cell = vcl::toQRect(form.Grid1->CellRect(c, r));
    const QRect area = QRect(cell.topLeft() * dpr, cell.size() * dpr).intersected(shot.rect());
    RedSpan span;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!isHighlightRed(shot.pixel(x, y)))
                continue;
            const int at = int((x - area.left()) / dpr);
            span.left = span.empty() ? at : std::min(span.left, at);
            span.right = std::max(span.right, at);
        }
    }
    return span;
}

// A step of modal::Answer: the question asked before unsaved edits are lost
// stands open (it stays open; the next step answers it).
inline const modal::Step saveFirstQuestion = modal::inspect([](QWidget *w) -> QString {
    auto *box = qobject_cast<QMessageBox *>(w);
    if (!box || box->text() != QStringLiteral("Save phrase list first?") || box->windowTitle() != QStringLiteral("Confirm"))
        return QStringLiteral("expected the question \"Save phrase list first?\", got ") + modal::describe(w);
    return {};
});

// The window tests' base: a fresh window per test, made as the program makes
// it, and a folder of the test's own for the lists it loads and saves. The
// test class derives from it and calls showWindow() from init() (or where it
// wants the window) and closeWindow() from cleanup():
//
//     class Window : public window::Fixture {
//         Q_OBJECT
//     private slots:
//         void init() { QVERIFY(showWindow()); }
//         void cleanup() { closeWindow(); }
class Fixture : public QObject {
protected:
    std::unique_ptr<TForm1> form;
    // Made with the test object; the tests that use it check it is valid.
    QTemporaryDir dir;

    // A file of that name in the test's folder.
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Creates, shows and activates the window; false when it never became
    // active. An X server without a window manager activates only on request.
    [[nodiscard]] bool showWindow()
    {
        form = std::make_unique<TForm1>();
        form->DoCreate();
        form->show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }
    // Rejects any box a failed test left open, then destroys the window.
    void closeWindow()
    {
        modal::dismissAll();
        form.reset();
    }

    // Loads or saves the phrase list through its button and the file dialog,
    // the path typed in; a save that took leaves the list unmodified.
    void loadList(const QString &path)
    {
        modal::Answer reply{modal::typePath(path)};
        QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
        QVERIFY2(reply.ok(), reply.why());
    }
    void saveList(const QString &path)
    {
        modal::Answer reply{modal::typePath(path)};
        QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
        QVERIFY2(reply.ok(), reply.why());
        QVERIFY(!form->Modified());
    }

    // The phrase list as its box holds it.
    std::string listText() const { return form->FillWordsMemo->Lines()->Text(); }
    vcl::TStringGrid *grid() const { return form->Grid1; }
    void fillGrid(const std::vector<std::string> &cells) { window::fillGrid(*form, cells); }
    void applyWord(const std::string &word) { window::applyWord(*form, word); }
    bool showsRed(int c, int r) const { return !redIn(*form, c, r).empty(); }
    // The grid cell (c, r) as assistive technology reads it: row first there.
    QAccessibleInterface *cell(int c, int r) const
    {
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(form->Grid1);
        return table && table->tableInterface() ? table->tableInterface()->cellAt(r, c) : nullptr;
    }
};

} // namespace window
