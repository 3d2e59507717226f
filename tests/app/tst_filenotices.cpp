// The boxes the layer shows of the list's file, through the window: the
// question before another program's changes are saved over, and the notice
// at start-up of a save a crash cut short.
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "U_Quorvel.h"
#include "durable/child.h"
#include "support/files.h"
#include "support/modal.h"
#include "vcl/application.h"
#include "support/window.h"
#include "vcl/drafts.h"
#include "vcl/filenotices.h"
#include "files/drafts.h"
#include "files/recovery.h"

using namespace vcl;

using modal::NoBox;

class FileNotices : public window::Fixture {
    Q_OBJECT

    QTemporaryDir state;

    void edit()
    {
        form->FillWordsMemo->setFocus();
        QTest::keyClick(form->FillWordsMemo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(form->FillWordsMemo, 'x');
        QVERIFY(form->Modified());
    }

    void loadAndEdit(const QString &file)
    {
        loadList(file);
        if (!QTest::currentTestFailed())
            edit();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid() && state.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    }
    void init()
    {
        QDir(state.path() + "/quorvel").removeRecursively();
        QVERIFY(showWindow());
    }
    void cleanup() { closeWindow(); }

    // A file whose text ends at a zero byte: told once, at the load, where
    // it stood; a save onto that file asks first, No keeping the file and
    // the list as they are, Yes replacing it.
    void aZeroByteIsToldAndItsFileNotCutShortUnasked()
    {
        const QString file = path("cut.txt");
        const std::string bytes("one\r\ntwo\0three\r\n", 15);
        writeFile(file, bytes);
        modal::SeenBox told;
        {
            modal::Answer reply{modal::typePath(file), modal::readMessageBox(told), modal::pressKey(Qt::Key_Return)};
            QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(told.icon, QMessageBox::Information);
        QCOMPARE(told.text, "\"" + file + "\" holds a zero byte at offset 8: only the text before it is shown.");
        QCOMPARE(listText(), std::string("one\r\ntwo"));

        modal::SeenBox asked;
        {
            modal::Answer reply{modal::typePath(file), modal::readMessageBox(asked), modal::pressKey(Qt::Key_Return)};
            QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(asked.icon, QMessageBox::Warning);
        QCOMPARE(asked.text, "\"" + file + "\" holds more than the phrase list: the list was read only up to the zero "
                                          "byte at offset 8.\n\nReplace the whole file with the phrase list? What "
                                          "follows the zero byte will be lost.");
        QCOMPARE(readFile(file), bytes);
        QCOMPARE(listText(), std::string("one\r\ntwo"));

        // Another file is no question; that file, once Yes, is the list.
        saveList(path("other.txt"));
        QCOMPARE(readFile(path("other.txt")), std::string("one\r\ntwo"));
        {
            modal::Answer reply{modal::typePath(file), modal::pressButton("&Yes")};
            QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(readFile(file), std::string("one\r\ntwo"));
        saveList(file);
        QCOMPARE(readFile(file), std::string("one\r\ntwo"));
    }

    // Typing keeps a draft once the text stops changing; a save removes it,
    // and so does No to the question.
    void typingKeepsADraftUntilSavedOrDiscarded_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("saved") << "save";
        QTest::newRow("discarded") << "no";
    }
    void typingKeepsADraftUntilSavedOrDiscarded()
    {
        QFETCH(QString, end);
        DraftKeeper *drafts = form->FillWordsMemo->Drafts();
        QVERIFY(drafts);
        drafts->setDelays(50, 1000);
        form->FillWordsMemo->setFocus();
        QTest::keyClick(form->FillWordsMemo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(form->FillWordsMemo, "typed");
        QTRY_VERIFY(drafts->kept() > 0);
        drafts->waitForWrite();
        const QStringList kept = entries(state.path() + "/quorvel/drafts");
        QCOMPARE(kept.filter(".draft").size(), 1);
        const QString file = state.path() + "/quorvel/drafts/" + kept.filter(".draft").first();
        QVERIFY(QByteArray::fromStdString(readFile(file)).endsWith(QByteArray::fromStdString(listText())));
        // Its own window's: not left for another.
        QVERIFY(leftDrafts().empty());

        if (end == "save") {
            saveList(path("saved.txt"));
        } else {
            modal::Answer reply{window::saveFirstQuestion, modal::pressButton("&No"), modal::pressEscape()};
            QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(entries(state.path() + "/quorvel/drafts"), QStringList());
    }

    // A state folder that is not the user's alone (here a link planted in
    // its place): the edits cannot be kept as drafts, which is said once.
    void draftRefusedIsSaidOnce()
    {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QByteArray own = QFile::encodeName(state.path() + "/quorvel");
        QDir(state.path() + "/quorvel").removeRecursively();
        QCOMPARE(::symlink(QFile::encodeName(elsewhere.path()).constData(), own.constData()), 0);
        const auto unplant = qScopeGuard([&] { ::unlink(own.constData()); });
        form->FillWordsMemo->Drafts()->setDelays(20, 100);
        form->FillWordsMemo->setFocus();
        QStringList shown;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                shown << qobject_cast<QMessageBox *>(w)->text();
                modal::dismissAll();
            }
        });
        watch.start(10);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(form->FillWordsMemo, 'x');
            const int before = form->FillWordsMemo->Drafts()->kept();
            QTRY_VERIFY(form->FillWordsMemo->Drafts()->kept() > before);
            QTest::qWait(50);
        }
        QCOMPARE(shown, QStringList{"Unsaved edits to the phrase list cannot be kept as a draft in \"" + state.path()
                                    + "/quorvel\": Is a symbolic link.\n\nUntil the list is saved, they are only in "
                                      "this window."});
        QCOMPARE(entries(elsewhere.path()), QStringList());
        form->FillWordsMemo->DiscardDraft();
    }

    // A draft left by a window that is gone, of a list of a file in a code
    // page: Yes puts its exact text back, unsaved, its file proposed and its
    // code page kept for the save; No deletes it. Asked once.
    void leftDraftIsOfferedOnce_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("yes") << "&Yes";
        QTest::newRow("no") << "&No";
    }
    void leftDraftIsOfferedOnce()
    {
        QFETCH(QString, answer);
        const std::string text = "caf\xC3\xA9 cr\xC3\xA8me\r\nlast line, unsaved";
        const QString file = path("list.txt");
        {
            DraftFile gone;
            QCOMPARE(gone.keep({text, QFile::encodeName(file).toStdString(), {1252, false}, 1700000000, {}}),
                     std::string());
        }
        modal::SeenBox seen;
        {
            modal::Answer reply{modal::readMessageBox(seen), modal::pressButton(answer)};
            form->FillWordsMemo->Drafts()->offerLeft();
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(seen.title, QStringLiteral("Confirm"));
        QCOMPARE(seen.text, "The phrase list \"" + file + "\" had unsaved edits when the program last ended. They "
                                "were kept as a draft, last changed "
                                + QDateTime::fromSecsSinceEpoch(1700000000).toString("yyyy-MM-dd HH:mm:ss")
                                + ".\n\nPut them back in the phrase list? No deletes the draft.");
        // Either way it is not offered again.
        QVERIFY(leftDrafts().empty());
        if (answer == "&No") {
            QCOMPARE(listText(), defaultListText());
            QVERIFY(!form->Modified());
            QCOMPARE(entries(state.path() + "/quorvel/drafts"), QStringList());
            return;
        }
        QVERIFY(listText() == text);
        QVERIFY(form->Modified());
        QCOMPARE(form->SaveDialog1->FileName(), QFile::encodeName(file).toStdString());
        saveList(file);
        QCOMPARE(readFile(file), std::string("caf\xE9 cr\xE8me\r\nlast line, unsaved"));
    }

    // A draft put back knows its file as the list knew it then: another
    // program's change since is asked about before a save goes over it.
    void restoredDraftAsksOverAnotherProgramsChanges()
    {
        const QString file = path("list.txt");
        writeFile(file, "one\r\n");
        {
            DraftFile gone;
            const std::string name = QFile::encodeName(file).toStdString();
            QCOMPARE(gone.keep({"one\r\ntwo", name, {}, 1700000000, listFileOf(name)}), std::string());
        }
        writeFile(file, "one\r\nfrom another program\r\n");
        {
            modal::Answer reply{modal::pressButton("&Yes")};
            form->FillWordsMemo->Drafts()->offerLeft();
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(listText(), std::string("one\r\ntwo"));
        modal::SeenBox seen;
        {
            modal::Answer reply{modal::typePath(file), modal::readMessageBox(seen), modal::pressKey(Qt::Key_Return)};
            QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
        }
        QVERIFY2(seen.text.contains("has been changed by another program"), qPrintable(seen.text));
        QCOMPARE(readFile(file), std::string("one\r\nfrom another program\r\n"));
    }

    // Saving onto the loaded file after another program rewrote it: the
    // question, whose default keeps that program's file and the edits
    // unsaved; Yes saves over it.
    void savingOverAnotherProgramsChangesAsks()
    {
        const QString file = path("list.txt");
        writeFile(file, "one\r\ntwo\r\n");
        loadAndEdit(file);
        writeFile(file, "one\r\ntwo\r\nthree, from another program\r\n");

        modal::SeenBox seen;
        {
            modal::Answer reply{modal::typePath(file), modal::readMessageBox(seen), modal::pressKey(Qt::Key_Return)};
            QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(seen.title, QStringLiteral("Warning"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.text, "\"" + file
                                + "\" has been changed by another program since the phrase list was loaded or saved."
                                  "\n\nReplace it with the phrase list? The other program's changes will be lost.");
        QCOMPARE(readFile(file), std::string("one\r\ntwo\r\nthree, from another program\r\n"));
        QVERIFY(form->Modified());

        {
            modal::Answer reply{modal::typePath(file), modal::pressButton("&Yes")};
            QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(readFile(file), listText());
        QVERIFY(!form->Modified());
    }

    // Closing with edits, Yes, then the question kept the other program's
    // file: the edits were not saved, so the window stays open.
    void keptFileAfterYesKeepsTheWindowOpen()
    {
        const QString file = path("close.txt");
        writeFile(file, "one\r\n");
        loadAndEdit(file);
        writeFile(file, "changed elsewhere\r\n");
        modal::Answer reply{modal::pressButton("&Yes"), modal::typePath(file), modal::pressEscape()};
        QVERIFY(!form->close());
        QVERIFY2(reply.ok(), reply.why());
        QVERIFY(form->Modified());
        QCOMPARE(readFile(file), std::string("changed elsewhere\r\n"));
    }

    // A save in place killed at `killedAt` (durable/trace.cpp): the copy of
    // what the file held before; empty when none is left.
    QString crash(const QString &file, const std::string &old, const char *killedAt)
    {
        const QString other = file + ".link", next = path("next.txt");
        writeFile(file, old);
        // A second name: the save writes in place.
        QFile::remove(other);
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) != 0)
            return {};
        writeFile(next, "the list being saved\r\n");
        const durable::Outcome o =
            durable::runSaver(QFile::encodeName(file).toStdString(), QFile::encodeName(next).toStdString(),
                              {{"XDG_STATE_HOME", QFile::encodeName(state.path()).toStdString()},
                               {"LD_PRELOAD", QUORVEL_TRACE_LIB},
                               {"QUORVEL_TRACE_KILL", killedAt}});
        const std::vector<LeftCopy> left = o.killed ? interruptedSaves() : std::vector<LeftCopy>{};
        return left.size() == 1 ? QFile::decodeName(QByteArray::fromStdString(left[0].copy)) : QString();
    }

    static QString aboutCopy(const QString &file, const QString &copy)
    {
        return "A save of \"" + file + "\" was cut short the last time the program ran. The file now holds neither "
               "the list it held before that save nor the whole list the save was writing.\n\nThe list as it was "
               "before that save is kept in:\n\"" + copy + "\"\n\n";
    }

    // The three answers to the box: Yes puts the copy in the list, unsaved
    // and named after its file, and the copy goes; No deletes it; Cancel
    // keeps it for the next start. The list stays otherwise as it was.
    void keptCopyAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("kept");
        QTest::newRow("yes-opens") << "&Yes" << true << false;
        QTest::newRow("no-deletes") << "&No" << false << false;
        QTest::newRow("cancel-keeps") << "Cancel" << false << true;
    }
    void keptCopyAnswers()
    {
        QFETCH(QString, button);
        QFETCH(bool, opened);
        QFETCH(bool, kept);
        const QString file = path("crashed.txt");
        const std::string old = "the list before the crash\r\n";
        const QString copy = crash(file, old, "truncate");
        QVERIFY(!copy.isEmpty());
        const std::string before = listText();
        const OpenKeptCopy open = [&](const std::string &f, const std::string &c) {
            form->OnOpenKeptCopy(form.get(), f, c);
        };
        modal::SeenBox seen;
        {
            modal::Answer reply{modal::readMessageBox(seen), modal::pressButton(button)};
            TellOfInterruptedSaves(open);
            QVERIFY2(reply.ok(), reply.why());
        }
        QCOMPARE(seen.title, QStringLiteral("Warning"));
        QCOMPARE(seen.text, aboutCopy(file, copy)
                                + "Open the kept copy in the phrase list? Yes opens it as an unsaved list named after "
                                  "its file, so that Save puts it back; No deletes the kept copy; Cancel keeps it, "
                                  "and it is offered again at the next start.");
        QCOMPARE(QFile::exists(copy), kept);
        QCOMPARE(interruptedSaves().size(), size_t(kept));
        QCOMPARE(form->Modified(), opened);
        if (!opened) {
            QCOMPARE(listText(), before);
            return;
        }
        QCOMPARE(listText(), old);
        QCOMPARE(grid()->Cell(0, 0), std::string("the list before the crash"));
        // Save proposes the file's name, and puts the copy back over it.
        modal::Answer reply{modal::pressKey(Qt::Key_Return)};
        QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
        QVERIFY2(reply.ok(), reply.why());
        QCOMPARE(readFile(file), old);
        QVERIFY(!form->Modified());
    }

    // Where the save had written its file whole before it was killed, or had
    // not touched it yet, the copy goes without a word.
    void copyNoLongerNeededGoesSilently_data()
    {
        QTest::addColumn<QByteArray>("killedAt");
        QTest::newRow("written-whole") << QByteArray("flush-file#3");
        QTest::newRow("not-yet-touched") << QByteArray("rewind");
    }
    void copyNoLongerNeededGoesSilently()
    {
        QFETCH(QByteArray, killedAt);
        QVERIFY(crash(path("whole.txt"), "old\r\n", killedAt.constData()).isEmpty());
        NoBox watch;
        TellOfInterruptedSaves([](const std::string &, const std::string &) {});
        QVERIFY2(watch.seen.isEmpty(), qPrintable(watch.seen));
        QVERIFY(entries(state.path() + "/quorvel/recovery").isEmpty());
    }

    // The new file in place, its folder's flush failed: the save counts, and
    // a warning says it may not survive a power cut, with the system's reason.
    void folderNotFlushedIsSaidAfterTheSave()
    {
        edit();
        const QString file = path("unflushed.txt");
        modal::SeenBox seen;
        qputenv("QUORVEL_TRACE_FAIL", "flush-folder");
        {
            modal::Answer reply{modal::typePath(file), modal::readMessageBox(seen), modal::pressButton("OK")};
            QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
            QVERIFY2(reply.ok(), reply.why());
        }
        qunsetenv("QUORVEL_TRACE_FAIL");
        QCOMPARE(seen.title, QStringLiteral("Warning"));
        QCOMPARE(seen.text, "The phrase list was saved to \"" + file
                                + "\", but the folder that holds it could not be flushed to the disk: Input/output "
                                  "error.\n\nThe save may not survive a power cut.");
        QCOMPARE(readFile(file), listText());
        QVERIFY(!form->Modified());
    }

    // At the program's start, one box over the window for the copy; the
    // start after shows it again until it is answered.
    void startAfterACrashAsksOfTheCopy()
    {
        form.reset();
        // The drafts the tests before left (their windows went with edits)
        // are not this start's question.
        QDir(state.path() + "/quorvel/drafts").removeRecursively();
        const QString file = path("started.txt");
        const QString copy = crash(file, "the list before the crash\r\n", "truncate");
        QVERIFY(!copy.isEmpty());

        // The program's start: its window, and the box over it. Once the box
        // is answered the window closes and the start-up's event loop ends.
        // (The application keeps this window as its main one: the last test.)
        modal::SeenBox seen;
        TForm1 *main = nullptr;
        Application->CreateForm(main);
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, main, [&] {
            if (!seen.title.isEmpty() && !QApplication::activeModalWidget()) {
                main->close();
                QCoreApplication::quit();
            }
        });
        closer.start(20);
        modal::Answer reply{modal::readMessageBox(seen), modal::pressButton("Cancel")};
        Application->Run();
        QVERIFY2(reply.ok(), reply.why());
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QVERIFY2(seen.text.startsWith(aboutCopy(file, copy) + "Open the kept copy"), qPrintable(seen.text));
        QCOMPARE(interruptedSaves().size(), size_t(1));
    }
};

// The trace library (durable/trace.cpp) in this process too, for a save of
// the window's whose folder flush fails.
int main(int argc, char *argv[])
{
    const char *preloaded = std::getenv("LD_PRELOAD");
    if (!preloaded || !std::strstr(preloaded, QUORVEL_TRACE_LIB)) {
        ::setenv("LD_PRELOAD", QUORVEL_TRACE_LIB, 1);
        ::execv("/proc/self/exe", argv);
        return 127;
    }
    ::unsetenv("LD_PRELOAD");   // not for the children the tests start
    TApplication application(argc, argv);
    FileNotices test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filenotices.moc"
