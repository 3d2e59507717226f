#include <QtTest>

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

#include <Qsci/qsciscintilla.h>

#include "support/bytes.h"
#include "support/files.h"
#include "support/forked.h"
#include "support/keys.h"
#include "support/phrases.h"
#include "support/raised.h"
#include "files/exception.h"
#include "vcl/memo.h"
#include "files/textfile.h"

using vcl::TMemo;

namespace {

const std::string defaultList = defaultListText();

// Words without a line break, the same for the same offset: a long line can
// be written and checked a slice at a time instead of held whole.
std::string wordsAt(size_t offset, size_t n)
{
    static const char *const words[] = {"blueberry ", "ice ", "cream! ", "very ", "ripe ", "banana, ", "split? "};
    const size_t skip = offset % 64;
    std::string text;
    text.reserve(n + 128);
    for (size_t block = offset / 64; text.size() < skip + n; ++block) {
        std::string chunk;
        for (size_t k = block; chunk.size() < 64; k = k * 2654435761u + 12345)
            chunk += words[(k >> 13) % 7];
        text += chunk.substr(0, 64);
    }
    return text.substr(skip, n);
}

std::string longLine(size_t n) { return wordsAt(0, n); }

// The editor inside the box, to read what it shows (its rows, their widths,
// its pixels); the box is driven only through its own operations and keys.
QsciScintillaBase *shown(TMemo *memo) { return memo->findChild<QsciScintillaBase *>(); }
long showing(TMemo *memo, unsigned int message, unsigned long wParam = 0, long lParam = 0)
{
    return shown(memo)->SendScintilla(message, wParam, lParam);
}

// Writes a line of n bytes of words, followed by tail.
void writeLongLine(const QString &path, size_t n, const std::string &tail)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (size_t done = 0; done < n; done += 1 << 20) {
        const std::string slice = wordsAt(done, std::min<size_t>(1 << 20, n - done));
        QCOMPARE(f.write(slice.data(), qint64(slice.size())), qint64(slice.size()));
    }
    QCOMPARE(f.write(tail.data(), qint64(tail.size())), qint64(tail.size()));
}

// Whether the file holds exactly what writeLongLine(path, n, tail) wrote.
bool holdsLongLine(const QString &path, size_t n, const std::string &tail)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || size_t(f.size()) != n + tail.size())
        return false;
    for (size_t done = 0; done < n; done += 1 << 20) {
        const size_t len = std::min<size_t>(1 << 20, n - done);
        if (str(f.read(qint64(len))) != wordsAt(done, len))
            return false;
    }
    return str(f.readAll()) == tail;
}

} // namespace

class Memo : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadAndSaveRoundTrip_data();
    void loadAndSaveRoundTrip();
    void aLongLineSavesInItsEncoding_data();
    void aLongLineSavesInItsEncoding();
    void count_data();
    void count();
    void get_data();
    void get();

    void changeIsAnnouncedOnlyForRealChanges();
    void undoCannotBringBackTheOldList();

    void busyCursorOnlyWhileLoading();
    void loadErrorsLeaveTheMemoAlone_data();
    void loadErrorsLeaveTheMemoAlone();
    void noMemoryForTheTextLeavesTheMemoAlone();
    void aLoadRefusedOnceReadKeepsTheListsFile();
    void capacity_data();
    void capacity();

    void longLinesRoundTripByteForByte_data();
    void longLinesRoundTripByteForByte();
    void longLinesListAndCountAsLoaded();
    void keysTreatABreakAsNothing_data();
    void keysTreatABreakAsNothing();
    void doubleClickSelectsAWordACutGoesThrough();
    void copyPasteAndUndoOnALongLineKeepItsBytes();

    void aLongLineIsCutHoweverItArrives();
    void enterInsertsCrLfAndTabMovesFocus();
    void typedAndPastedTextIsStoredAsUtf8();
    void everyCharacterTakesRoom();
    void showsTheGivenFontAndColours();
    void scrollBarsAreShownAlwaysOrNever_data();
    void scrollBarsAreShownAlwaysOrNever();

private:
    QString path(const QString &name) const { return dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QWidget> window;
    TMemo *memo = nullptr;
    QLineEdit *previous = nullptr;
    QLineEdit *next = nullptr;
    int changes = 0;
};

void Memo::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    window = std::make_unique<QWidget>();
    window->resize(400, 300);
    previous = new QLineEdit(window.get());
    previous->setGeometry(320, 10, 60, 25);
    memo = new TMemo(window.get());
    memo->setGeometry(10, 10, 300, 200);
    next = new QLineEdit(window.get());
    next->setGeometry(10, 220, 100, 25);
    changes = 0;
    memo->OnChange = [this](vcl::TObject *) { ++changes; };
}

void Memo::cleanup()
{
    window.reset();
    dir.reset();
}

void Memo::loadAndSaveRoundTrip_data()
{
    // The file unit's own tests hold every line-break case; these show the
    // memo takes what it reads and saves what it holds.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("default-list") << bytes(defaultList) << bytes(defaultList) << 13;
    QTest::newRow("lone-lf") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n") << 2;
    QTest::newRow("two-final-breaks") << QByteArray("one\r\n\r\n") << QByteArray("one\r\n\r\n") << 2;
    QTest::newRow("empty-file") << QByteArray() << QByteArray() << 0;
    QTest::newRow("zero-after-lone-lf") << QByteArray("a\nb\0c\n", 6) << QByteArray("a\r\nb") << 2;
}

