/*
 * Drives the vcl controls, forms and Application as a user would, with mouse, key and window
 * events, and checks what the handlers receive and what the controls show afterwards. Qt Test
 * calls a slot ending in _data first, then runs the slot of the same name once per row of that
 * table. Tests that send input show their window and wait for it before the first event. Where a
 * modal box will open, a modal::Answer holding the replies is made before the call that opens it,
 * because that call returns only once the box is closed.
 */
#include <QMessageBox>
#include <QtTest>

#include "support/modal.h"
#include "support/vclmain.h"
#include "vcl/controls.h"
#include "files/exception.h"
#include "vcl/form.h"

using namespace vcl;

namespace {

// Counts paint events and draws nothing, so a test can tell exactly how many repaints were
// delivered.
class PaintCounter : public QWidget {
public:
    int paints = 0;
protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

class Controls : public QObject {
    Q_OBJECT
private slots:
    void titleRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/Quorvel" << "Quorvel";
        // The folder is dropped, the rest is cut at the first dot, and letters after the first
        // become small: "QUORVEL.EXE" gives "QUORVEL", then "Quorvel".
        QTest::newRow("upper-with-extension") << "/opt/QUORVEL.EXE" << "Quorvel";
        // Cutting at the last dot would leave "my.prog" here.
        QTest::newRow("cut-at-first-stop") << "/a/my.prog.exe" << "my";
        // The first letter is kept as it is, not made a capital: "x1Y" gives "x1y", not "X1y".
        QTest::newRow("first-letter-kept") << "/a/x1Y" << "x1y";
        QTest::newRow("no-folder") << "TOOL" << "Tool";
    }
    void titleRule()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(QString::fromStdString(titleFromExePath(path.toStdString())), title);
    }

