// The phrase list's files and the question before unsaved edits are lost,
// driven through the window's buttons and the real boxes and dialogs.
#include <QAccessible>
#include <QClipboard>
#include <QMimeData>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include "U_Quorvel.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/modal.h"
#include "support/phrases.h"
#include "support/vclmain.h"
#include "support/window.h"

using namespace vcl;

using modal::NoBox;

namespace {

// A reference, so nothing is copied while statics are still being initialized. It goes first in a
// reply wherever unsaved edits are at stake, and the step after it is the answer.
const modal::Step &question = window::saveFirstQuestion;

} // namespace

class Files : public window::Fixture {
    Q_OBJECT

    void edit()
    {
        // One typed character goes through the memo's own key handling, so the form is marked
        // modified the way a user's typing marks it.
        form->FillWordsMemo->setFocus();
        QTest::keyClick(form->FillWordsMemo, 'x');
        QVERIFY(form->Modified());
    }

    // Ten cells in a fixed order, for comparing before and after: i = 7 reads Cell(1, 2).
    std::vector<std::string> cells() const
    {
        std::vector<std::string> all;
        for (int i = 0; i < 10; ++i)
            all.push_back(form->Grid1->Cell(i / 5, i % 5));
        return all;
    }

private slots:
    // A window that started out modified would make the tests of the question meaningless, so that
    // is ruled out before each one.
    void init()
    {
        QVERIFY(dir.isValid());
        QVERIFY(showWindow());
        QVERIFY(!form->Modified());
    }
    // QtTest calls this after a failed test too, so a check that returned early leaves no window
    // behind for the next test.
    void cleanup() { closeWindow(); }

    void closingUneditedAsksNothing()
    {
        // Set up before the close, because a modal box would hold close() until it was answered.
        NoBox watch;
        QVERIFY(form->close());
        QVERIFY2(watch.seen.isEmpty(), qPrintable(watch.seen));
    }

    // How the question is answered, step by step after it.
    void closingEditedAsks_data()
    {
        // The steps here leave out the question itself, which the test puts in front. The other
        // columns are what close() returns, whether the form is still modified, and whether the
        // target file exists afterwards.
        QTest::addColumn<QList<modal::Step>>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("modifiedAfter");
        QTest::addColumn<bool>("saved");
        // Must be the same name as in the test function, which looks for the saved file there.
        const QString target = path("saved.txt");
        QTest::newRow("no") << QList{modal::pressButton("&No")} << true << false << false;
        QTest::newRow("cancel") << QList{modal::pressButton("Cancel")} << false << true << false;
        QTest::newRow("escape") << QList{modal::pressEscape()} << false << true << false;
        QTest::newRow("close-box") << QList{modal::closeWindow()} << false << true << false;
        QTest::newRow("yes-then-save") << QList{modal::pressButton("&Yes"), modal::typePath(target)} << true << false
                                       << true;
        // Yes, then the save dialog cancelled: the edits the user wanted kept stay.
        QTest::newRow("yes-then-cancel-dialog") << QList{modal::pressButton("&Yes"), modal::cancelDialog()} << false
                                                << true << false;
    }
    void closingEditedAsks()
    {
        QFETCH(QList<modal::Step>, answer);
        QFETCH(bool, closes);
        QFETCH(bool, modifiedAfter);
        QFETCH(bool, saved);
        const QString target = path("saved.txt");
        // Without this, the file from "yes-then-save" would still exist when
        // "yes-then-cancel-dialog" runs, and that row expects none.
        QFile::remove(target);   // an earlier row's save
        edit();
        const std::string edited = listText();
        // For "yes-then-save" this gives three steps: the question, the Yes button, then the path
        // typed into the save dialog.
        std::vector<modal::Step> steps{question};
        steps.insert(steps.end(), answer.begin(), answer.end());
        // The reply has to be ready before close() is called, since that call does not return
        // while a box is open.
        modal::Answer reply(std::move(steps));
        // The result is kept and compared only after the reply is checked, so a box that did not
        // appear as expected is reported with its own reason first.
        const bool closed = form->close();
        QVERIFY2(reply.ok(), reply.why());
        QCOMPARE(closed, closes);
        QCOMPARE(form->Modified(), modifiedAfter);
        // Holds for No as well: giving the edits up clears the mark but does not put the old text
        // back.
        QCOMPARE(listText(), edited);
        QCOMPARE(QFile::exists(target), saved);
        if (saved)
            QCOMPARE(readFile(target), edited);
    }

    void savingWritesTheListExactly()
    {
        const std::string initial = listText();
        QCOMPARE(initial, defaultListText());
        const QString target = path("default");   // typed without an extension
        saveList(target);
        QCOMPARE(readFile(target + ".txt"), initial);

        // Edits, then a save: no longer modified, and the file holds the edits.
        edit();
        // This save goes onto the file the first one made, so replacing existing content is
        // covered too.
        saveList(target + ".txt");
        QCOMPARE(readFile(target + ".txt"), listText());
    }