void Memo::loadAndSaveRoundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    QFETCH(int, lines);

    writeFile(path("in.txt"), str(file));
    memo->Lines()->LoadFromFile(str(path("in.txt").toLocal8Bit()));
    QCOMPARE(bytes(memo->Lines()->Text()), text);
    QCOMPARE(memo->Lines()->Count(), lines);

    // Saved byte for byte, and the saved file loads back unchanged.
    memo->Lines()->SaveToFile(str(path("out.txt").toLocal8Bit()));
    QCOMPARE(bytes(readFile(path("out.txt"))), text);
    memo->Lines()->SetText("something else");
    memo->Lines()->LoadFromFile(str(path("out.txt").toLocal8Bit()));
    QCOMPARE(bytes(memo->Lines()->Text()), text);
}

// A long line in a file of either encoding comes back as it was read, and
// a character the code page lacks turns the file into UTF-8.
void Memo::aLongLineSavesInItsEncoding_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("typed");   // at the end, as UTF-8
    QTest::addColumn<QByteArray>("saved");
    const QByteArray line = QByteArray::fromStdString(longLine(40000));
    const QByteArray cafe8bit = "caf\xE9 " + line + "\r\n";      // Windows-1252
    const QByteArray cafeUtf8 = "caf\xC3\xA9 " + line + "\r\n";
    QTest::newRow("utf8") << cafeUtf8 << QByteArray() << cafeUtf8;
    QTest::newRow("utf8-with-bom") << "\xEF\xBB\xBF" + cafeUtf8 << QByteArray() << "\xEF\xBB\xBF" + cafeUtf8;
    QTest::newRow("8-bit") << cafe8bit << QByteArray() << cafe8bit;
    QTest::newRow("8-bit-euro-typed") << cafe8bit << QByteArray("\xE2\x82\xAC") << cafe8bit + "\x80";
    QTest::newRow("8-bit-cjk-typed") << cafe8bit << QByteArray("\xE6\x97\xA5")
                                     << "\xEF\xBB\xBF" + cafeUtf8 + "\xE6\x97\xA5";
}

void Memo::aLongLineSavesInItsEncoding()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, saved);
    if (quorvel::userCodePage() != 1252)
        QSKIP("the user's 8-bit code page is not Windows-1252 here");
    writeFile(path("in.txt"), str(file));
    memo->Lines()->LoadFromFile(str(path("in.txt").toLocal8Bit()));
    QVERIFY(showing(memo, QsciScintillaBase::SCI_GETLINECOUNT) > 10);   // shown in pieces
    if (!typed.isEmpty()) {
        memo->SetSelStart(memo->GetTextLen());
        QGuiApplication::clipboard()->setText(QString::fromUtf8(typed));
        memo->PasteFromClipboard();
    }
    memo->Lines()->SaveToFile(str(path("out.txt").toLocal8Bit()));
    QVERIFY(bytes(readFile(path("out.txt"))) == saved);
}

void Memo::count_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("one-without-break") << QByteArray("a") << 1;
    QTest::newRow("one-with-break") << QByteArray("a\r\n") << 1;
    QTest::newRow("two-breaks") << QByteArray("a\r\n\r\n") << 2;
    QTest::newRow("only-break") << QByteArray("\r\n") << 1;
    QTest::newRow("empty-inside") << QByteArray("a\r\n\r\nb") << 3;
}

void Memo::count()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    memo->Lines()->SetText(str(text));
    QCOMPARE(memo->Lines()->Count(), count);
}

