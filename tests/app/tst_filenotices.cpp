// The boxes the layer shows of the list's file, through the window: the
// question before another program's changes are saved over, and the notice
// at start-up of a save a crash cut short.
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

#include "U_Quorvel.h"
#include "durable/child.h"
#include "support/files.h"
#include "support/modal.h"
#include "support/vclmain.h"
#include "support/window.h"
#include "vcl/drafts.h"
#include "vcl/filenotices.h"
#include "files/drafts.h"
#include "files/recovery.h"

using namespace vcl;

class FileNotices : public window::Fixture {
    Q_OBJECT

    QTemporaryDir state;

    void loadAndEdit(const QString &file)
    {
        loadList(file);
        if (QTest::currentTestFailed())
            return;
        form->FillWordsMemo->setFocus();
        QTest::keyClick(form->FillWordsMemo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(form->FillWordsMemo, 'x');
        QVERIFY(form->Modified());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid() && state.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    }
    void init()
    {
        QDir(state.path() + "/quorvel/drafts").removeRecursively();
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
            QCOMPARE(gone.keep({text, QFile::encodeName(file).toStdString(), {1252, false}, 1700000000}),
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

    // A save in place killed before its cut: the next start shows one box
    // over the window naming the file and its kept copy; the start after
    // shows none.
    void startAfterACrashTellsOfTheCopy()
    {
        form.reset();
        // The drafts the tests before left (their windows went with edits)
        // are not this start's question.
        QDir(state.path() + "/quorvel/drafts").removeRecursively();
        const QString file = path("crashed.txt"), other = path("crashed-link.txt"), next = path("next.txt");
        const std::string old = "the list before the crash\r\n";
        writeFile(file, old);
        // A second name: the save writes in place.
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
        writeFile(next, "the list being saved\r\n");
        const durable::Outcome o =
            durable::runSaver(QFile::encodeName(file).toStdString(), QFile::encodeName(next).toStdString(),
                              {{"XDG_STATE_HOME", QFile::encodeName(state.path()).toStdString()},
                               {"LD_PRELOAD", QUORVEL_TRACE_LIB},
                               {"QUORVEL_TRACE_KILL", "truncate"}});
        QVERIFY(o.killed);
        const std::vector<LeftCopy> left = interruptedSaves();
        QCOMPARE(left.size(), size_t(1));
        const QString copy = QFile::decodeName(QByteArray::fromStdString(left[0].copy));
        QVERIFY(copy.startsWith(state.path() + "/quorvel/"));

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
        modal::Answer reply{modal::readMessageBox(seen), modal::pressButton("OK")};
        Application->Run();
        QVERIFY2(reply.ok(), reply.why());
        QCOMPARE(seen.title, QStringLiteral("Warning"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.text, "A save was cut short the last time the program ran, so its file may hold only part of "
                            "the phrase list.\n\n\"" + file + "\" as it was before that save is kept in:\n\""
                                + copy + "\"\n\nNothing has been put back. Open the kept copy to take what you need "
                                         "from it.");

        // Told once: the next start shows nothing.
        QString shown;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                shown = modal::describe(w);
                modal::dismissAll();
            }
        });
        watch.start(10);
        TellOfInterruptedSaves();
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        QCOMPARE(readFile(copy), old);
    }
};

QUORVEL_TEST_MAIN(FileNotices)
#include "tst_filenotices.moc"