    void loadingSeedsTheFirstWord_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("firstWord");
        // The leading space is skipped and the "!" ends the word, leaving "Yes", while the cells
        // keep the whole line " Yes! no!".
        QTest::newRow("leading-space") << QByteArray(" Yes! no!\n") << QByteArray("Yes");
        QTest::newRow("two-words") << QByteArray("Blue ice") << QByteArray("Blue");
        // With no word in the line the fill word is empty, yet the cells still show "?!".
        QTest::newRow("only-delims") << QByteArray("?!\r\n") << QByteArray("");
        QTest::newRow("empty-file") << QByteArray("") << QByteArray("");
    }
    void loadingSeedsTheFirstWord()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, firstWord);
        const QString source = path("list.txt");
        writeFile(source, view(file));
        loadList(source);

        // The first line without its break. For "Blue ice" no break is found, so find_first_of
        // gives npos and substr takes the whole text; an empty file gives an empty line.
        const std::string line = file.toStdString().substr(0, file.toStdString().find_first_of("\r\n"));
        for (const std::string &cell : cells())
            QCOMPARE(cell, line);
        QCOMPARE(form->FillWordEdt->Text(), firstWord.toStdString());
        QCOMPARE(form->HighlightWord(), firstWord.toUpper().toStdString());   // ASCII words
        // Loading replaces the memo's text, but that must not count as an edit.
        QVERIFY(!form->Modified());
        QCOMPARE(form->SaveDialog1->FileName(), source.toStdString());
    }

    // A load while edited asks first; Cancel abandons it before the dialog.
    void loadingEditedAsksFirst()
    {
        edit();
        const std::string edited = listText();
        {
            // Were the open dialog shown after Cancel, the last step would cancel it.
            modal::Answer reply{question, modal::pressButton("Cancel"), modal::cancelDialog()};
            QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
            // The check is reversed on purpose: the question and Cancel use up two steps, and the
            // third must be left over because no dialog came.
            QVERIFY2(!reply.ok(), "the open dialog was shown after Cancel");
        }
        QCOMPARE(listText(), edited);
        QVERIFY(form->Modified());

        // No gives the edits up: a cancelled dialog then leaves them unmarked.
        {
            // No clears the mark before the dialog opens, so cancelling the dialog leaves the
            // edited text in place but unmarked.
            modal::Answer reply{question, modal::pressButton("&No"), modal::cancelDialog()};
            QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(listText(), edited);
        QVERIFY(!form->Modified());
    }

    // Another encoding chosen for a loaded, edited list asks as a load does:
    // Cancel keeps the edits, No reads the file again in the encoding.
    void anEncodingChosenForAnEditedListAsksFirst()
    {
        const QString source = path("russian.txt");
        writeFile(source, "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0\r\n");
        loadList(source);
        edit();
        const std::string edited = listText();
        {
            modal::Answer reply{question, modal::pressButton("Cancel")};
            form->FillWordsMemo->OnEncodingChoose(form->FillWordsMemo, {1252, false});
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(listText(), edited);
        QVERIFY(form->Modified());
        {
            modal::Answer reply{question, modal::pressButton("&No")};
            form->FillWordsMemo->OnEncodingChoose(form->FillWordsMemo, {1252, false});
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(QString::fromStdString(listText()), QStringLiteral("\u00CF\u00F0\u00E8\u00E2\u00E5\u00F2 \u00EC\u00E8\u00F0\r\n"));
        QVERIFY(!form->Modified());
        QCOMPARE(form->FillWordEdt->Text(), std::string("\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2"));
    }

    void loadingAMissingFileChangesNothing()
    {
        // A known name, different from the missing file's, so that a failed load which changed the
        // save dialog's proposal would show.
        form->SaveDialog1->SetFileName(path("earlier.txt").toStdString());
        const std::string list = listText();
        const std::vector<std::string> before = cells();
        const std::string word = form->FillWordEdt->Text();
        const QString missing = path("missing.txt");
        modal::SeenBox shown;
        // The box is read before Return is pressed, because the key closes it and its text would
        // be gone.
        modal::Answer reply{modal::typePath(missing), modal::readMessageBox(shown), modal::pressKey(Qt::Key_Return)};
        QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
        QVERIFY2(reply.ok(), reply.why());
        QCOMPARE(shown.text, QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(missing));
        QCOMPARE(listText(), list);
        QCOMPARE(cells(), before);
        QCOMPARE(form->FillWordEdt->Text(), word);
        QCOMPARE(form->SaveDialog1->FileName(), path("earlier.txt").toStdString());
        // The program goes on.
        QTest::mouseClick(form->RefillBtn, Qt::LeftButton);
    }

    void savingWhereNoFileCanBeCreatedKeepsModified()
    {
        edit();
        modal::SeenBox shown;
        const QString target = path("no-such-folder/list.txt");
        modal::Answer reply{modal::typePath(target), modal::readMessageBox(shown), modal::pressKey(Qt::Key_Return)};
        QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
        QVERIFY2(reply.ok(), reply.why());
        QCOMPARE(shown.text, QStringLiteral("Cannot create file \"%1\". No such file or directory.").arg(target));
        // The mark may go only once the list has really been written; otherwise a later close
        // would drop the edits without asking.
        QVERIFY(form->Modified());
    }

    // Yes, then a save that fails: the close does not happen.
    void failedSaveInsideTheQuestionKeepsTheWindow()
    {
        edit();
        modal::SeenBox shown;
        // Five steps in the order the boxes appear: the question, Yes, the save dialog, the error
        // box, and the key that closes it.
        modal::Answer reply{question, modal::pressButton("&Yes"), modal::typePath(path("no-such-folder/list.txt")), modal::readMessageBox(shown),
                            modal::pressKey(Qt::Key_Return)};
        QVERIFY(!form->close());
        QVERIFY2(reply.ok(), reply.why());
        QVERIFY(form->isVisible());
        QVERIFY(form->Modified());
    }

    // A name beyond ISO 8859-1 is the file's own name all the way: saved,
    // proposed, loaded back, and shown so in an error box.
    void namesBeyondLatin1SaveAndLoad()
    {
        edit();
        const std::string edited = listText();
        const QString target = path("日本語-save.txt");
        saveList(target);
        // Exactly that name, and no other written in its place.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).contains(target.section(u'/', -1)));
        QVERIFY(!QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').contains(u'?'));
        QCOMPARE(readFile(target), edited);

        writeFile(target, "Список фраз\r\n");
        loadList(target);
        QCOMPARE(listText(), std::string("Список фраз\r\n"));
        // The dialog holds the name as the bytes the file system uses, hence encodeName for the
        // expected value.
        QCOMPARE(form->SaveDialog1->FileName(), QFile::encodeName(target).toStdString());

        const QString missing = path("Нет такого.txt");
        modal::SeenBox shown;
        modal::Answer reply{modal::typePath(missing), modal::readMessageBox(shown), modal::pressKey(Qt::Key_Return)};
        QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
        QVERIFY2(reply.ok(), reply.why());
        QCOMPARE(shown.text, QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(missing));
    }

    // A pipe is no list file: refused both ways, nothing waits, nothing changes.
    void aPipeIsRefusedBothWays()
    {
        // With an extension: the dialog would add one to a bare name.
        const QString pipe = path("pipe.txt");
        // Nothing opens the other end, and a plain blocking open of such a pipe for reading or
        // writing would wait for it forever.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        edit();
        const std::string edited = listText();
        {
            modal::SeenBox shown;
            modal::Answer reply{modal::typePath(pipe), modal::readMessageBox(shown), modal::pressKey(Qt::Key_Return)};
            QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
            QCOMPARE(shown.text, QStringLiteral("Cannot create file \"%1\". Is a named pipe.").arg(pipe));
        }
        QVERIFY(form->Modified());
        {
            modal::SeenBox shown;
            // The refused save left the edits marked, so the load asks about them before its
            // dialog opens.
            modal::Answer reply{question, modal::pressButton("&No"), modal::typePath(pipe), modal::readMessageBox(shown),
                                modal::pressKey(Qt::Key_Return)};
            QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
            QCOMPARE(shown.text, QStringLiteral("Cannot open file \"%1\". Is a named pipe.").arg(pipe));
        }
        QCOMPARE(listText(), edited);
        struct stat info {};
        // The path must still be a pipe: a save that put a regular file in its place would be
        // caught here.
        QVERIFY(::stat(QFile::encodeName(pipe).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
    }

    // Past the file-size limit a save fails as any other: the program is
    // not ended by the system's signal, the old file and the edits stay.
    void saveBeyondTheFileSizeLimitFails()
    {
        const QString target = path("list.txt");
        writeFile(target, "old list\r\n");
        std::string large;
        // Each line is 26 bytes, so the loop stops after 2521 lines at 65546 bytes, far over the
        // limit of 1000 set below.
        while (large.size() < 64 * 1024)
            large += "a phrase of a large list\r\n";
        form->FillWordsMemo->Lines()->SetText(large);
        QVERIFY(form->Modified());

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lowered = saved;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // limit again afterwards.
        lowered.rlim_cur = 1000;
        modal::SeenBox shown;
        {
            modal::Answer reply{modal::typePath(target), modal::readMessageBox(shown), modal::pressKey(Qt::Key_Return)};
            // The limit applies to the whole process, so it is in force only during the click. It
            // is restored before the checks, since a failing one returns from the test at once.
            setrlimit(RLIMIT_FSIZE, &lowered);
            QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
            setrlimit(RLIMIT_FSIZE, &saved);
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(shown.text, QStringLiteral("Stream write error. File too large."));
        QVERIFY(form->Modified());
        QCOMPARE(readFile(target), std::string("old list\r\n"));
        QCOMPARE(listText(), large);
    }

    // Logging off or shutting down with unsaved edits asks as a close does.
    void sessionEndAsksTheSameQuestion()
    {
        // The session's end is asked of Application, so this test needs a window created through
        // it, not the fixture's form.
        TForm1 *main = nullptr;
        Application->CreateForm(main);
        QCOMPARE(Application->MainForm(), static_cast<TForm *>(main));
        main->show();
        // Keyboard focus takes effect only in an active window, so the typing below waits for
        // this.
        QVERIFY(QTest::qWaitForWindowActive(main));
        {
            NoBox watch;
            QVERIFY(Application->QueryEndSession());   // nothing to lose yet
            QVERIFY2(watch.seen.isEmpty(), qPrintable(watch.seen));
        }
        main->FillWordsMemo->setFocus();
        // Typed here directly because edit() works on the fixture's form.
        QTest::keyClick(main->FillWordsMemo, 'x');
        {
            modal::Answer reply{question, modal::pressButton("Cancel")};
            QVERIFY(!Application->QueryEndSession());
            QVERIFY2(reply.ok(), reply.why());
        }
        {
            // Cancel kept the edits marked, so the second query asks again; No then lets the
            // session end.
            modal::Answer reply{question, modal::pressButton("&No")};
            QVERIFY(Application->QueryEndSession());
            QVERIFY2(reply.ok(), reply.why());
        }
    }

    // A paste, a drop or an assistive technology's insert that needs more
    // memory than the process may have: the window lives on, the list is as
    // it was, one box says so, and typing goes on. 150 MB of text, and 200 MB
    // more address space than the process has, in a process of its own: this
    // test run again (a forked one would wait for ever on the painting
    // threads it lacks).
    void pasteWithoutMemory_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("ctrl-v") << "paste";
        QTest::newRow("drop") << "drop";
        QTest::newRow("accessible-insert") << "accessible";
    }
    void pasteWithoutMemory()
    {
        QFETCH(QString, how);
        const QString result = path("result.txt");
        if (qEnvironmentVariableIsSet("QUORVEL_PASTE_RESULT")) {
            writeFile(qEnvironmentVariable("QUORVEL_PASTE_RESULT"), pasteUnderALimit(how));
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_PASTE_RESULT", result);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"pasteWithoutMemory:" + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromStdString(readFile(result)), QStringLiteral("Out of memory., list kept, typing goes on"));
    }

private:
    std::string pasteUnderALimit(const QString &how)
    {
        const std::string before = listText();
        const QString huge(150 << 20, QLatin1Char('p'));
        QMimeData dropped;
        dropped.setText(huge);
        QApplication::clipboard()->setText(huge);
        const std::string status = readFile("/proc/self/status");
        const size_t at = status.find("VmSize:");
        const unsigned long kb = at == std::string::npos ? 0 : std::stoul(status.substr(at + 7));
        rlimit limit {};
        limit.rlim_cur = limit.rlim_max = rlim_t(kb + 200 * 1024) * 1024;
        if (!kb || ::setrlimit(RLIMIT_AS, &limit) != 0)
            return "no limit";
        QStringList boxes;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->reject();
            }
        });
        watch.start(10);
        form->FillWordsMemo->setFocus();
        if (how == "paste") {
            QTest::keyClick(form->FillWordsMemo, Qt::Key_V, Qt::ControlModifier);
        } else if (how == "drop") {
            QWidget *area = form->FillWordsMemo->findChild<QAbstractScrollArea *>()->viewport();
            const QPointF at(area->width() / 2, area->height() / 2);
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &enter);
            QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &drop);
        } else {
            // As the accessibility bus calls it: from the event loop.
            QTimer::singleShot(0, form.get(), [&] {
                QAccessible::queryAccessibleInterface(form->FillWordsMemo)->editableTextInterface()->insertText(0, huge);
            });
        }
        // The box comes from the handler, which has ended once it was seen.
        (void)QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 5000);
        const bool kept = listText() == before && !form->Modified();
        QTest::keyClick(form->FillWordsMemo, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(form->FillWordsMemo, 'x');
        return boxes.join('|').toStdString() + (kept ? ", list kept" : ", list changed")
               + (listText() == "x" + before ? ", typing goes on" : ", typing lost");
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in this source file
// and not in a header.
QUORVEL_TEST_MAIN(Files)
#include "tst_files.moc"