void Memo::get_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("maxChars");   // -1: no limit
    QTest::addColumn<QByteArray>("line");

    const QByteArray longLine(5000, 'y');
    QTest::newRow("first") << QByteArray("ab\r\ncd") << 0 << -1 << QByteArray("ab");
    QTest::newRow("last-without-break") << QByteArray("ab\r\ncd") << 1 << -1 << QByteArray("cd");
    QTest::newRow("trailing-space-kept") << bytes(defaultList) << 6 << -1 << QByteArray("Yes! ");
    QTest::newRow("empty-inside") << QByteArray("a\r\n\r\nb") << 1 << -1 << QByteArray("");
    QTest::newRow("cut-at4096") << "x\r\n" + longLine + "\r\nz" << 1 << 4096 << QByteArray(4096, 'y');
    QTest::newRow("shorter-than-cut") << QByteArray("short\r\n") << 0 << 4096 << QByteArray("short");
    QTest::newRow("cut-never-takes-the-break") << QByteArray("abc\r\ndef") << 0 << 5 << QByteArray("abc");
    QTest::newRow("beyond-last-is-empty") << QByteArray("a\r\n") << 3 << -1 << QByteArray("");
    QTest::newRow("empty-list") << QByteArray("") << 0 << 4096 << QByteArray("");
    // The cut counts characters and never splits one.
    QTest::newRow("cut-in-characters") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E x") << 0 << 2
                                       << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC");
    QTest::newRow("emoji") << QByteArray("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << 0 << 2
                           << QByteArray("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    QByteArray accents;
    for (int i = 0; i < 5000; ++i)
        accents += "\xC3\xA9";
    QTest::newRow("cut-at4096-characters") << "x\r\n" + accents + "\r\nz" << 1 << 4096 << accents.left(8192);
    // 40,000 bytes are shown in pieces; the cut goes on across them.
    const QByteArray longAccents = accents.repeated(4);
    QTest::newRow("cut-across-pieces") << longAccents << 0 << 3000 << longAccents.left(6000);
    QTest::newRow("whole-across-pieces") << longAccents + "\r\nz" << 0 << -1 << longAccents;
    QTest::newRow("after-a-line-in-pieces") << longAccents + "\r\nz" << 1 << -1 << QByteArray("z");
}

void Memo::get()
{
    QFETCH(QByteArray, text);
    QFETCH(int, index);
    QFETCH(int, maxChars);
    QFETCH(QByteArray, line);
    memo->Lines()->SetText(str(text));
    const size_t limit = maxChars < 0 ? std::string::npos : size_t(maxChars);
    QCOMPARE(bytes(memo->Lines()->Get(index, limit)), line);
}

void Memo::changeIsAnnouncedOnlyForRealChanges()
{
    memo->Lines()->SetText(defaultList);
    QCOMPARE(changes, 1);
    memo->Lines()->SetText(defaultList);
    QCOMPARE(changes, 1);

    QTest::keyClick(memo, Qt::Key_X);
    QCOMPARE(changes, 2);
    QCOMPARE(memo->Lines()->Get(0), std::string("xBlue ice"));

    // Typing over a selection is one change, not a deletion and an insertion.
    QTest::keyClick(memo, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(memo, Qt::Key_Y);
    QCOMPARE(changes, 3);
    QCOMPARE(memo->Lines()->Get(0), std::string("xy"));

    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(changes, 4);

    writeFile(path("same.txt"), memo->Lines()->Text());
    memo->Lines()->LoadFromFile(str(path("same.txt").toLocal8Bit()));
    QCOMPARE(changes, 4);
    writeFile(path("other.txt"), "other\n");
    memo->Lines()->LoadFromFile(str(path("other.txt").toLocal8Bit()));
    QCOMPARE(changes, 5);

    // A keystroke that changes nothing announces nothing.
    QTest::keyClick(memo, Qt::Key_Left);
    QCOMPARE(changes, 5);

    // A change from outside the box's events (a context-menu action) is
    // announced once the event loop has control again.
    // As the editor's context menu does it.
    auto *editor = static_cast<QsciScintilla *>(shown(memo));
    editor->selectAll();
    editor->cut();
    QCOMPARE(memo->Lines()->Text(), std::string());
    QTRY_COMPARE(changes, 6);
    QCoreApplication::processEvents();
    QCOMPARE(changes, 6);
}

void Memo::undoCannotBringBackTheOldList()
{
    memo->Lines()->SetText(defaultList);
    QTest::keyClicks(memo, "edit");
    writeFile(path("list.txt"), "new list\r\n");
    memo->Lines()->LoadFromFile(str(path("list.txt").toLocal8Bit()));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->Lines()->Text(), std::string("new list\r\n"));

    // Also when the file holds the text the box already has: the box is left
    // as it is, but the edits that led there are no longer undone.
    QTest::keyClicks(memo, "x");
    QTest::keyClick(memo, Qt::Key_Backspace);
    changes = 0;
    memo->Lines()->LoadFromFile(str(path("list.txt").toLocal8Bit()));
    QCOMPARE(changes, 0);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->Lines()->Text(), std::string("new list\r\n"));

    // Edits after a load undo as usual.
    QTest::keyClicks(memo, "ab");
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->Lines()->Text(), std::string("new list\r\n"));
}

void Memo::busyCursorOnlyWhileLoading()
{
    writeFile(path("list.txt"), defaultList);
    int shape = -1;
    memo->OnChange = [&](vcl::TObject *) {
        shape = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : -1;
    };
    memo->Lines()->LoadFromFile(str(path("list.txt").toLocal8Bit()));
    QCOMPARE(shape, int(Qt::WaitCursor));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    QVERIFY(!raised<vcl::EFOpenError>([&] { memo->Lines()->LoadFromFile(str(path("no.txt").toLocal8Bit())); }).empty());
    QVERIFY(!raised<vcl::EFCreateError>([&] { memo->Lines()->SaveToFile(str(dir->path().toLocal8Bit())); }).empty());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void Memo::loadErrorsLeaveTheMemoAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing-file") << "missing.txt" << false << "No such file or directory";
    QTest::newRow("missing-relative") << "missing.txt" << true << "No such file or directory";
    QTest::newRow("missing-folder") << "nofolder/list.txt" << false << "No such file or directory";
    QTest::newRow("folder") << "folder" << false << "Is a directory";
    QTest::newRow("fifo") << "pipe" << false << "Is a named pipe";
}

