/*
 * Opens the message box and the open and save dialogs for real and plays the user with scripted
 * steps. A modal::Answer takes the steps before MessageDlg or Execute is called, and they act
 * while that call blocks. Inspect steps copy what the box shows into the test's local variables,
 * and a later step closes it. The test then checks ok() first and compares the copies after that,
 * since a failed step leaves them unset. One owner window serves the whole run, while the two
 * temporary folders are made anew for each table row.
 */
#include <QtTest>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QFileDialog>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "support/modal.h"
#include "vcl/qtext.h"
#include "vcl/dialogs.h"
#include "files/textfile.h"


using namespace vcl;

namespace {

// Labels and patterns alternate, split by "|". The second label differs between the two dialogs,
// "(*,*)" here and "(*.*)" for saving, while the pattern behind it is the same. Tests find an
// entry by its label, so the difference matters.
const std::string openFilter = "Text files (*.txt)|*.txt|All files (*,*)|*.*";
const std::string saveFilter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
const QString textFiles = QStringLiteral("Text files (*.txt)");

// The label of the second entry as the given dialog shows it, needed both to select the entry and
// to compare it.
QString allFiles(bool saving) { return saving ? QStringLiteral("All files (*.*)") : QStringLiteral("All files (*,*)"); }

// A style that asks for one platform's button order.
class ButtonLayoutStyle : public QProxyStyle {
public:
    // Built on Fusion, so that the platform's own style has no influence and the runs differ in
    // the button layout alone. QProxyStyle takes ownership of the style it is given.
    ButtonLayoutStyle(int layout) : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), layout(layout) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Only this hint is answered here; the others go on to Fusion.
        if (hint == SH_DialogButtonLayout)
            return layout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int layout;
};

// Resolves links, so two spellings of one folder compare equal. A path that does not exist gives
// an empty string, so both sides of a comparison must name existing folders.
QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

} // namespace

class Dialogs : public QObject {
    Q_OBJECT

    QWidget *owner = nullptr;
    // Replaced by init() before each row. Dropping the old QTemporaryDir removes its folder with
    // everything the previous row made in it.
    std::unique_ptr<QTemporaryDir> folder, otherFolder;

    // Only joins the names; the file need not exist, which the tests for missing files rely on.
    QString in(const QString &name) const { return folder->filePath(name); }

    // Set up as the program's window sets up its two dialogs.
    std::unique_ptr<TOpenDialog> makeDialog(bool saving) const
    {
        // Both kinds are handled as a TOpenDialog, so one test body serves opening and saving.
        std::unique_ptr<TOpenDialog> d(saving ? new TSaveDialog(owner) : new TOpenDialog(owner));
        // firstOpening compares these titles letter by letter, so a change here needs the same
        // change there.
        d->SetTitle(saving ? "Save Phrase list" : "Load Plrase list");
        d->SetFilter(saving ? saveFilter : openFilter);
        d->SetDefaultExt("txt");
        d->SetInitialDir(fromQt(QDir::toNativeSeparators(folder->path())));
        return d;
    }

