// The window's shortcuts: Ctrl+O loads, Ctrl+S saves and Ctrl+Q closes,
// wherever the keyboard focus is in the window, with the same questions
// and dialogs as the buttons and the close box.
#include <QAccessible>
#include <QMessageBox>
#include <QtTest>

#include "U_Quorvel.h"
#include "support/files.h"
#include "support/modal.h"
#include "support/vclmain.h"
#include "support/window.h"

using namespace vcl;

namespace {

const modal::Step &question = window::saveFirstQuestion;

modal::Step dialogTitled(const QString &title)
{
    return modal::inspect([title](QWidget *w) -> QString {
        if (w->windowTitle() != title)
            return QStringLiteral("expected the dialog \"%1\", got ").arg(title) + modal::describe(w);
        return {};
    });
}

} // namespace

class Keys : public window::Fixture {
    Q_OBJECT

    // Puts the keyboard focus on a control by name; "Editor" is the grid's
    // cell editor with some text typed into it.
    void focusOn(const QByteArray &place)
    {
        const std::map<QByteArray, QWidget *> controls = {
            {"Memo1", form->Memo1},     {"Grid1", grid()},          {"FillWordsMemo", form->FillWordsMemo},
            {"RefillBtn", form->RefillBtn}, {"LoadBtn", form->LoadBtn}, {"SaveBtn", form->SaveBtn},
            {"FillWordEdt", form->FillWordEdt}, {"Editor", grid()}};
        controls.at(place)->setFocus();
        if (place == "Editor") {
            grid()->SetCurrent(1, 2);
            for (char ch : std::string("typed"))
                QTest::keyClick(QApplication::focusWidget(), ch);
            QVERIFY(grid()->EditorMode());
        }
    }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        QVERIFY(showWindow());
    }
    void cleanup() { closeWindow(); }

    void shortcutsWorkWhereverTheFocusIs_data()
    {
        QTest::addColumn<QByteArray>("place");
        QTest::addColumn<QByteArray>("key");
        for (const char *place : {"Memo1", "Grid1", "Editor", "FillWordsMemo", "RefillBtn", "LoadBtn", "SaveBtn", "FillWordEdt"})
            for (const char *key : {"O", "S", "Q"})
                QTest::addRow("%s-ctrl-%s", place, key) << QByteArray(place) << QByteArray(key);
    }
    void shortcutsWorkWhereverTheFocusIs()
    {
        QFETCH(QByteArray, place);
        QFETCH(QByteArray, key);
        const QString file = path("list.txt");
        writeFile(file, "Loaded one\r\nLoaded two\r\n");
        // Unsaved edits: the load and the close ask first.
        form->FillWordsMemo->Lines()->SetText("Edited\r\n");
        QVERIFY(form->Modified());
        const std::string note = form->Memo1->Lines()->Text();
        focusOn(place);
        QWidget *focused = place == "Editor" ? grid() : QApplication::focusWidget();

        const Qt::Key k = key == "O" ? Qt::Key_O : key == "S" ? Qt::Key_S : Qt::Key_Q;
        if (key == "O") {
            modal::Answer reply{question, modal::pressButton("&No"), dialogTitled("Load Plrase list"),
                                modal::typePath(file)};
            QTest::keyClick(QApplication::focusWidget(), k, Qt::ControlModifier);
            QVERIFY2(reply.ok(), reply.why());
            QCOMPARE(listText(), std::string("Loaded one\r\nLoaded two\r\n"));
        } else if (key == "S") {
            const QString target = path("saved.txt");
            modal::Answer reply{dialogTitled("Save Phrase list"), modal::typePath(target)};
            QTest::keyClick(QApplication::focusWidget(), k, Qt::ControlModifier);
            QVERIFY2(reply.ok(), reply.why());
            QCOMPARE(readFile(target), std::string("Edited\r\n"));
            QVERIFY(!form->Modified());
            if (place == "Editor")
                QCOMPARE(grid()->Cell(1, 2), std::string("typed"));   // the cell keeps what was typed
        } else {
            modal::Answer reply{question, modal::pressButton("&No")};
            QTest::keyClick(QApplication::focusWidget(), k, Qt::ControlModifier);
            QVERIFY2(reply.ok(), reply.why());
            QVERIFY(!form->isVisible());
            return;
        }
        // The cell editor closed first; the focus is back where it was once
        // the window is active again (offscreen, nothing activates it).
        QVERIFY(!grid()->EditorMode());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), focused);
        // The key reached no control as typing.
        QCOMPARE(form->Memo1->Lines()->Text(), note);
        // A load puts the first word of its top-left cell there, either line's.
        QCOMPARE(form->FillWordEdt->Text(), std::string(key == "O" ? "Loaded" : "Blueberry"));
    }

    // Ctrl+Q asks as the close box does: Cancel keeps the window and the edits.
    void quitKeyAsksFirst()
    {
        form->FillWordsMemo->setFocus();
        QTest::keyClick(form->FillWordsMemo, 'x');
        const std::string edited = listText();
        {
            modal::Answer reply{question, modal::pressButton("Cancel")};
            QTest::keyClick(form->FillWordsMemo, Qt::Key_Q, Qt::ControlModifier);
            QVERIFY2(reply.ok(), reply.why());
        }
        QVERIFY(form->isVisible());
        QCOMPARE(listText(), edited);
        QVERIFY(form->Modified());
    }

    void tooltipsNameTheKeys()
    {
        QCOMPARE(form->LoadBtn->toolTip(), QStringLiteral("Load phrase list (Ctrl+O)"));
        QCOMPARE(form->SaveBtn->toolTip(), QStringLiteral("Save phrase list (Ctrl+S)"));
        QCOMPARE(form->LoadBtn->text(), QStringLiteral("Load phrase list"));
        QCOMPARE(form->SaveBtn->text(), QStringLiteral("Save phrase list"));
        // A screen reader reads them out with the button.
        const auto keysOf = [](QWidget *w) {
            QAccessibleActionInterface *a = QAccessible::queryAccessibleInterface(w)->actionInterface();
            return a ? a->keyBindingsForAction(QAccessibleActionInterface::pressAction()) : QStringList();
        };
        QCOMPARE(keysOf(form->LoadBtn), QStringList{QStringLiteral("Ctrl+O")});
        QCOMPARE(keysOf(form->SaveBtn), QStringList{QStringLiteral("Ctrl+S")});
    }
};

QUORVEL_TEST_MAIN(Keys)
#include "tst_keys.moc"