void Memo::loadErrorsLeaveTheMemoAlone()
{
    QFETCH(QString, name);
    QFETCH(bool, relative);
    QFETCH(QString, reason);
    QVERIFY(QDir(dir->path()).mkdir("folder"));
    QCOMPARE(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    memo->Lines()->SetText(defaultList);
    changes = 0;

    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir->path());
    const std::string given = str((relative ? name : path(name)).toLocal8Bit());
    const std::string message = raised<vcl::EFOpenError>([&] { memo->Lines()->LoadFromFile(given); });
    QDir::setCurrent(previous);

    // The full path even when a relative name was given.
    QCOMPARE(QString::fromStdString(message),
             "Cannot open file \"" + path(name) + "\". " + reason);
    QCOMPARE(memo->Lines()->Text(), defaultList);
    QCOMPARE(changes, 0);
}

// No room for a large list (a load under a memory limit): the box keeps
// its list and goes on announcing the user's edits. In a child process whose
// address space is kept small.
void Memo::noMemoryForTheTextLeavesTheMemoAlone()
{
    memo->Lines()->SetText(defaultList);
    changes = 0;
    const size_t size = size_t(256) << 20;
    const std::optional<std::string> said = inChild([&] {
        const std::string large = wordsAt(0, 100) + "\r\n" + std::string(size, 'x');
        const std::string status = readFile("/proc/self/status");
        const size_t at = status.find("VmSize:");
        const unsigned long kb = at == std::string::npos ? 0 : std::stoul(status.substr(at + 7));
        rlimit limit {};
        limit.rlim_cur = limit.rlim_max = rlim_t(kb * 1024 + size / 4);
        if (!kb || ::setrlimit(RLIMIT_AS, &limit) != 0)
            return std::string("no limit");
        std::string what = "nothing raised";
        try {
            memo->Lines()->SetText(large);
        } catch (const std::bad_alloc &) {
            what = "no memory";
        }
        if (memo->Lines()->Text() != defaultList)
            return what + ", the list lost";
        QTest::keyClick(memo, Qt::Key_X);
        return what + ", " + std::to_string(changes) + " change, " + memo->Lines()->Get(0);
    });
    QVERIFY(said);
    QCOMPARE(QString::fromStdString(*said), QString("no memory, 1 change, xBlue ice"));
}

// A load refused once its file is read (the text too long once decoded)
// leaves the list's file what it was: another program's change to that file
// is still asked about before a save writes over it.
void Memo::aLoadRefusedOnceReadKeepsTheListsFile()
{
    memo->SetCapacity(10);
    const std::string list = str(path("list.txt").toLocal8Bit());
    writeFile(list, "ours\r\n");
    QStringList asked;
    const auto no = [&](const std::string &name) {
        asked << QString::fromStdString(name);
        return false;
    };
    memo->Lines()->LoadFromFile(list);
    // Six bytes of an 8-bit list, twelve in UTF-8: more than the box takes.
    writeFile(path("accents.txt"), "\xE9\xE9\xE9\xE9\xE9\xE9");
    QCOMPARE(raised<vcl::EOutOfResources>([&] { memo->Lines()->LoadFromFile(str(path("accents.txt").toLocal8Bit())); }),
             std::string("Text exceeds memo capacity"));
    writeFile(list, "their list\r\n");
    const std::string said = raised<vcl::EAbort>([&] { memo->Lines()->SaveToFile(list, no); });
    QCOMPARE(said, std::string("Operation aborted"));
    QCOMPARE(asked, QStringList{path("list.txt")});
    QCOMPARE(readFile(list), std::string("their list\r\n"));
}

void Memo::capacity_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("taken");
    QTest::newRow("exactly-full") << QByteArray("0123456789") << true;
    QTest::newRow("one-byte-over") << QByteArray("0123456789a") << false;
    QTest::newRow("over-only-once-normalised") << QByteArray("a\nb\nc\nd\ne\n") << false;
    // The file's size decides before anything is read.
    QTest::newRow("file-over-even-if-zero-cuts-it") << QByteArray("0123\0" "456789abc", 14) << false;
}

void Memo::capacity()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, taken);
    memo->SetCapacity(10);
    memo->Lines()->SetText("before");
    changes = 0;
    writeFile(path("list.txt"), str(file));

    const std::string message = raised<vcl::EOutOfResources>(
        [&] { memo->Lines()->LoadFromFile(str(path("list.txt").toLocal8Bit())); });
    if (taken) {
        QCOMPARE(message, std::string());
        QCOMPARE(bytes(memo->Lines()->Text()), file);
    } else {
        QCOMPARE(message, std::string("Text exceeds memo capacity"));
        QCOMPARE(memo->Lines()->Text(), std::string("before"));
        QCOMPARE(changes, 0);
    }
}

void Memo::longLinesRoundTripByteForByte_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("4MBLine") << qint64(4) * 1000 * 1000 << QByteArray();
    QTest::newRow("4MBLineThenShort") << qint64(4) * 1000 * 1000 + 1 << QByteArray("\r\nshort\r\n");
    QTest::newRow("120MBLine") << qint64(120) * 1000 * 1000 << QByteArray();
}