    void fullStopRule_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("shown");
        // An empty text has no last character to judge and must stay empty, without a lone stop.
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("letter") << QByteArray("Stream write error") << QByteArray("Stream write error.");
        QTest::newRow("already-stop") << QByteArray("Done.") << QByteArray("Done.");
        // The last byte decides by its code: a stop (0x2E) is added only after a higher one. The
        // hyphen is 0x2D and gets none, while the slash is 0x2F and does.
        QTest::newRow("hyphen-below-stop") << QByteArray("a-") << QByteArray("a-");
        QTest::newRow("paren-below-stop") << QByteArray("(x)") << QByteArray("(x)");
        QTest::newRow("slash-above-stop") << QByteArray("a/") << QByteArray("a/.");
        QTest::newRow("quote-below-stop") << QByteArray("file \"x\"") << QByteArray("file \"x\"");
        // The last byte is 0xA9, which is negative where char is signed. Compared as a plain char
        // it would fall below the stop and none would be added.
        QTest::newRow("accent-last") << QByteArray("caf\xC3\xA9") << QByteArray("caf\xC3\xA9.");
        QTest::newRow("cjk-last") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC.");
    }
    void fullStopRule()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(withFullStop(text.toStdString())), shown);
    }

    // An error that ends a handler shows the error box, and the program goes on.
    void handlerErrorShowsBoxAndLoopGoesOn()
    {
        QWidget window;
        auto *button = new TButton(&window, "Go");
        int runs = 0;
        // Only the first click throws, so the second one can show that the handler still runs
        // after an error.
        button->OnClick = [&](TObject *) {
            ++runs;
            if (runs == 1)
                throw EFOpenError("Cannot open file \"/x\". No such file or directory");
        };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        modal::SeenBox seen;
        {
            // The steps run in this order: the box is read into seen while it is open, then Return
            // closes it. The reply must exist before the click, which does not come back until the
            // box is gone.
            modal::Answer reply{modal::readMessageBox(seen), modal::pressKey(Qt::Key_Return)};
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(seen.title, QString::fromStdString(Application->Title()));
        // The message ends in "y", so the box adds the full stop that fullStopRule describes.
        QCOMPARE(seen.text, QStringLiteral("Cannot open file \"/x\". No such file or directory."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs, 2);
    }

    // The title follows titleRule: the name has a small first letter, which is kept, and a
    // possible ".exe" is cut off.
    void titleIsExecutableName() { QCOMPARE(QString::fromStdString(Application->Title()), QStringLiteral("tst_controls")); }

    void editClick()
    {
        QWidget window;
        auto *other = new TEdit(&window);
        auto *edit = new TEdit(&window);
        // Both boxes start in the window's corner, so this one is moved down to keep them apart.
        edit->move(0, 40);
        int clicks = 0;
        edit->OnClick = [&](TObject *) { ++clicks; };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        // A double click as the system delivers it: press, release, press,
        // double-click, release (QTest's own mouseDClick sends only the third).
        QTest::mousePress(edit, Qt::LeftButton);
        QTest::mouseRelease(edit, Qt::LeftButton);
        QTest::mousePress(edit, Qt::LeftButton);
        QTest::mouseDClick(edit, Qt::LeftButton);
        QTest::mouseRelease(edit, Qt::LeftButton);
        // The five events together add one click, taking the count from 1 to 2.
        QCOMPARE(clicks, 2);
        QTest::mouseClick(edit, Qt::RightButton);
        QTest::mouseClick(edit, Qt::MiddleButton);
        QCOMPARE(clicks, 2);
        QTest::mousePress(edit, Qt::LeftButton);
        QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(edit->width() + 5, 2));   // released outside
        QCOMPARE(clicks, 2);
        // Tab order follows the order of creation, so Tab leads from other to edit. Gaining the
        // focus by keyboard must not count as a click.
        other->setFocus();
        QTest::keyClick(other, Qt::Key_Tab);
        QVERIFY(edit->hasFocus());
        QCOMPARE(clicks, 2);
    }

    // Text crosses to Qt and back whole, in any script.
    void editTextInEveryScript_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("accents") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC") << QStringLiteral("caf\u00E9 \u20AC");
        // The emoji takes four bytes in UTF-8 and two units in a QString, so a conversion working
        // unit by unit would break it.
        QTest::newRow("cjk-emoji") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80") << QStringLiteral("\u65E5\u672C \U0001F600");
        // Not taken for a byte-order mark and dropped.
        QTest::newRow("feff-first") << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("\uFEFFx");
    }
    void editTextInEveryScript()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QWidget window;
        auto *edit = new TEdit(&window);
        edit->SetText(bytes.toStdString());
        QCOMPARE(edit->text(), shown);
        // The way back is compared as bytes, so a lost or replaced byte shows even where the text
        // would look alike.
        QCOMPARE(QByteArray::fromStdString(edit->Text()), bytes);
    }

    void editKeyPress()
    {
        QWidget window;
        auto *edit = new TEdit(&window);
        std::string seen;
        // The handler gets the key by reference and its change decides what is typed: 0 drops the
        // key, and "a" becomes "b". It notes the key before changing it, so seen holds what was
        // pressed and the box holds what was let through.
        edit->OnKeyPress = [&](TObject *, char &key) {
            seen += key;
            if (key == '\r')
                key = 0;
            else if (key == 'a')
                key = 'b';
        };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        QTest::keyClicks(edit, "xa");
        // Return and the keypad's Enter both arrive as '\r', hence the two of them at the end of
        // the expected "xa\r\r".
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter);
        // A character beyond ASCII is more than one byte: it goes to the box
        // whole, past the handler.
        for (const QString &typed : {QStringLiteral("\u00E9"), QStringLiteral("\u65E5"), QStringLiteral("\U0001F600")}) {
            // The character travels as the text of one event with key code 0. The emoji is two
            // QString units in that single event and must not be split.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, typed);
            QApplication::sendEvent(edit, &key);
        }
        QCOMPARE(QByteArray::fromStdString(seen), QByteArray("xa\r\r"));
        QCOMPARE(QByteArray::fromStdString(edit->Text()), QByteArray("xb\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"));
        // Enter must not move the focus out of the box.
        QVERIFY(edit->hasFocus());
    }

    // The keys that press a focused button; Enter is no default-button key.
    void buttonKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("presses");
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        // The keypad's Enter carries KeypadModifier by itself, so that modifier alone must not
        // stop the press.
        QTest::newRow("keypad-enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
        QTest::newRow("shift-return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
        // With the keypad flag set aside, Ctrl remains, and that is enough to refuse the press.
        QTest::newRow("ctrl-keypad-enter") << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << false;
        QTest::newRow("letter") << int(Qt::Key_G) << int(Qt::NoModifier) << false;
    }
    void buttonKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, presses);
        QWidget window;
        auto *button = new TButton(&window, "Go");
        int clicks = 0;
        button->OnClick = [&](TObject *) { ++clicks; };
        window.show();
        // Keyboard focus needs an active window, so being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus();
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Enter presses as a click is animated: the press shows for a moment
        // and the click comes as it ends. A key that does not press leaves the
        // button up, so no click can follow.
        if (presses) {
            QTRY_COMPARE(clicks, 1);
        } else {
            QVERIFY(!button->isDown());
            QCOMPARE(clicks, 0);
        }
    }

    void buttonTakesFocusWhenClicked()
    {
        QWidget window;
        auto *edit = new TEdit(&window);
        auto *button = new TButton(&window, "Go");
        button->move(0, 40);
        bool focusedWhenRun = false;
        // The focus is read inside the handler, because a check after the click would also pass if
        // the focus moved only once the handler had run.
        button->OnClick = [&](TObject *) { focusedWhenRun = button->hasFocus(); };
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(focusedWhenRun);
        QVERIFY(button->focusPolicy() & Qt::ClickFocus);
    }

    void staticTextAndPanelTakeNoFocus()
    {
        QWidget window;
        // These children live on the stack and are declared after their window, so they are
        // destroyed before it. In the other order the window would delete them itself and they
        // would be destroyed twice.
        TStaticText text(&window, "credit");
        TPanel panel(&window);
        QCOMPARE(text.focusPolicy(), Qt::NoFocus);
        QCOMPARE(panel.focusPolicy(), Qt::NoFocus);
        QCOMPARE(text.cursor().shape(), Qt::PointingHandCursor);
        int clicks = 0;
        text.OnClick = [&](TObject *) { ++clicks; };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(&text, Qt::LeftButton);
        QTest::mouseClick(&text, Qt::RightButton);
        // Only the left click counts; the right one adds nothing.
        QCOMPARE(clicks, 1);
    }

    void labelSizesItselfToWrappedText()
    {
        QWidget window;
        TLabel label(&window, "Master phrase list (Text below may be edited for additional testing)");
        // A height of 10 cannot hold the text. Sizing must keep the width of 120, at which the
        // text wraps, and grow the height alone.
        label.setGeometry(0, 0, 120, 10);
        label.SetWordWrap(true);
        label.SetAutoSize(true);
        QCOMPARE(label.width(), 120);
        QVERIFY(label.height() > label.fontMetrics().height() * 2);
    }

    // Activation is raised once: not again after a modal box or a switch away and back.
    void formActivatesOnce()
    {
        TForm form;
        form.resize(200, 100);
        int activations = 0;
        // Set before show(), since the one activation comes with the first showing and would
        // otherwise be missed.
        form.OnActivate = [&](TObject *) { ++activations; };
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(activations, 1);

        {
            modal::Answer reply{modal::pressKey(Qt::Key_Return)};
            // The box takes the activation from the form and gives it back when Return closes it,
            // which must not raise the event again.
            QMessageBox::information(&form, "t", "x");
            QVERIFY2(reply.ok(), reply.why());
        }
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.showMinimized();
        form.showNormal();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(activations, 1);
    }

    void formCloseQuery()
    {
        TForm form;
        bool allow = false;
        int asked = 0;
        form.OnCloseQuery = [&](TObject *, bool &canClose) {
            ++asked;
            canClose = allow;
        };
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        allow = true;
        QVERIFY(form.close());
        // One question for the refused close and one for the allowed close.
        QCOMPARE(asked, 2);

        // A query that fails keeps the window open.
        form.show();
        form.OnCloseQuery = [](TObject *, bool &) { throw Exception("broken"); };
        // The exception ends in an error box, which opens inside close(), so its reply has to be
        // ready first.
        modal::Answer reply{modal::pressKey(Qt::Key_Return)};
        QVERIFY(!form.close());
        QVERIFY2(reply.ok(), reply.why());
        QVERIFY(form.isVisible());
    }

    void creationEventAfterConstruction()
    {
        struct Built : TForm {
            // The start value of -1 tells a handler that never ran from one that ran and found no
            // button, which would give 0.
            int seenChildren = -1;
            Built()
            {
                new TButton(this, "a");
                // The handler is set at the end of the constructor, so an event raised any earlier
                // finds none and leaves seenChildren at -1.
                OnCreate = [this](TObject *) { seenChildren = int(findChildren<TButton *>().size()); };
            }
        } *built = nullptr;
        // The pointer goes in null and comes back holding the new form, which is read on the next
        // line.
        Application->CreateForm(built);
        QCOMPARE(built->seenChildren, 1);
        QCOMPARE(Application->MainForm(), static_cast<TForm *>(built));
    }

    void processMessagesRunsPendingRepaints()
    {
        PaintCounter w;
        w.resize(50, 50);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Clears the repaints left over from showing the window, so the count taken next is
        // steady.
        Application->ProcessMessages();
        const int before = w.paints;
        // update() only queues a repaint. One ProcessMessages call must deliver it before
        // returning, and exactly once.
        w.update();
        Application->ProcessMessages();
        QCOMPARE(w.paints, before + 1);
    }
};

QUORVEL_TEST_MAIN(Controls)
#include "tst_controls.moc"