    // The table for tests that run once per kind of dialog, shared so that their rows carry the
    // same names.
    static void addKinds()
    {
        QTest::addColumn<bool>("saving");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }

private slots:
    void initTestCase()
    {
        // A small window in a corner, so that centring on it and on the
        // screen differ.
        owner = new QWidget;
        owner->setGeometry(0, 0, 160, 120);
        owner->show();
        owner->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(owner));
    }

    // Widgets must be gone before the QApplication is, so the window is deleted here and not left
    // to the end of the program.
    void cleanupTestCase() { delete owner; }

    void init()
    {
        // In the home: a folder of the user's own, which the dialogs open in.
        const QString pattern = QDir::homePath() + QStringLiteral("/tst_dialogs-XXXXXX");
        // QTemporaryDir replaces the XXXXXX with random letters, so one pattern gives two
        // different folders.
        folder = std::make_unique<QTemporaryDir>(pattern);
        otherFolder = std::make_unique<QTemporaryDir>(pattern);
        QVERIFY(folder->isValid() && otherFolder->isValid());
        // One name without an extension, one the text filter shows and one it hides.
        // allFilesListsEveryName waits for exactly three files, so a name added here must be added
        // there too.
        for (const char *name : {"README", "notes.txt", "data.csv"}) {
            QFile f(in(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    // Runs after each row, also after a failed one. A box still open would otherwise catch the
    // input meant for the next test.
    void cleanup() { QVERIFY2(!QApplication::activeModalWidget(), "a modal box was left open"); }

    // --- the confirmation box ------------------------------------------------

    void confirmationLooksTheSameInEveryStyle_data()
    {
        QTest::addColumn<int>("layout");
        // The rows differ only in the button order the style asks for. The expected values are the
        // same for them all, so the box has to set its own order.
        QTest::newRow("windows") << int(QDialogButtonBox::WinLayout);
        QTest::newRow("mac") << int(QDialogButtonBox::MacLayout);
        QTest::newRow("kde") << int(QDialogButtonBox::KdeLayout);
        QTest::newRow("gnome") << int(QDialogButtonBox::GnomeLayout);
        QTest::newRow("android") << int(QDialogButtonBox::AndroidLayout);
    }

    void confirmationLooksTheSameInEveryStyle()
    {
        QFETCH(int, layout);
        // The name is kept and not the pointer, because setStyle() deletes the style it replaces.
        const QString previousStyle = QApplication::style()->name();
        QApplication::setStyle(new ButtonLayoutStyle(layout));
        // A failing check returns from the test at once; the guard puts the style back on that
        // path as well.
        auto restore = qScopeGuard([&] { QApplication::setStyle(previousStyle); });

        QString title, text, defaultButton, focused;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList leftToRight;
        QPoint boxCentre;
        // An inspect step returns an empty string when it is content and a message when it is not.
        // The box is read first and closed by the Cancel step after it.
        modal::Answer answer{modal::inspect([&](QWidget *w) -> QString {
                                 auto *box = qobject_cast<QMessageBox *>(w);
                                 if (!box)
                                     return QStringLiteral("expected a message box");
                                 title = box->windowTitle();
                                 text = box->text();
                                 icon = box->icon();
                                 QList<QAbstractButton *> buttons = modal::buttonsOf(box);
                                 // Sorted by place on the screen, not by the order in which the
                                 // buttons are found. Positions are mapped to the box because a
                                 // button's own x counts from its direct parent.
                                 std::sort(buttons.begin(), buttons.end(), [box](auto *a, auto *b) {
                                     return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
                                 });
                                 for (QAbstractButton *b : buttons) {
                                     leftToRight << b->text();
                                     if (auto *p = qobject_cast<QPushButton *>(b); p && p->isDefault())
                                         defaultButton = p->text();
                                 }
                                 // If the focus is on something other than a button, focused stays
                                 // empty and the comparison below fails.
                                 if (auto *f = qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
                                     focused = f->text();
                                 // The frame is measured with its title bar, since the window as a
                                 // whole is to be centred.
                                 boxCentre = box->frameGeometry().center();
                                 return {};
                             }),
                             modal::pressButton(QStringLiteral("Cancel"))};
        // The result is not looked at here; confirmationAnswers checks it for each way of closing
        // the box.
        MessageDlg("Save phrase list first?", TMsgDlgType::mtConfirmation,
                   {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0);
        QVERIFY2(answer.ok(), answer.why());

        QCOMPARE(title, QStringLiteral("Confirm"));
        QCOMPARE(text, QStringLiteral("Save phrase list first?"));
        QCOMPARE(icon, QMessageBox::Question);
        // The ampersand marks the access key. Yes and No have one and Cancel has none.
        QCOMPARE(leftToRight, (QStringList{"&Yes", "&No", "Cancel"}));
        QCOMPARE(defaultButton, QStringLiteral("&Yes"));
        QCOMPARE(focused, QStringLiteral("&Yes"));

        const QPoint screenCentre = owner->screen()->availableGeometry().center();
        // Makes sure the next check can tell the two centres apart. On a 1920 by 1080 screen the
        // owner's centre lies near 80,60 and the screen's near 960,540, far more than 100 away.
        QVERIFY((owner->frameGeometry().center() - screenCentre).manhattanLength() > 100);
        // Halving odd sizes can shift the centre by one pixel across and one down, which adds up
        // to the 2 allowed.
        QVERIFY2((boxCentre - screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("box centred at %1,%2, screen centre %3,%4")
                                .arg(boxCentre.x()).arg(boxCentre.y()).arg(screenCentre.x()).arg(screenCentre.y())));
    }

    void confirmationAnswers_data()
    {
        // The table holds the step itself, so each row is one way of answering the same box.
        QTest::addColumn<modal::Step>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << modal::pressButton(QStringLiteral("&Yes")) << mrYes;
        QTest::newRow("no") << modal::pressButton(QStringLiteral("&No")) << mrNo;
        QTest::newRow("cancel") << modal::pressButton(QStringLiteral("Cancel")) << mrCancel;
        // Return presses the default button, which is Yes, so the result is mrYes.
        QTest::newRow("enter-takes-default") << modal::pressKey(Qt::Key_Return) << mrYes;
        // Alt+N works through the ampersand in "&No".
        QTest::newRow("access-key-n") << modal::pressKey(Qt::Key_N, Qt::AltModifier) << mrNo;
        // Escape and the title bar's close press no button themselves, yet must give the same
        // result as Cancel.
        QTest::newRow("escape") << modal::pressEscape() << mrCancel;
        QTest::newRow("title-bar-close") << modal::closeWindow() << mrCancel;
    }

    void confirmationAnswers()
    {
        QFETCH(modal::Step, answer);
        QFETCH(int, result);
        modal::Answer a{answer};
        const int r = MessageDlg("Save phrase list first?", TMsgDlgType::mtConfirmation,
                                 {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0);
        QVERIFY2(a.ok(), a.why());
        QCOMPARE(r, result);
    }

    // --- the file dialogs ----------------------------------------------------

    void firstOpening_data() { addKinds(); }

    // Title, file types exactly as described, first type selected, no name
    // proposed, the initial folder shown.
    void firstOpening()
    {
        QFETCH(bool, saving);
        auto dialog = makeDialog(saving);
        QString title, current, name, shownFolder;
        QStringList types;
        QFileDialog::AcceptMode mode{};
        modal::Answer a{modal::inspect([&](QWidget *w) -> QString {
                            QFileDialog *d = nullptr;
                            // needFileDialog fills d only if the window is a file dialog.
                            // Otherwise it gives the reason, and the step must end there because d
                            // is still null.
                            if (QString e = modal::needFileDialog(w, d); !e.isEmpty())
                                return e;
                            title = d->windowTitle();
                            types = modal::fileTypes(d);
                            current = modal::fileTypeCombo(d)->currentText();
                            name = modal::fileNameEdit(d)->text();
                            shownFolder = d->directory().absolutePath();
                            mode = d->acceptMode();
                            return {};
                        }),
                        modal::cancelDialog()};
        // The result is kept and checked after a.ok(), so a step that failed is reported with its
        // own reason first.
        const bool confirmed = dialog->Execute();
        QVERIFY2(a.ok(), a.why());
        QVERIFY(!confirmed);

        QCOMPARE(title, saving ? QStringLiteral("Save Phrase list") : QStringLiteral("Load Plrase list"));
        QCOMPARE(mode, saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // The entries keep the order of the filter string and show the labels without the
        // patterns.
        QCOMPARE(types, (QStringList{textFiles, allFiles(saving)}));
        QCOMPARE(current, textFiles);
        QCOMPARE(name, QString());
        // Both sides are resolved, as the dialog may spell the same folder differently when a link
        // leads to it.
        QCOMPARE(canonical(shownFolder), canonical(folder->path()));
        // Filter entries count from 1, so the text files are 1 and all files are 2.
        QCOMPARE(dialog->FilterIndex(), 1);
    }

    void allFilesListsEveryName_data() { addKinds(); }

    void allFilesListsEveryName()
    {
        QFETCH(bool, saving);
        auto dialog = makeDialog(saving);
        QStringList asText, asAll;
        // Makes a step that writes the names shown to the given list. The step keeps a reference,
        // so the list must live until Execute has returned.
        auto listed = [](QStringList &into) {
            return modal::inspect([&into](QWidget *w) -> QString {
                QFileDialog *d = nullptr;
                if (QString e = modal::needFileDialog(w, d); !e.isEmpty())
                    return e;
                // The folder is read in the background; wait for what must show.
                modal::waitFor([&] { return modal::shownFiles(d).contains(QStringLiteral("notes.txt")); });
                // With the text filter on, only one file shows and this wait runs out, which is
                // why its result is ignored. It gives names that should not show the time to
                // appear.
                modal::waitFor([&] { return modal::shownFiles(d).size() == 3; }, 300);
                into = modal::shownFiles(d);
                // The order in the dialog does not matter; sorted, README comes first because
                // capitals precede small letters.
                into.sort();
                return {};
            });
        };
        modal::Answer a{listed(asText), modal::selectFileType(allFiles(saving)), listed(asAll),
                        modal::cancelDialog()};
        const bool confirmed = dialog->Execute();
        QVERIFY2(a.ok(), a.why());
        QVERIFY(!confirmed);
        QCOMPARE(asText, QStringList{"notes.txt"});
        // README has no dot and must be listed all the same. Matched literally, the pattern *.*
        // would leave it out.
        QCOMPARE(asAll, (QStringList{"README", "data.csv", "notes.txt"}));
    }

    void chosenFileName_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");   // relative to the folder shown
        QTest::newRow("open-existing") << false << "notes.txt" << "notes.txt";
        // The dialog accepts a name that does not exist and leaves it to the caller to find out.
        // The same holds for the missing folder below.
        QTest::newRow("open-missing-file") << false << "missing.txt" << "missing.txt";
        QTest::newRow("open-adds-extension") << false << "notes" << "notes.txt";
        QTest::newRow("open-missing-folder") << false << "nodir/list.txt" << "nodir/list.txt";
        QTest::newRow("save-new-file") << true << "list" << "list.txt";
        // A name with an extension of its own keeps it: "list.csv" does not become "list.csv.txt".
        QTest::newRow("save-keeps-other-extension") << true << "list.csv" << "list.csv";
        // Typing the path is the only step, so a question about replacing the file would be left
        // without an answer.
        QTest::newRow("save-existing-without-question") << true << "notes.txt" << "notes.txt";
        QTest::newRow("save-missing-folder") << true << "nodir/list" << "nodir/list.txt";
    }

    void chosenFileName()
    {
        QFETCH(bool, saving);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        auto dialog = makeDialog(saving);
        modal::Answer a{modal::typePath(typed)};
        const bool confirmed = dialog->Execute();
        QVERIFY2(a.ok(), a.why());
        QVERIFY(confirmed);
        // Built from the name alone, without asking the file system, so it works for files and
        // folders that are missing.
        const QString expected = QDir::toNativeSeparators(QFileInfo(in(chosen)).absoluteFilePath());
        QCOMPARE(toQt(dialog->FileName()), expected);
        QCOMPARE(dialog->FilterIndex(), 1);
    }

    // Folder and file names are the file system's bytes both ways: the
    // initial folder, the name proposed and the name chosen.
    void namesAreTheFileSystemsOwn_data() { addKinds(); }

    void namesAreTheFileSystemsOwn()
    {
        QFETCH(bool, saving);
        const QString start = in(QStringLiteral("Папка 日本"));
        QVERIFY(QDir().mkpath(start));
        auto dialog = makeDialog(saving);
        // File names go through fileNameFromQt, which gives the file system's bytes, unlike the
        // titles and filters, which are plain text.
        dialog->SetInitialDir(fileNameFromQt(start));
        dialog->SetFileName(fileNameFromQt(QStringLiteral("Список.txt")));
        QString shownFolder, proposed;
        modal::Answer a{modal::inspect([&](QWidget *w) -> QString {
                            QFileDialog *d = nullptr;
                            if (QString e = modal::needFileDialog(w, d); !e.isEmpty())
                                return e;
                            shownFolder = d->directory().absolutePath();
                            proposed = modal::fileNameEdit(d)->text();
                            return {};
                        }),
                        modal::typePath(QStringLiteral("list \U0001F600.txt"))};
        const bool confirmed = dialog->Execute();
        QVERIFY2(a.ok(), a.why());
        QVERIFY(confirmed);
        QCOMPARE(shownFolder, start);
        QCOMPARE(proposed, QStringLiteral("Список.txt"));
        // Compared as encoded bytes and not turned back with toQt, because a mistake made alike in
        // both directions would cancel out.
        QCOMPARE(dialog->FileName(), QFile::encodeName(start + QStringLiteral("/list \U0001F600.txt")).toStdString());
    }

    void typedNameWithoutExtension_data()
    {
        QTest::addColumn<bool>("saving");
        // Made first: "name/" a folder, "name|" a FIFO, "name->target" a link.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("typed");    // "@" = the folder shown, typed as a full path
        QTest::addColumn<QString>("chosen");   // relative to the folder shown
        const QString words = QStringLiteral("words"), wordsTxt = QStringLiteral("words.txt");
        // With no words.txt present, the existing file is taken under the name as typed.
        QTest::newRow("open-as-typed-exists") << false << QStringList{words} << words << words;
        QTest::newRow("open-only-with-extension-exists") << false << QStringList{wordsTxt} << words << wordsTxt;
        // If both files exist, the one with the extension wins.
        QTest::newRow("open-both-exist") << false << QStringList{words, wordsTxt} << words << wordsTxt;
        QTest::newRow("open-neither-exists") << false << QStringList{} << words << wordsTxt;
        // "words.list" already has an extension, so nothing is added, even though only
        // words.list.txt exists.
        QTest::newRow("open-name-with-dot") << false << QStringList{"words.list.txt"} << "words.list" << "words.list";
        // Only a file counts; a folder's full path would open that folder.
        QTest::newRow("open-folder-named-so") << false << QStringList{"words/"} << words << wordsTxt;
        QTest::newRow("open-fifo-named-so") << false << QStringList{"words|"} << words << wordsTxt;
        // The link leads to a regular file and so counts as one; the name given back is the
        // link's, not the target's.
        QTest::newRow("open-link-to-file") << false << QStringList{"american", "words->american"} << words << words;
        QTest::newRow("open-full-path") << false << QStringList{words} << "@/words" << words;
        QTest::newRow("open-in-subfolder") << false << QStringList{"dict/", "dict/words"} << "dict/words"
                                           << "dict/words";
        // Saving differs from opening here: the existing "words" is passed over and the extension
        // is added.
        QTest::newRow("save-as-typed-exists") << true << QStringList{words} << words << wordsTxt;
    }

    // What a name typed without an extension opens: the name as typed only
    // when it is an existing file and no NAME.txt exists; saving always adds
    // the extension.
    void typedNameWithoutExtension()
    {
        QFETCH(bool, saving);
        QFETCH(QStringList, present);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        // Entries are made in the order listed, so a folder must stand before the files in it.
        for (const QString &entry : present) {
            if (entry.endsWith(u'/')) {
                QVERIFY(QDir(folder->path()).mkpath(entry));
            } else if (entry.endsWith(u'|')) {
#ifdef Q_OS_UNIX
                // The closing "|" is only a mark and is cut off before the FIFO is made. Mode 0600
                // lets its owner read and write it.
                QVERIFY(mkfifo(QFile::encodeName(in(entry.chopped(1))).constData(), 0600) == 0);
#else
                QSKIP("no FIFOs on this system");
#endif
            } else if (const qsizetype arrow = entry.indexOf(QLatin1String("->")); arrow > 0) {
                // For "words->american" the arrow is at 5, so the link is "words" and the target,
                // from position 7, is "american". The target stays relative and is looked up from
                // the link's own folder.
                QVERIFY(QFile::link(entry.mid(arrow + 2), in(entry.left(arrow))));
            } else {
                QFile f(in(entry));
                // Six letters and two line-end characters make the 8 bytes expected.
                QVERIFY(f.open(QIODevice::WriteOnly) && f.write("phrase\r\n") == 8);
            }
        }
        auto dialog = makeDialog(saving);
        // replace() changes the string it works on, so it is given a copy. "@/words" turns into
        // the full path of words in the folder shown.
        modal::Answer a{modal::typePath(QString(typed).replace(QStringLiteral("@"), folder->path()))};
        const bool confirmed = dialog->Execute();
        QVERIFY2(a.ok(), a.why());
        QVERIFY(confirmed);
        QCOMPARE(toQt(dialog->FileName()), QDir::toNativeSeparators(in(chosen)));
    }

    void typedAbsolutePath_data() { addKinds(); }

    void typedAbsolutePath()
    {
        QFETCH(bool, saving);
        auto dialog = makeDialog(saving);
        // The file lies outside the folder shown and is never created, so a full path must be
        // taken as typed, for opening as well as saving.
        const QString elsewhere = otherFolder->filePath(QStringLiteral("list.txt"));
        modal::Answer a{modal::typePath(elsewhere)};
        const bool confirmed = dialog->Execute();
        QVERIFY2(a.ok(), a.why());
        QVERIFY(confirmed);
        QCOMPARE(toQt(dialog->FileName()), QDir::toNativeSeparators(elsewhere));
    }

    void cancelKeepsTheName_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<modal::Step>("cancel");
        QTest::newRow("open-button") << false << modal::cancelDialog();
        QTest::newRow("open-escape") << false << modal::pressEscape();
        QTest::newRow("save-button") << true << modal::cancelDialog();
        QTest::newRow("save-close-box") << true << modal::closeWindow();
    }

    void cancelKeepsTheName()
    {
        QFETCH(bool, saving);
        QFETCH(modal::Step, cancel);
        auto dialog = makeDialog(saving);
        // FileName gives back native separators, so the value to compare with is built the same
        // way.
        const std::string before = fromQt(QDir::toNativeSeparators(in(QStringLiteral("notes.txt"))));
        dialog->SetFileName(before);
        modal::Answer a{modal::inspect([](QWidget *w) -> QString {
                            QFileDialog *d = nullptr;
                            if (QString e = modal::needFileDialog(w, d); !e.isEmpty())
                                return e;
                            // Changes the field without confirming it. The cancel that follows
                            // must leave FileName at the value set before Execute.
                            modal::fileNameEdit(d)->setText(QStringLiteral("typed-then-dropped.txt"));
                            return {};
                        }),
                        cancel};
        const bool confirmed = dialog->Execute();
        QVERIFY2(a.ok(), a.why());
        QVERIFY(!confirmed);
        QCOMPARE(dialog->FileName(), before);
    }

    void completionsGoWithTheDialog_data() { addKinds(); }

    // The list of names completing a typed one leaves the screen with the
    // dialog, at every opening (the dialog itself is kept for the next).
    void completionsGoWithTheDialog()
    {
        QFETCH(bool, saving);
        auto dialog = makeDialog(saving);
        dialog->SetFileName(fromQt(QDir::toNativeSeparators(in(QStringLiteral("README")))));
        // Two rounds on one dialog object, because the inner dialog is kept between openings and a
        // list left over from the first could show in the second.
        for (int opening = 1; opening <= 2; ++opening) {
            // Turns null if the list is deleted. The test checks that before it asks whether the
            // list is visible.
            QPointer<QAbstractItemView> completions;
            modal::Answer a{modal::inspect([&](QWidget *w) -> QString {
                                QFileDialog *d = nullptr;
                                if (QString e = modal::needFileDialog(w, d); !e.isEmpty())
                                    return e;
                                // Names typed before the folder is read complete to nothing.
                                if (!modal::waitFor([&] { return modal::shownFiles(d).contains(QStringLiteral("notes.txt")); }))
                                    return QStringLiteral("the folder's names never showed");
                                QLineEdit *edit = modal::fileNameEdit(d);
                                edit->setFocus();
                                edit->clear();
                                // Typed as key events, because a completer reacts to typing and
                                // not to text set by the program. "no" completes to notes.txt.
                                QTest::keyClicks(edit, QStringLiteral("no"));
                                if (!modal::waitFor([&] { return edit->completer() && edit->completer()->popup()->isVisible(); }))
                                    return QStringLiteral("no completions shown for \"no\"");
                                // Kept while the list is visible, so the check after Execute looks
                                // at the very list that was on screen.
                                completions = edit->completer()->popup();
                                return {};
                            }),
                            modal::typePath(QStringLiteral("notes.txt"))};
            const bool confirmed = dialog->Execute();
            QVERIFY2(a.ok(), a.why());
            QVERIFY(confirmed);
            QVERIFY(completions);
            QVERIFY2(!completions->isVisible(), qPrintable(QStringLiteral("opening %1").arg(opening)));
        }
    }

    void proposedName_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("given");        // written to FileName first; "@" = the other folder
        QTest::addColumn<QString>("chosen");       // confirmed in an earlier opening
        QTest::addColumn<QString>("dropped");      // typed in an earlier, cancelled opening
        QTest::addColumn<bool>("inOtherFolder");   // where the next opening shows
        QTest::addColumn<QString>("name");         // the name it proposes

        for (bool saving : {false, true}) {
            const char *k = saving ? "save" : "open";
            // Starts a row named after the kind, such as "open_after_choice", and fills in the
            // first column. It returns the row so that the other five values can be added behind
            // it.
            auto row = [&](const char *tag) -> QTestData & { return QTest::addRow("%s_%s", k, tag) << saving; };
            row("nothing_yet") << "" << "" << "" << false << "";
            row("after_choice") << "" << "chosen.txt" << "" << false << "chosen.txt";
            // A name typed and then cancelled does not replace the one confirmed earlier.
            row("after_choice_then_cancel") << "" << "chosen.txt" << "dropped.txt" << false << "chosen.txt";
            row("given_with_folder") << "@/given.txt" << "" << "" << true << "given.txt";
            // A bare name says nothing about the folder, so the dialog opens in its initial one.
            row("given_bare_name_uses_initial_folder") << "given.txt" << "" << "" << false << "given.txt";
            row("given_other_extension") << "@/old.csv" << "" << "" << true << "old.csv";
            // The given name moves the dialog to the other folder. The bare name chosen there
            // belongs to that folder, so the next opening shows it as well.
            row("choice_after_given") << "@/given.txt" << "chosen.txt" << "" << true << "chosen.txt";
        }
    }

    void proposedName()
    {
        QFETCH(bool, saving);
        QFETCH(QString, given);
        QFETCH(QString, chosen);
        QFETCH(QString, dropped);
        QFETCH(bool, inOtherFolder);
        QFETCH(QString, name);
        auto dialog = makeDialog(saving);
        // The three columns are played on one dialog in a fixed order: a name set, an opening
        // confirmed, an opening cancelled. An empty column skips its part.
        if (!given.isEmpty()) {
            given.replace(QStringLiteral("@"), otherFolder->path());
            dialog->SetFileName(fromQt(QDir::toNativeSeparators(given)));
        }
        if (!chosen.isEmpty()) {
            modal::Answer a{modal::typePath(chosen)};
            const bool confirmed = dialog->Execute();
            QVERIFY2(a.ok(), a.why());
            QVERIFY(confirmed);
        }
        if (!dropped.isEmpty()) {
            modal::Answer a{modal::inspect([&](QWidget *w) -> QString {
                                QFileDialog *d = nullptr;
                                if (QString e = modal::needFileDialog(w, d); !e.isEmpty())
                                    return e;
                                modal::fileNameEdit(d)->setText(dropped);
                                return {};
                            }),
                            modal::cancelDialog()};
            const bool confirmed = dialog->Execute();
            QVERIFY2(a.ok(), a.why());
            QVERIFY(!confirmed);
        }

        // The last opening is only looked at and then cancelled; what it proposes is the outcome
        // of the parts before it.
        QString proposed, shownFolder;
        modal::Answer a{modal::inspect([&](QWidget *w) -> QString {
                            QFileDialog *d = nullptr;
                            if (QString e = modal::needFileDialog(w, d); !e.isEmpty())
                                return e;
                            proposed = modal::fileNameEdit(d)->text();
                            shownFolder = d->directory().absolutePath();
                            return {};
                        }),
                        modal::cancelDialog()};
        const bool confirmed = dialog->Execute();
        QVERIFY2(a.ok(), a.why());
        QVERIFY(!confirmed);
        QCOMPARE(proposed, name);
        QCOMPARE(canonical(shownFolder), canonical(inOtherFolder ? otherFolder->path() : folder->path()));
    }

    void filterEntryRemembered_data() { addKinds(); }

    // The entry confirmed last is selected again; one chosen in a cancelled
    // opening is forgotten.
    void filterEntryRemembered()
    {
        QFETCH(bool, saving);
        auto dialog = makeDialog(saving);
        // Makes a step that copies the label of the selected entry, used at the start of an
        // opening to see what was remembered.
        auto selected = [](QString &into) {
            return modal::inspect([&into](QWidget *w) -> QString {
                QFileDialog *d = nullptr;
                if (QString e = modal::needFileDialog(w, d); !e.isEmpty())
                    return e;
                into = modal::fileTypeCombo(d)->currentText();
                return {};
            });
        };
        {
            modal::Answer a{modal::selectFileType(allFiles(saving)), modal::typePath(QStringLiteral("a.txt"))};
            const bool confirmed = dialog->Execute();
            QVERIFY2(a.ok(), a.why());
            QVERIFY(confirmed);
            // Confirming with the second entry selected sets the index to 2.
            QCOMPARE(dialog->FilterIndex(), 2);
        }
        QString second, third;
        {
            modal::Answer a{selected(second), modal::selectFileType(textFiles), modal::cancelDialog()};
            const bool confirmed = dialog->Execute();
            QVERIFY2(a.ok(), a.why());
            QVERIFY(!confirmed);
            // The text entry was selected but the dialog was cancelled, so the index stays at 2.
            QCOMPARE(dialog->FilterIndex(), 2);
        }
        {
            // The selection is read before it is changed, so third shows what the cancelled
            // opening left behind. Confirming afterwards makes the text entry the remembered one,
            // and the index goes back to 1.
            modal::Answer a{selected(third), modal::selectFileType(textFiles), modal::typePath(QStringLiteral("b"))};
            const bool confirmed = dialog->Execute();
            QVERIFY2(a.ok(), a.why());
            QVERIFY(confirmed);
        }
        QCOMPARE(second, allFiles(saving));
        QCOMPARE(third, allFiles(saving));
        QCOMPARE(dialog->FilterIndex(), 1);
        // "b" has no extension and no such file exists, so it comes back as b.txt for both kinds
        // of dialog.
        QCOMPARE(toQt(dialog->FileName()), QDir::toNativeSeparators(in(QStringLiteral("b.txt"))));
    }
};

QTEST_MAIN(Dialogs)
#include "tst_dialogs.moc"