void Memo::longLinesRoundTripByteForByte()
{
    QFETCH(qint64, length);
    QFETCH(QByteArray, tail);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const size_t n = size_t(length);
    writeLongLine(path("in.txt"), n, str(tail));

    memo->Lines()->LoadFromFile(str(path("in.txt").toLocal8Bit()));
    QCoreApplication::processEvents();
    QCOMPARE(memo->Lines()->Count(), tail.isEmpty() ? 1 : 2);
    QCOMPARE(memo->Lines()->Get(0, 4096), wordsAt(0, 4096));
    // The box lays out no line of its own longer than a few pages of text.
    const long boxLines = showing(memo, QsciScintillaBase::SCI_GETLINECOUNT);
    QVERIFY(boxLines > long(n / 20000));
    for (long line = 0; line < boxLines; line += boxLines / 50 + 1)
        QVERIFY(showing(memo, QsciScintillaBase::SCI_LINELENGTH, static_cast<unsigned long>(line)) <= 16 * 1024 + 2);

    memo->Lines()->SaveToFile(str(path("out.txt").toLocal8Bit()));
    QVERIFY(holdsLongLine(path("out.txt"), n, str(tail)));
}

void Memo::longLinesListAndCountAsLoaded()
{
    // Lines of 100 KB among short ones, with and without a final break; and
    // a long line in a text with a lone LF of its own.
    const std::string a = longLine(100000), b = wordsAt(7, 40000);
    const std::string text = "first\r\n" + a + "\r\n\r\n" + b + "\r\nlast";
    for (const std::string &t : {text, text + "\r\n", a + "\r\n" + b, "x\ny\r\n" + a}) {
        memo->Lines()->SetText(t);
        QVERIFY(memo->Lines()->Text() == t);
        const bool loneLf = t[1] == '\n';
        const std::vector<std::string> lines =
            t == a + "\r\n" + b ? std::vector<std::string>{a, b}
            : loneLf             ? std::vector<std::string>{"x", "y", a}
                                 : std::vector<std::string>{"first", a, "", b, "last"};
        QCOMPARE(memo->Lines()->Count(), int(lines.size()));
        for (size_t i = 0; i < lines.size(); ++i) {
            QVERIFY2(memo->Lines()->Get(int(i)) == lines[i], qPrintable(QString("line %1").arg(i)));
            QVERIFY(memo->Lines()->Get(int(i), 4096) == lines[i].substr(0, 4096));
        }
        QCOMPARE(memo->Lines()->Get(int(lines.size())), std::string());
    }
    // Megabytes of short lines between two long ones.
    const std::string middle = numberedList(5 << 20);
    const std::string between = a + "\r\n" + middle + b;
    memo->Lines()->SetText(between);
    QVERIFY(memo->Lines()->Text() == between);
    const int middleLines = int(std::count(middle.begin(), middle.end(), '\n'));
    QCOMPARE(memo->Lines()->Count(), middleLines + 2);
    QVERIFY(memo->Lines()->Get(0) == a);
    QCOMPARE(memo->Lines()->Get(1), std::string("phrase number 0 of a long list"));
    QVERIFY(memo->Lines()->Get(middleLines + 1) == b);

    // A line of up to 16 KiB is shown as it is, as every line of a list of
    // phrases is; one byte more and it is shown in pieces.
    const std::string atLimit = wordsAt(3, 16 * 1024), overLimit = wordsAt(5, 16 * 1024 + 1);
    memo->Lines()->SetText(atLimit + "\r\n" + overLimit);
    QCOMPARE(showing(memo, QsciScintillaBase::SCI_LINELENGTH, 0UL), long(atLimit.size() + 2));
    QVERIFY(showing(memo, QsciScintillaBase::SCI_GETLINECOUNT) > 2);
    QCOMPARE(memo->Lines()->Count(), 2);
    QVERIFY(memo->Lines()->Get(1) == overLimit);

    // Setting the same text again changes nothing and announces nothing.
    memo->Lines()->SetText(text);
    const int before = changes;
    memo->Lines()->SetText(text);
    QCOMPARE(changes, before);
}

void Memo::keysTreatABreakAsNothing_data()
{
    QTest::addColumn<int>("words");   // 0: phrases; 1: words longer than the slack a piece is cut in; 2: Cyrillic
    QTest::addColumn<bool>("atStart");     // of the second piece, else at the end of the first
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("plainKeys");   // the same where no break is shown; empty: the same keys

    const auto row = [](const char *tag, int words, bool atStart, const char *keys, const char *plain = "") {
        QTest::newRow(tag) << words << atStart << QString(keys) << QString(plain);
    };
    for (const int cut : {0, 1, 2}) {
        const QByteArray p = cut == 1 ? "cut-word-" : cut == 2 ? "cyrillic-" : "";
        row(p + "right", cut, false, "Right");
        row(p + "shift-right", cut, false, "S+Right");
        row(p + "shift-right-3", cut, false, "S+Right S+Right S+Right");
        row(p + "left", cut, true, "Left");
        row(p + "shift-left", cut, true, "S+Left");
        row(p + "ctrl-right", cut, false, "C+Right");
        row(p + "ctrl-shift-right", cut, false, "CS+Right");
        row(p + "ctrl-shift-right-at-start", cut, true, "CS+Right");
        row(p + "ctrl-left", cut, true, "C+Left");
        row(p + "ctrl-shift-left", cut, true, "CS+Left");
        row(p + "ctrl-shift-left-at-end", cut, false, "CS+Left");
        row(p + "delete", cut, false, "Delete");
        row(p + "backspace", cut, true, "Backspace");
        row(p + "ctrl-delete", cut, false, "C+Delete");
        row(p + "ctrl-delete-at-start", cut, true, "C+Delete");
        row(p + "ctrl-backspace", cut, true, "C+Backspace");
        row(p + "ctrl-backspace-at-end", cut, false, "C+Backspace");
        row(p + "shift-right-then-delete", cut, false, "S+Right Delete");
        row(p + "typed-at-end", cut, false, "Z");
        row(p + "typed-at-start", cut, true, "Z");
        // Insert turns typing over: a typed character takes the next one's place.
        row(p + "overtyped-at-end", cut, false, "Insert Z Z");
        row(p + "overtyped-at-start", cut, true, "Insert Z");
        // The break alone selected: the list has no selection there.
        row(p + "break-selected", cut, false, "S+Down S+Home", "");
        row(p + "break-selected-delete", cut, false, "S+Down S+Home Delete", "Delete");
        row(p + "break-selected-backspace", cut, false, "S+Down S+Home Backspace", "Backspace");
        row(p + "break-selected-shift-right", cut, false, "S+Down S+Home S+Right", "S+Right");
        row(p + "break-selected-typed", cut, false, "S+Down S+Home Z", "Z");
        row(p + "break-selected-copied", cut, false, "S+Down S+Home C+C", "C+C");
        row(p + "break-selected-cut", cut, false, "S+Down S+Home C+X", "C+X");
        row(p + "copied-across", cut, true, "S+Left S+Left C+C");
        row(p + "cut-across", cut, false, "S+Right S+Right C+X");
    }
}

// Each key at a break does what it does where the line is not cut: the same
// text is selected, the same bytes saved, and the list is modified alike.
void Memo::keysTreatABreakAsNothing()
{
    QFETCH(int, words);
    QFETCH(bool, atStart);
    QFETCH(QString, keys);
    QFETCH(QString, plainKeys);
    if (plainKeys.isEmpty() && !keys.startsWith("S+Down"))
        plainKeys = keys;

    std::string line;
    if (words == 1) {
        // Words of 599 letters: no space near where a piece ends.
        for (int i = 0; line.size() < 60000; ++i)
            line += std::string(599, char('a' + i % 26)) + ' ';
    } else if (words == 2) {
        while (line.size() < 60000)
            line += "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80, ";   // "Привет мир, "
    } else {
        line = longLine(60000);
    }
    TMemo *plain = new TMemo(window.get());
    plain->setGeometry(10, 250, 300, 40);
    int plainChanges = 0;
    plain->OnChange = [&](vcl::TObject *) { ++plainChanges; };
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());

    memo->Lines()->SetText(line);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_End);
    const size_t end = memo->SelStart();   // where the first piece ends
    QVERIFY(end > 2000 && end < 4097);
    QCOMPARE(words == 1, line[end - 1] != ' ');
    if (atStart) {
        QTest::keyClick(memo, Qt::Key_Down);
        QTest::keyClick(memo, Qt::Key_Home);
        QCOMPARE(memo->SelStart(), end);
    }
    // The same place in a box holding a part of the line, short enough to
    // be shown as it is (a whole number of the Cyrillic phrase's 21 bytes
    // on each side).
    const size_t half = 2016;
    const size_t from = end - half;
    plain->Lines()->SetText(line.substr(from, 2 * half));
    plain->SetSelStart(half);
    changes = plainChanges = 0;

    // Whatever a key leaves on the clipboard, each box is given the same to start from.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    press(memo, keys);
    const QString copied = clipboard->text();
    clipboard->setText(QStringLiteral("before"));
    press(plain, plainKeys);
    QCOMPARE(copied, clipboard->text());

    QCOMPARE(memo->SelText(), plain->SelText());
    QCOMPARE(memo->SelStart(), from + plain->SelStart());
    QCOMPARE(memo->SelLength(), plain->SelLength());
    const std::string expected = line.substr(0, from) + plain->Lines()->Text() + line.substr(from + 2 * half);
    QVERIFY(memo->Lines()->Text() == expected);
    QCOMPARE(memo->Lines()->Count(), 1);
    QVERIFY(memo->Lines()->Get(0) == expected);
    memo->Lines()->SaveToFile(str(path("saved.txt").toLocal8Bit()));
    QVERIFY(readFile(path("saved.txt")) == expected);
    QCOMPARE(changes, plainChanges);
}

void Memo::doubleClickSelectsAWordACutGoesThrough()
{
    std::string line;
    for (int i = 0; line.size() < 30000; ++i)
        line += std::string(599, char('a' + i % 26)) + ' ';
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    memo->Lines()->SetText(line);
    // The last character of the first piece, as the user sees it.
    const long end = showing(memo, QsciScintillaBase::SCI_GETLINEENDPOSITION, 0UL);
    showing(memo, QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0UL);
    showing(memo, QsciScintillaBase::SCI_SCROLLRANGE, static_cast<unsigned long>(end - 1), end - 1);
    const QPoint at(int(showing(memo, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, end - 1)) + 2,
                    int(showing(memo, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, end - 1)) + 4);
    QTest::mouseClick(shown(memo)->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(shown(memo)->viewport(), Qt::LeftButton, {}, at);
    const size_t wordStart = line.rfind(' ', size_t(end)) + 1;
    QCOMPARE(memo->SelStart(), wordStart);
    QCOMPARE(memo->SelText(), std::string(599, line[wordStart]));
}

void Memo::copyPasteAndUndoOnALongLineKeepItsBytes()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    memo->setFocus();
    const std::string line = longLine(1000 * 1000);
    memo->Lines()->SetText(line);
    // The end of the first piece the line is shown in.
    QTest::keyClick(memo, Qt::Key_End);
    const size_t end = memo->SelStart();
    QVERIFY(end > 0 && end < line.size());

    // The break alone selected is no selection: nothing to copy or cut.
    QTest::keyClick(memo, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ShiftModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    changes = 0;
    memo->CopyToClipboard();
    memo->CutToClipboard();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    QCOMPARE(changes, 0);

    // A selection across the shown break copies the text's bytes only.
    memo->SetSelStart(end - 3);
    memo->SetSelLength(6);
    QCOMPARE(memo->SelText(), line.substr(end - 3, 6));
    memo->CopyToClipboard();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(line.substr(end - 3, 6)));

    // Deleted and brought back by undo: the same bytes as before, and again
    // after redo and undo.
    memo->SetSelStart(10);
    memo->SetSelLength(end + 90);
    QTest::keyClick(memo, Qt::Key_Delete);
    QVERIFY(memo->Lines()->Text() == line.substr(0, 10) + line.substr(end + 100));
    memo->Undo();
    QVERIFY(memo->Lines()->Text() == line);
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(memo->Lines()->Text() == line.substr(0, 10) + line.substr(end + 100));
    memo->Undo();
    QVERIFY(memo->Lines()->Text() == line);
    QCOMPARE(memo->Lines()->Count(), 1);

    // Pasted line breaks are CR LF, wherever they come from.
    memo->SetSelStart(0);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\rc"));
    memo->PasteFromClipboard();
    QVERIFY(memo->Lines()->Text() == "a\r\nb\r\nc" + line);
    QCOMPARE(memo->Lines()->Count(), 3);
}

// The widest row the box shows, in bytes.
long longestRow(TMemo *memo)
{
    long longest = 0;
    for (long line = 0; line < showing(memo, QsciScintillaBase::SCI_GETLINECOUNT); ++line)
        longest = std::max(longest, showing(memo, QsciScintillaBase::SCI_LINELENGTH, static_cast<unsigned long>(line)));
    return longest;
}

void Memo::aLongLineIsCutHoweverItArrives()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    const auto rows = [this] { return showing(memo, QsciScintillaBase::SCI_GETLINECOUNT); };
    const std::string line = longLine(200 * 1000);
    const std::string list = "first\r\n" + line + "\r\nlast\r\n";

    // Pasted by key: shown in pieces, saved whole, one change.
    memo->Lines()->SetText("first\r\nlast\r\n");
    changes = 0;
    memo->SetSelStart(7);
    QGuiApplication::clipboard()->setText(QString::fromStdString(line + "\r\n"));
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(rows() > 45);
    QVERIFY(longestRow(memo) <= 16 * 1024 + 2);
    QVERIFY(memo->Lines()->Text() == list);
    QCOMPARE(memo->Lines()->Count(), 3);
    QVERIFY(memo->Lines()->Get(1) == line);
    QCOMPARE(changes, 1);
    memo->Lines()->SaveToFile(str(path("saved.txt").toLocal8Bit()));
    QVERIFY(readFile(path("saved.txt")) == list);

    // Undone and redone whole.
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->Lines()->Text(), std::string("first\r\nlast\r\n"));
    QCOMPARE(rows(), 3L);
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(memo->Lines()->Text() == list);
    QVERIFY(rows() > 45);
    QCOMPARE(changes, 3);

    // Typed: a line at the limit grows one character too long.
    const std::string full(16 * 1024, 'w');
    memo->Lines()->SetText(full);
    QCOMPARE(rows(), 1L);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, "xy");
    QVERIFY(rows() > 4);
    QVERIFY(longestRow(memo) <= 16 * 1024 + 2);
    QVERIFY(memo->Lines()->Text() == full + "xy");
    QCOMPARE(memo->SelStart(), full.size() + 2);   // the caret stays after what was typed
    QTest::keyClick(memo, Qt::Key_Backspace);
    QVERIFY(memo->Lines()->Text() == full + "x");

    // Dropped.
    memo->Lines()->SetText("ab");
    QMimeData dropped;
    dropped.setText(QString::fromStdString(line));
    QWidget *area = shown(memo)->viewport();
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &enter);
    QDragMoveEvent move(QPoint(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &move);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &drop);
    QVERIFY(memo->Lines()->Text() == line + "ab");
    QVERIFY(rows() > 45);
    QVERIFY(longestRow(memo) <= 16 * 1024 + 2);
}

void Memo::enterInsertsCrLfAndTabMovesFocus()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());

    QTest::keyClicks(memo, "ab");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "c");
    QTest::keyClick(memo, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(memo->Lines()->Text(), std::string("ab\r\nc\r\n"));

    QTest::keyClick(memo, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(previous->hasFocus());
    QCOMPARE(memo->Lines()->Text(), std::string("ab\r\nc\r\n"));
}

void Memo::typedAndPastedTextIsStoredAsUtf8()
{
    // As a keyboard sends them: the key's code and the character it types.
    for (const QChar c : QStringLiteral("\u00e9\u20ac\u00a0\u0416\u65e5")) {
        QTest::sendKeyEvent(QTest::Press, memo, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, memo, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
    QCOMPARE(memo->Lines()->Text(), std::string("\xC3\xA9\xE2\x82\xAC\xC2\xA0\xD0\x96\xE6\x97\xA5"));

    // Pasted text: UTF-8, line breaks as the box's own.
    QGuiApplication::clipboard()->setText(QStringLiteral("\u00fc\n\U0001F600\r"));
    memo->PasteFromClipboard();
    QCOMPARE(memo->Lines()->Text(),
             std::string("\xC3\xA9\xE2\x82\xAC\xC2\xA0\xD0\x96\xE6\x97\xA5\xC3\xBC\r\n\xF0\x9F\x98\x80\r\n"));
}

void Memo::everyCharacterTakesRoom()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Every character of the first 256 but the line breaks: the C1 controls
    // and the soft hyphen among them are shown as marks.
    QString line;
    for (char16_t c = 1; c <= 255; ++c)
        if (c != '\n' && c != '\r')
            line += QChar(c);
    const QByteArray utf8 = line.toUtf8();
    memo->Lines()->SetText(std::string(utf8.constData(), size_t(utf8.size())));

    // No character is invisible: each moves the next one to the right.
    long pos = 0;
    long x = showing(memo, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos);
    for (const QChar c : line) {
        pos = showing(memo, QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(pos));
        const long nextX = showing(memo, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos);
        QVERIFY2(nextX > x, qPrintable(QString("U+%1").arg(c.unicode(), 4, 16, QChar('0'))));
        x = nextX;
    }
    QCOMPARE(pos, long(utf8.size()));
}

void Memo::showsTheGivenFontAndColours()
{
    const QColor paper(255, 255, 234);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(30);   // the layer's fonts come sized in pixels
    memo->SetColor(paper);
    memo->SetFont(font);
    memo->Lines()->SetText("WWW");
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // Scintilla rounds ascent and descent each on its own.
    const long lineHeight = showing(memo, QsciScintillaBase::SCI_TEXTHEIGHT);
    QVERIFY2(qAbs(lineHeight - QFontMetrics(font).height()) <= 1, qPrintable(QString::number(lineHeight)));
    const QImage image = shown(memo)->viewport()->grab().toImage();
    QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), paper);
    // No margin band down the left side.
    QCOMPARE(image.pixelColor(2, image.height() - 2), paper);
    // The text is in the theme's text colour and starts at the left edge: no
    // margin before it.
    const QColor ink = memo->palette().color(QPalette::Text);
    int firstInk = image.width();
    bool anyInk = false;
    for (int y = 0; y < QFontMetrics(font).height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == paper)
                continue;
            firstInk = std::min(firstInk, x);
            anyInk = anyInk || c == ink;
        }
    QVERIFY2(firstInk < 6, qPrintable(QString::number(firstInk)));
    QVERIFY(anyInk);
}

void Memo::scrollBarsAreShownAlwaysOrNever_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("wrap");
    QTest::newRow("both-no-wrap") << true << true << false;
    QTest::newRow("none-wrap") << false << false << true;
    QTest::newRow("vertical-only-wrap") << false << true << true;
    QTest::newRow("horizontal-only") << true << false << false;
}

void Memo::scrollBarsAreShownAlwaysOrNever()
{
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(bool, wrap);
    // Set in either order, with a text that fits and one that does not.
    memo->SetScrollBars(horizontal, vertical);
    memo->SetWordWrap(wrap);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    memo->Lines()->SetText("short");
    QCoreApplication::processEvents();
    QCOMPARE(shown(memo)->horizontalScrollBar()->isVisible(), horizontal);
    QCOMPARE(shown(memo)->verticalScrollBar()->isVisible(), vertical);

    std::string tall;
    for (int i = 0; i < 200; ++i)
        tall += std::string(300, 'w') + " end\r\n";
    memo->SetWordWrap(!wrap);
    memo->SetWordWrap(wrap);
    memo->Lines()->SetText(tall);
    QCoreApplication::processEvents();
    QCOMPARE(shown(memo)->horizontalScrollBar()->isVisible(), horizontal);
    QCOMPARE(shown(memo)->verticalScrollBar()->isVisible(), vertical);
}

QTEST_MAIN(Memo)
#include "tst_memo.moc"
