// Quorvel's benchmark: the window's own code paths on generated phrase lists,
// each figure a median beside a baseline measured in the same run.
//
//     build/bench/quorvel_bench            the full run (a few minutes)
//     build/bench/quorvel_bench --quick    small lists, one run of each
//     build/bench/quorvel_bench --loads    the load rows alone (a minute)
//     build/bench/quorvel_bench --grid     start-up and the grid's rows alone
//
// It prints a table, then one "name: value" line per figure. Runs offscreen.
// Start-up and memory are measured in fresh child processes of this same
// executable, so that neither an application object made earlier nor memory
// freed earlier flatters them.
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <Qsci/qsciscintilla.h>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "U_Quorvel.h"
#include "core/encoding.h"
#include "core/textrules.h"
#include "core/utf8.h"
#include "phrases.h"
#include "support/modal.h"
#include "vcl/application.h"
#include "vcl/drafts.h"
#include "vcl/qtext.h"
#include "vcl/layout.h"

using namespace vcl;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

long long nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stderr, "quorvel_bench: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

void check(bool ok, const std::string &why)
{
    if (!ok)
        fail(why);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    check(bool(out), "cannot write " + path);
}

// kB from /proc/self/status.
long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}

// Sets the peak (VmHWM) back to the current resident size.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

QSize formSize() { return QSize(px(1278 - 18), px(768 - 45)); }
// The phrase list's box, for the baselines that fill a box of its size.
QSize phraseListSize() { return QSize(px(385), px(257)); }

// --- driving the window ---------------------------------------------------------

std::unique_ptr<TForm1> openForm()
{
    auto form = std::make_unique<TForm1>();
    form->DoCreate();
    form->show();
    check(QTest::qWaitForWindowActive(form.get()), "the window never became active");
    Application->ProcessMessages();
    return form;
}

// Clicks a button whose handler shows a file dialog, confirms `path` in it,
// and returns the milliseconds from the confirmation until the handler has
// returned and the grid's last repaint is done.
double clickAndConfirm(QPushButton *button, const std::string &path)
{
    Clock::time_point confirmed{};
    modal::Answer reply{modal::typePath(QString::fromStdString(path), [&confirmed] { confirmed = Clock::now(); })};
    QTest::mouseClick(button, Qt::LeftButton);
    // Columns widened by the last application repaint once more.
    Application->ProcessMessages();
    const Clock::time_point done = Clock::now();
    check(reply.ok(), std::string("file dialog: ") + reply.why());
    return msSince(confirmed, done);
}

double timedLoad(TForm1 &form, const std::string &path, int expectedLines)
{
    const double ms = clickAndConfirm(form.LoadBtn, path);
    check(form.FillWordsMemo->Lines()->Count() == expectedLines,
          "loaded " + std::to_string(form.FillWordsMemo->Lines()->Count()) + " lines of " + path + ", expected " +
              std::to_string(expectedLines));
    check(!form.Modified(), "the list is marked modified after a load");
    const std::string first(quorvel::firstWord(form.Grid1->Cell(0, 0)));
    check(form.HighlightWord() == quorvel::upperCase(first), "the grid's first word was not applied after the load");
    return ms;
}

// --- baselines ----------------------------------------------------------------

// A fresh block is new anonymous memory straight from the system, whose
// pages each fault in as the read first writes them; touched: the same
// written once before, so that the figure is the copy from the page cache
// alone. (The heap would hand back memory some earlier step had touched.)
double oneRead(const std::string &path, size_t expected, bool touched = false)
{
    const size_t room = expected + 1;
    void *block = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    check(block != MAP_FAILED, "no memory for a read of " + path);
    char *buffer = static_cast<char *>(block);
    if (touched)
        std::memset(buffer, 1, room);
    const Clock::time_point t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "cannot open " + path);
    const ssize_t n = ::read(fd, buffer, room);
    ::close(fd);
    const Clock::time_point t1 = Clock::now();
    ::munmap(block, room);
    check(n == ssize_t(expected), "short read of " + path);
    return msSince(t0, t1);
}

// flushed: and then waited for until it is on the disk, as a save must.
double oneWrite(const std::string &path, const std::string &bytes, bool flushed = false)
{
    const Clock::time_point t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "cannot create " + path);
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    check(!flushed || ::fdatasync(fd) == 0, "cannot flush " + path);
    ::close(fd);
    const Clock::time_point t1 = Clock::now();
    check(n == ssize_t(bytes.size()), "short write of " + path);
    return msSince(t0, t1);
}

// The naive route: the file's bytes as a QString into a QPlainTextEdit the
// size of the phrase-list box, until it has painted.
double plainTextEditLoad(const std::string &path, QSize size)
{
    QPlainTextEdit edit;
    edit.resize(size);
    edit.show();
    check(QTest::qWaitForWindowExposed(&edit), "the QPlainTextEdit was never shown");
    QCoreApplication::processEvents();
    const Clock::time_point t0 = Clock::now();
    QFile file(QString::fromStdString(path));
    check(file.open(QIODevice::ReadOnly), "cannot open " + path);
    edit.setPlainText(QString::fromLatin1(file.readAll()));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const Clock::time_point t1 = Clock::now();
    return msSince(t0, t1);
}

// The library's own floor: the file's bytes (read beforehand) appended to a
// bare QsciScintilla document without style bytes, the phrase list's size,
// nothing painted (a bare editor would spend a minute laying out a line of
// 120 MB as soon as it shows).
double bareScintillaAppendBytes(const std::string &bytes, QSize size)
{
    QsciScintilla editor;
    editor.resize(size);
    void *doc = reinterpret_cast<void *>(editor.SendScintilla(QsciScintillaBase::SCI_CREATEDOCUMENT, 0UL,
                                                              long(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE)));
    editor.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, doc);
    editor.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, doc);
    editor.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
    // Heard by no one, as the box's own loads are.
    editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0L);
    const Clock::time_point t0 = Clock::now();
    editor.SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(bytes.size() + 1));
    editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, uintptr_t(bytes.size()), bytes.data());
    return msSince(t0, Clock::now());
}

double bareScintillaAppend(const std::string &path, QSize size) { return bareScintillaAppendBytes(readFile(path), size); }

// --- child processes -----------------------------------------------------------

bool gridFilled(TForm1 *form)
{
    for (int c = 0; c < form->Grid1->ColCount(); ++c)
        for (int r = 0; r < form->Grid1->RowCount(); ++r)
            if (form->Grid1->Cell(c, r).empty())
                return false;
    return true;
}

// The program's own start, as its main() does it, until the first paint of
// a filled grid with the word applied has been completed.
int childStartupApp(int argc, char **argv)
{
    const long long entered = nowNs();
    TApplication application(argc, argv);
    Application->Initialize();
    Application->SetIcon(":/quorvel.svg");
    Application->CreateForm(Form1);
    TForm1 *form = Form1;
    bool seen = false;
    const TDrawCellEvent draw = form->Grid1->OnDrawCell;
    form->Grid1->OnDrawCell = [=, &seen](TObject *s, int c, int r, const TRect &rect, TGridDrawState st) {
        draw(s, c, r, rect, st);
        if (seen || form->HighlightWord().empty() || !gridFilled(form))
            return;
        seen = true;
        // Runs once the paint in progress, the whole window's, is done.
        QTimer::singleShot(0, form, [entered] {
            std::printf("%lld %lld\n", entered, nowNs());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    };
    return Application->Run();
}

class BareWindow : public QWidget {
public:
    explicit BareWindow(long long entered) : QWidget(nullptr), entered(entered) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (painted)
            return;
        painted = true;
        QTimer::singleShot(0, this, [this] {
            std::printf("%lld %lld\n", entered, nowNs());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    long long entered;
    bool painted = false;
};

// text: one line of text on it, which brings the font set-up every window
// with text pays (the system's font configuration, the first glyphs).
// scintilla: one QsciScintilla the size of the phrase list, holding the
// default list, which brings the editor's library and its first layout.
int childStartupBare(int argc, char **argv, const std::string &kind)
{
    const long long entered = nowNs();
    QApplication app(argc, argv);
    BareWindow window(entered);
    window.resize(formSize());
    if (kind == "text")
        (new QLabel(QStringLiteral("Highlight specified word in a grid cell"), &window))->move(20, 20);
    if (kind == "scintilla") {
        auto *editor = new QsciScintilla(&window);
        editor->setGeometry(px(672, 80, 385, 257));
        editor->setText(QStringLiteral("Blue ice\r\nIce cream\r\nIcecream\r\nBanana blueberry split\r\n"));
    }
    window.show();
    return QApplication::exec();
}

// Resident size before, after, and at the peak of one load in a fresh process.
int childMemory(int argc, char **argv, const std::string &path, int lines)
{
    TApplication application(argc, argv);
    auto form = openForm();
    const long before = statusKb("VmRSS");
    resetPeak();
    timedLoad(*form, path, lines);
    const long after = statusKb("VmRSS");
    const long peak = statusKb("VmHWM");
    std::printf("%ld %ld %ld\n", before, after, peak);
    std::fflush(stdout);
    return 0;
}

// The first load of a fresh process, as a user's one load is: milliseconds
// from the confirmed dialog to the repainted grid.
int childFirstLoad(int argc, char **argv, const std::string &path, int lines)
{
    TApplication application(argc, argv);
    auto form = openForm();
    const double ms = timedLoad(*form, path, lines);
    std::printf("%lld\n", static_cast<long long>(ms * 1000));
    std::fflush(stdout);
    return 0;
}

std::vector<long long> runChild(const QStringList &args, long long *started = nullptr)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const long long t0 = nowNs();
    child.start(QCoreApplication::applicationFilePath(), args);
    check(child.waitForStarted(30000), "a child process did not start");
    check(child.waitForFinished(300000), "a child process did not finish");
    check(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
          "a child process failed: " + args.join(u' ').toStdString());
    if (started)
        *started = t0;
    std::vector<long long> values;
    std::istringstream out(child.readAllStandardOutput().toStdString());
    for (long long v; out >> v;)
        values.push_back(v);
    return values;
}

// --- the report -------------------------------------------------------------

struct Figure {
    std::string name;      // machine-readable, e.g. load_1000000_ms
    std::string what;      // the row's label
    double value;
    std::string unit;
    double baseline;       // < 0: none
    std::string baselineWhat;
};

std::vector<Figure> figures;

void add(std::string name, std::string what, double value, std::string unit, double baseline = -1,
         std::string baselineWhat = {})
{
    figures.push_back({std::move(name), std::move(what), value, std::move(unit), baseline, std::move(baselineWhat)});
}

std::string grouped(long long n)
{
    std::string s = std::to_string(n);
    for (int i = int(s.size()) - 3; i > 0; i -= 3)
        s.insert(size_t(i), ",");
    return s;
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : v >= 1 ? "%.2f" : "%.3f", v);
    return text;
}

void printReport()
{
    std::printf("\n%-44s %12s   %-40s %12s %8s\n", "figure", "quorvel", "baseline", "", "ratio");
    std::printf("%s\n", std::string(122, '-').c_str());
    for (const Figure &f : figures) {
        const std::string value = number(f.value) + " " + f.unit;
        if (f.baseline >= 0) {
            const std::string base = number(f.baseline) + " " + f.unit;
            const std::string ratio = f.baseline > 0 ? number(f.value / f.baseline) : "-";
            std::printf("%-44s %12s   %-40s %12s %8s\n", f.what.c_str(), value.c_str(), f.baselineWhat.c_str(),
                        base.c_str(), ratio.c_str());
        } else {
            std::printf("%-44s %12s\n", f.what.c_str(), value.c_str());
        }
    }
    std::printf("\n");
    for (const Figure &f : figures) {
        std::printf("%s: %s\n", f.name.c_str(), number(f.value).c_str());
        if (f.baseline >= 0) {
            std::printf("%s_baseline: %s\n", f.name.c_str(), number(f.baseline).c_str());
            if (f.baseline > 0)
                std::printf("%s_ratio: %s\n", f.name.c_str(), number(f.value / f.baseline).c_str());
        }
    }
    std::fflush(stdout);
}

// --- the measurements ----------------------------------------------------------

struct Options {
    bool quick = false;
    bool loadsOnly = false;   // the load rows alone
    bool gridOnly = false; // start-up and the grid's rows alone
    int runs(int full) const { return quick ? 1 : full; }
    int warmups() const { return quick ? 0 : 1; }
};

struct ListFile {
    std::string path;
    bench::PhraseList list;   // bytes kept for the sizes only
    size_t size = 0;
};

void measureStartup(const Options &o)
{
    std::map<std::string, std::vector<double>> total, inside;
    for (int i = 0; i < o.warmups() + o.runs(7); ++i) {
        // Alternating, so none gains from another's warm caches alone.
        for (const char *which : {"bare", "text", "scintilla", "app"}) {
            long long started = 0;
            const std::vector<long long> v = runChild({QStringLiteral("--child-startup"), QString::fromLatin1(which)}, &started);
            check(v.size() == 2, "the start-up child printed no times");
            if (i < o.warmups())
                continue;
            total[which].push_back(double(v[1] - started) / 1e6);
            inside[which].push_back(double(v[1] - v[0]) / 1e6);
        }
    }
    add("startup_ms", "start-up to first highlighted grid", median(total["app"]), "ms", median(total["bare"]),
        "bare Qt window to first paint");
    add("startup_vs_text_window_ms", "start-up to first highlighted grid", median(total["app"]), "ms",
        median(total["text"]), "Qt window with one label, first paint");
    add("startup_vs_scintilla_window_ms", "start-up to first highlighted grid", median(total["app"]), "ms",
        median(total["scintilla"]), "Qt window with one QsciScintilla");
    add("startup_in_process_ms", "  of it from main() on", median(inside["app"]), "ms", median(inside["bare"]),
        "bare Qt window, from main() on");
}

void measureRefillAndApply(const Options &o)
{
    auto form = openForm();
    std::vector<double> refill, repaint;
    for (int i = 0; i < o.warmups() + o.runs(31); ++i) {
        const Clock::time_point t0 = Clock::now();
        form->RefillBtnClick(form->RefillBtn);
        Application->ProcessMessages();
        if (i >= o.warmups())
            refill.push_back(msSince(t0, Clock::now()));
    }
    for (int i = 0; i < o.warmups() + o.runs(31); ++i) {
        const Clock::time_point t0 = Clock::now();
        form->Grid1->Invalidate();
        Application->ProcessMessages();
        if (i >= o.warmups())
            repaint.push_back(msSince(t0, Clock::now()));
    }
    check(gridFilled(form.get()) && form->HighlightWord() == "BLUEBERRY", "the refill left the grid unfilled");
    add("refill_apply_default_ms", "refill + apply, default list", median(refill), "ms", median(repaint),
        "one repaint of the grid");

    // Ten long phrases, the word about in the middle of each.
    std::vector<std::string> phrases;
    for (int i = 0; i < 10; ++i) {
        phrases.push_back(bench::longPhraseWithBlueberry(maxPhraseChars, uint32_t(100 + i)));
        form->Grid1->SetCell(i / 5, i % 5, phrases.back());
    }
    std::vector<double> apply, draw;
    for (int i = 0; i < o.warmups() + o.runs(31); ++i) {
        const Clock::time_point t0 = Clock::now();
        form->FillWordEdtClick(form->FillWordEdt);
        Application->ProcessMessages();
        if (i >= o.warmups())
            apply.push_back(msSince(t0, Clock::now()));
    }
    // The floor: Qt drawing the same ten texts once, nothing else.
    const QFont font = form->Grid1->Font()->Font();
    QImage image(form->Grid1->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < o.warmups() + o.runs(31); ++i) {
        const Clock::time_point t0 = Clock::now();
        {
            QPainter p(&image);
            p.setFont(font);
            for (size_t k = 0; k < phrases.size(); ++k)
                p.drawText(QPoint(4, 20 + int(k % 5) * 31), toQt(phrases[k]));
        }
        if (i >= o.warmups())
            draw.push_back(msSince(t0, Clock::now()));
    }
    check(form->Grid1->ColWidth(0) > form->Grid1->Canvas()->TextWidth(phrases[0].substr(0, phrases[0].find(" blueberry"))),
          "the long highlighted phrases did not widen their column");
    add("apply_ten_4096_byte_phrases_ms", "apply, ten 4,096-byte phrases", median(apply), "ms", median(draw),
        "QPainter::drawText of the ten texts");
}

// A phrase of 4,096 characters in one script: words of random letters from
// [first, last], with the marker word, whose letters they never hold, about
// in its middle.
std::string scriptPhrase(char32_t first, char32_t last, const QString &marker, uint32_t seed)
{
    uint32_t state = seed * 2654435761u + 1;
    const auto next = [&state](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    QString s;
    const qsizetype length = qsizetype(maxPhraseChars);
    while (s.size() < length / 2) {
        for (uint32_t i = 0, n = 3 + next(6); i < n; ++i)
            s += QChar(char16_t(first + next(uint32_t(last - first + 1))));
        s += u' ';
    }
    s += marker + u' ';
    while (s.size() < length) {
        for (uint32_t i = 0, n = 3 + next(6); i < n; ++i)
            s += QChar(char16_t(first + next(uint32_t(last - first + 1))));
        s += u' ';
    }
    s.truncate(length);
    return fromQt(s);
}

// The grid painted with ten phrases of 4,096 characters, their marker word
// highlighted: right-to-left and joined scripts beside ASCII.
void measureScriptPaint(const Options &o)
{
    struct Kind {
        std::string name, what;
        char32_t first, last;
        QString marker;
    };
    const Kind kinds[] = {{"ascii", "ASCII", U'a', U'p', QStringLiteral("quince")},
                          {"hebrew", "Hebrew", U'\u05D0', U'\u05E1', QStringLiteral("\u05EA\u05E4\u05D5\u05D7")},
                          {"arabic", "Arabic", U'\u0628', U'\u063A', QStringLiteral("\u0641\u0648\u0644")}};
    auto form = openForm();
    std::map<std::string, double> paint, apply;
    for (const Kind &k : kinds) {
        for (int i = 0; i < 10; ++i)
            form->Grid1->SetCell(i / 5, i % 5, scriptPhrase(k.first, k.last, k.marker, uint32_t(200 + i)));
        form->FillWordEdt->SetText(fromQt(k.marker));
        std::vector<double> painted, applied;
        for (int i = 0; i < o.warmups() + o.runs(31); ++i) {
            Clock::time_point t0 = Clock::now();
            form->FillWordEdtClick(form->FillWordEdt);
            Application->ProcessMessages();
            const double a = msSince(t0, Clock::now());
            t0 = Clock::now();
            form->Grid1->Invalidate();
            Application->ProcessMessages();
            if (i >= o.warmups()) {
                applied.push_back(a);
                painted.push_back(msSince(t0, Clock::now()));
            }
        }
        check(form->HighlightWord() == quorvel::upperCase(fromQt(k.marker)), "the marker word was not applied");
        paint[k.name] = median(painted);
        apply[k.name] = median(applied);
    }
    for (const Kind &k : kinds) {
        if (k.name == "ascii")
            continue;
        add("paint_ten_4096_char_" + k.name + "_ms", "paint, ten 4,096-char. " + k.what + " phrases", paint[k.name], "ms",
            paint["ascii"], "the same in ASCII");
        add("apply_ten_4096_char_" + k.name + "_ms", "apply, ten 4,096-char. " + k.what + " phrases", apply[k.name], "ms",
            apply["ascii"], "the same in ASCII");
    }
}

// Load medians by the number of lines, for the rows that compare with them.
std::map<int, double> loadMedians;

// A cell text of 1 MB pasted into the grid's in-place editor, and a key
// typed after it; beside a bare QLineEdit with the grid's font given the same.
void measureGridEditor(const Options &o)
{
    const std::string text = bench::longPhraseWithBlueberry(1000 * 1000, 11);
    QGuiApplication::clipboard()->setText(toQt(text));
    std::vector<double> paste, type, close, barePaste, bareType;
    for (int i = 0; i < o.warmups() + o.runs(5); ++i) {
        auto form = openForm();
        TStringGrid *grid = form->Grid1;
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        Application->ProcessMessages();
        QLineEdit *editor = grid->InplaceEditor();
        check(editor->isVisible(), "F2 opened no in-place editor");
        const std::string before = grid->Cell(0, 0);
        const QSize cellSize = editor->size();
        Clock::time_point t0 = Clock::now();
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        Application->ProcessMessages();
        const double p = msSince(t0, Clock::now());
        t0 = Clock::now();
        QTest::keyClick(editor, Qt::Key_X);
        Application->ProcessMessages();
        const double t = msSince(t0, Clock::now());
        t0 = Clock::now();
        QTest::keyClick(editor, Qt::Key_Return);
        Application->ProcessMessages();
        const double c = msSince(t0, Clock::now());
        check(grid->Cell(0, 0) == before + text + "x", "the pasted text is not the cell's");

        QLineEdit bare;
        bare.setMaxLength(std::numeric_limits<int>::max());
        bare.setFont(grid->Font()->Font());
        bare.resize(cellSize);
        bare.show();
        check(QTest::qWaitForWindowExposed(&bare), "the QLineEdit was never shown");
        bare.setFocus();
        QCoreApplication::processEvents();
        t0 = Clock::now();
        QTest::keyClick(&bare, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const double bp = msSince(t0, Clock::now());
        t0 = Clock::now();
        QTest::keyClick(&bare, Qt::Key_X);
        QCoreApplication::processEvents();
        const double bt = msSince(t0, Clock::now());
        if (i >= o.warmups()) {
            paste.push_back(p);
            type.push_back(t);
            close.push_back(c);
            barePaste.push_back(bp);
            bareType.push_back(bt);
        }
    }
    add("grid_paste_1mb_ms", "paste 1 MB into a grid cell's editor", median(paste), "ms", median(barePaste),
        "the same into a bare QLineEdit");
    add("grid_type_after_1mb_ms", "  a key typed after it", median(type), "ms", median(bareType),
        "the same, bare QLineEdit");
    add("grid_close_1mb_ms", "  Enter, the cell kept and repainted", median(close), "ms");
}

void measureLoads(const Options &o, const std::vector<ListFile> &files)
{
    for (const ListFile &f : files) {
        const int n = f.list.lines;
        const bool largest = &f == &files.back();
        std::vector<double> load, read, readTouched, plain;
        for (int i = 0; i < o.warmups() + o.runs(largest ? 5 : 9); ++i) {
            auto form = openForm();
            const double ms = timedLoad(*form, f.path, n);
            if (i >= o.warmups())
                load.push_back(ms);
        }
        for (int i = 0; i < o.warmups() + o.runs(9); ++i) {
            const double ms = oneRead(f.path, f.size);
            const double touched = oneRead(f.path, f.size, true);
            if (i >= o.warmups()) {
                read.push_back(ms);
                readTouched.push_back(touched);
            }
        }
        const QSize memoSize = phraseListSize();
        // The naive route takes seconds at a million lines: no warm-up there.
        for (int i = 0; i < (largest ? 0 : o.warmups()) + (o.loadsOnly ? 0 : o.runs(3)); ++i) {
            const double ms = plainTextEditLoad(f.path, memoSize);
            if (largest || i >= o.warmups())
                plain.push_back(ms);
        }
        const std::string lines = grouped(n);
        const std::string name = "load_" + std::to_string(n);
        add(name + "_ms", "load " + lines + " lines", median(load), "ms", median(read), "one read, into a fresh block");
        add(name + "_vs_touched_read_ms", "load " + lines + " lines", median(load), "ms", median(readTouched),
            "one read, into memory already touched");
        loadMedians[n] = median(load);
        if (plain.empty())
            continue;
        add(name + "_vs_qplaintextedit_ms", "load " + lines + " lines", median(load), "ms", median(plain),
            "same bytes into a QPlainTextEdit");
        add(name + "_speedup_vs_qplaintextedit", "  faster than the QPlainTextEdit by", median(plain) / median(load),
            "x");
    }
}

// The first load of a process, in fresh processes, beside the loads of the
// same list in a process that has loaded before (measureLoads).
void measureFirstLoad(const Options &o, const ListFile &f)
{
    std::vector<double> first;
    for (int i = 0; i < o.runs(5); ++i) {
        const std::vector<long long> v = runChild(
            {QStringLiteral("--child-first-load"), QString::fromStdString(f.path), QString::number(f.list.lines)});
        check(v.size() == 1, "the first-load child printed no time");
        first.push_back(double(v[0]) / 1000);
    }
    const int n = f.list.lines;
    add("load_" + std::to_string(n) + "_first_in_process_ms", "first load of a process, " + grouped(n) + " lines",
        median(first), "ms", loadMedians[n], "the same load, not the process's first");
}

// The encoding check and the 8-bit decode against a copy of the same bytes.
void measureEncodingPasses(const Options &o, const std::string &utf8Path, const std::string &eightBitPath)
{
    const std::string utf8 = readFile(utf8Path), eightBit = readFile(eightBitPath);
    std::string copy(std::max(utf8.size(), eightBit.size()), '\0');
    std::vector<double> check8, copyUtf8, decode, copy8;
    bool valid = true;
    for (int i = 0; i < o.warmups() + o.runs(9); ++i) {
        Clock::time_point t0 = Clock::now();
        valid = quorvel::isValidUtf8(utf8) && valid;
        const double c = msSince(t0, Clock::now());
        t0 = Clock::now();
        std::memcpy(copy.data(), utf8.data(), utf8.size());
        const double m = msSince(t0, Clock::now());
        t0 = Clock::now();
        const std::string text = quorvel::CodePage::windows(1252).decode(eightBit);
        const double d = msSince(t0, Clock::now());
        t0 = Clock::now();
        std::memcpy(copy.data(), eightBit.data(), eightBit.size());
        const double m8 = msSince(t0, Clock::now());
        check(!text.empty(), "nothing decoded");
        if (i >= o.warmups()) {
            check8.push_back(c);
            copyUtf8.push_back(m);
            decode.push_back(d);
            copy8.push_back(m8);
        }
    }
    check(valid, "the UTF-8 list was not found valid");
    add("utf8_check_cyrillic_ms", "UTF-8 check of the Cyrillic list", median(check8), "ms", median(copyUtf8),
        "memcpy of the same bytes");
    add("decode_windows1252_ms", "decode of the Windows-1252 list", median(decode), "ms", median(copy8),
        "memcpy of the same bytes");
}

// UTF-8 text as iconv writes it in another encoding; a character the
// list's long lines cut in two is left out.
std::string inEncoding(const char *encoding, const std::string &utf8)
{
    const iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == iconv_t(-1))
        std::abort();
    std::string in = utf8, out(utf8.size() * 2 + 16, '\0');
    char *inp = in.data(), *outp = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    while (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1)) {
        if (errno == E2BIG)
            std::abort();
        ++inp;
        --inLeft;
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Lists in other scripts: UTF-8 Cyrillic, and accented Windows-1252 read
// for a Western user; Shift-JIS for a Japanese one, and UTF-16LE with a
// mark (Windows Notepad's "Unicode"). Beside each, a bare QScintilla given
// the UTF-8 bytes the box ends up holding, and the ASCII list of as many
// lines.
std::vector<std::string> measureEncodedLoads(const Options &o, const QTemporaryDir &dir, int lines)
{
    std::vector<std::string> paths;
    const std::string count = grouped(lines);
    // The encoding the file is written in (iconv's name; none: as made),
    // with a mark, and the user's locale.
    struct Kind {
        bench::Script script;
        std::string name, what;
        const char *encoding = nullptr;
        std::string_view mark;
        const char *locale = "en_US.UTF-8";
    };
    const Kind kinds[] = {{bench::Script::Cyrillic, "utf8_cyrillic", "UTF-8 Cyrillic", nullptr, {}, "en_US.UTF-8"},
                          {bench::Script::Accented1252, "windows1252", "Windows-1252 accented", nullptr, {},
                           "en_US.UTF-8"},
                          {bench::Script::Japanese, "shiftjis", "Shift-JIS", "CP932", {}, "ja_JP.UTF-8"},
                          {bench::Script::Ascii, "utf16le", "UTF-16LE", "UTF-16LE", "\xFF\xFE", "en_US.UTF-8"}};
    // The user's language picks the code page: a Western one but for the
    // Japanese list.
    const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray was = qgetenv("LC_ALL");
    for (const Kind &k : kinds) {
        qputenv("LC_ALL", k.locale);
        const bench::PhraseList list = bench::makePhraseList(lines, uint32_t(lines) + 1, k.script);
        const std::string path = dir.filePath(QString::fromStdString("phrases-" + k.name + ".txt")).toStdString();
        writeFile(path, k.encoding ? std::string(k.mark) + inEncoding(k.encoding, list.bytes) : list.bytes);
        paths.push_back(path);
        std::printf("%s list of %s lines: %s bytes\n", k.what.c_str(), count.c_str(),
                    grouped((long long)list.bytes.size()).c_str());
        std::vector<double> load, bare;
        std::string held;
        for (int i = 0; i < o.warmups() + o.runs(5); ++i) {
            auto form = openForm();
            const double ms = timedLoad(*form, path, list.lines);
            if (held.empty())
                held = form->FillWordsMemo->Lines()->Text();
            form.reset();
            const double b = bareScintillaAppendBytes(held, phraseListSize());
            if (i >= o.warmups()) {
                load.push_back(ms);
                bare.push_back(b);
            }
        }
        const std::string name = "load_" + std::to_string(lines) + "_" + k.name;
        add(name + "_ms", "load " + count + " lines, " + k.what, median(load), "ms", median(bare),
            "its UTF-8 bytes appended to a bare QScintilla");
        if (loadMedians.count(lines))
            add(name + "_vs_ascii_ms", "load " + count + " lines, " + k.what, median(load), "ms", loadMedians[lines],
                "load " + count + " ASCII lines");
    }
    wasSet ? qputenv("LC_ALL", was) : qunsetenv("LC_ALL");
    return paths;
}

// One key (or chord) in the phrase-list box, until it has repainted.
double timedKey(TMemo *memo, Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<void()> &before)
{
    before();
    Application->ProcessMessages();
    const Clock::time_point t0 = Clock::now();
    QTest::keyClick(memo, key, modifiers);
    Application->ProcessMessages();
    return msSince(t0, Clock::now());
}

struct Editing {
    double type = 0, pageDown = 0, end = 0, selectAll = 0;
};

Editing measureEditing(const Options &o, TForm1 &form)
{
    TMemo *memo = form.FillWordsMemo;
    memo->setFocus();
    Application->ProcessMessages();
    const size_t middle = memo->GetTextLen() / 2;
    std::vector<double> type, pageDown, end, selectAll;
    for (int i = 0; i < o.warmups() + o.runs(21); ++i) {
        const double t = timedKey(memo, Qt::Key_X, Qt::NoModifier,
                                  [memo] { memo->SetSelStart(memo->GetTextLen()); });
        const double p = timedKey(memo, Qt::Key_PageDown, Qt::NoModifier,
                                  [memo, middle] { memo->SetSelStart(middle); });
        const double e = timedKey(memo, Qt::Key_End, Qt::ControlModifier,
                                  [memo] { memo->SetSelStart(0); });
        const double a = timedKey(memo, Qt::Key_A, Qt::ControlModifier,
                                  [memo] { memo->SetSelStart(memo->GetTextLen()); });
        if (i >= o.warmups()) {
            type.push_back(t);
            pageDown.push_back(p);
            end.push_back(e);
            selectAll.push_back(a);
        }
    }
    return {median(type), median(pageDown), median(end), median(selectAll)};
}

void measureSaveAndEditing(const Options &o, const ListFile &f, const QTemporaryDir &dir)
{
    auto form = openForm();
    timedLoad(*form, f.path, f.list.lines);
    const std::string text = form->FillWordsMemo->Lines()->Text();
    const std::string target = dir.filePath(QStringLiteral("saved.txt")).toStdString();
    const std::string plain = dir.filePath(QStringLiteral("written.txt")).toStdString();
    std::vector<double> save, write, flushed;
    for (int i = 0; i < 1 + o.runs(5); ++i) {   // the first run creates the files replaced later
        // Each starts with nothing left to write back, so none pays for
        // another's megabytes still on their way to the disk.
        ::sync();
        const double s = clickAndConfirm(form->SaveBtn, target);
        // The save lets go of the file it replaced on Qt's thread pool.
        QThreadPool::globalInstance()->waitForDone();
        ::sync();
        const double w = oneWrite(plain, text);
        ::sync();
        const double wf = oneWrite(plain, text, true);
        if (i == 0)
            check(readFile(target) == text, "the saved file differs from the list");
        else {
            save.push_back(s);
            write.push_back(w);
            flushed.push_back(wf);
        }
    }
    const std::string lines = grouped(f.list.lines);
    const std::string name = "save_" + std::to_string(f.list.lines) + "_ms";
    add(name, "save " + lines + " lines", median(save), "ms", median(write), "one write of the same bytes");
    add(name.substr(0, name.size() - 3) + "_vs_flushed_write_ms", "save " + lines + " lines", median(save), "ms",
        median(flushed), "the same write, flushed to the disk");

    auto small = openForm();
    const Editing base = measureEditing(o, *small);
    const Editing big = measureEditing(o, *form);
    const std::string at = " (" + lines + " lines)";
    add("type_at_end_ms", "keystroke at the end" + at, big.type, "ms", base.type, "the same, default list");
    add("page_down_ms", "Page Down in the middle" + at, big.pageDown, "ms", base.pageDown, "the same, default list");
    add("ctrl_end_ms", "Ctrl+End from the top" + at, big.end, "ms", base.end, "the same, default list");
    add("select_all_ms", "Ctrl+A, select all" + at, big.selectAll, "ms", base.selectAll, "the same, default list");

    // The same list in Hebrew: every row in view is one the box draws itself.
    const bench::PhraseList hebrewList = bench::makePhraseList(f.list.lines, uint32_t(f.list.lines), bench::Script::Hebrew);
    const std::string hebrewPath = dir.filePath(QStringLiteral("phrases-hebrew.txt")).toStdString();
    writeFile(hebrewPath, hebrewList.bytes);
    auto right = openForm();
    timedLoad(*right, hebrewPath, hebrewList.lines);
    const Editing rtl = measureEditing(o, *right);
    const std::string hebrewAt = " (" + lines + " Hebrew lines)";
    add("type_at_end_hebrew_ms", "keystroke at the end" + hebrewAt, rtl.type, "ms", big.type, "the same, ASCII lines");
    add("page_down_hebrew_ms", "Page Down in the middle" + hebrewAt, rtl.pageDown, "ms", big.pageDown,
        "the same, ASCII lines");
}

// name: "" for the ordinary list, else the row's own part of the figure's name.
void measureMemory(const Options &o, const std::string &path, int lines, size_t size, const std::string &name,
                   const std::string &what)
{
    std::vector<double> growth, peak;
    for (int i = 0; i < o.runs(3); ++i) {
        const std::vector<long long> v =
            runChild({QStringLiteral("--child-memory"), QString::fromStdString(path), QString::number(lines)});
        check(v.size() == 3, "the memory child printed no sizes");
        const double file = double(size) / 1024.0;
        growth.push_back(double(v[1] - v[0]) / file);
        peak.push_back(double(v[2] - v[0]) / file);
    }
    const std::string suffix = name.empty() ? "" : "_" + name;
    add("memory_growth" + suffix + "_x_file", "resident growth, load of " + what, median(growth), "x", 1,
        "file size");
    add("memory_peak" + suffix + "_x_file", "peak above start, load of " + what, median(peak), "x", 1, "file size");
}

// --- long lines ------------------------------------------------------------------

// The longest time the window's thread spends away from its event loop: the
// largest gap between two turns of a zero-time timer on that thread.
class StallMeter {
public:
    StallMeter()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, msSince(last, now));
            last = now;
        });
        last = Clock::now();
        timer.start();
    }
    double longestMs() const { return longest; }

private:
    QTimer timer;
    Clock::time_point last;
    double longest = 0;
};

// The box's bar, as a user drags it.
QScrollBar *scrollBar(TMemo *memo, Qt::Orientation orientation)
{
    for (QScrollBar *bar : memo->findChildren<QScrollBar *>())
        if (bar->orientation() == orientation && bar->parentWidget()->isVisible())
            return bar;
    return nullptr;
}

// What a user does to look through a list and reach its end: pages, the
// bars dragged to their ends, Ctrl+End, End, Home, arrows, a character typed
// and taken back. Each step is its own event, with the loop free between
// steps; returns the longest stall meanwhile.
double longestStallLookingThrough(TMemo *memo)
{
    memo->setFocus();
    Application->ProcessMessages();
    const auto key = [memo](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [=] { QTest::keyClick(memo, k, m); };
    };
    std::vector<std::function<void()>> steps = {key(Qt::Key_Home, Qt::ControlModifier)};
    for (int i = 0; i < 10; ++i)
        steps.push_back(key(Qt::Key_PageDown));
    steps.push_back([memo] { scrollBar(memo, Qt::Vertical)->setValue(scrollBar(memo, Qt::Vertical)->maximum()); });
    steps.push_back(key(Qt::Key_End, Qt::ControlModifier));
    steps.push_back(key(Qt::Key_Home));
    steps.push_back(key(Qt::Key_End));
    steps.push_back([memo] { scrollBar(memo, Qt::Horizontal)->setValue(0); });
    steps.push_back(
        [memo] { scrollBar(memo, Qt::Horizontal)->setValue(scrollBar(memo, Qt::Horizontal)->maximum()); });
    steps.push_back(key(Qt::Key_Left));
    steps.push_back(key(Qt::Key_Right));
    steps.push_back(key(Qt::Key_X));
    steps.push_back(key(Qt::Key_Backspace));
    for (int i = 0; i < 3; ++i)
        steps.push_back(key(Qt::Key_PageUp));
    steps.push_back(key(Qt::Key_Home, Qt::ControlModifier));

    StallMeter meter;
    QEventLoop loop;
    size_t next = 0;
    std::function<void()> step = [&] {
        if (next == steps.size()) {
            // One more turn, so the last step's repaint is in the figure.
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            return;
        }
        steps[next++]();
        QTimer::singleShot(20, &loop, step);
    };
    QTimer::singleShot(20, &loop, step);
    loop.exec();
    return meter.longestMs();
}

// Keys typed in the middle of the list (where the editor's gap splits the
// text a draft copies), a few a second with short pauses, as long as drafts
// are due this often (idle, longest; ms); the longest stall meanwhile, and
// how many drafts were written.
double typingStall(TMemo *memo, int idleMs, int longestMs, int keys, int &kept)
{
    DraftKeeper *drafts = memo->Drafts();
    drafts->setDelays(idleMs, longestMs);
    memo->setFocus();
    memo->SetSelStart(memo->GetTextLen() / 2);
    Application->ProcessMessages();
    const int before = drafts->kept();
    StallMeter meter;
    QEventLoop loop;
    int typed = 0;
    std::function<void()> step = [&] {
        if (typed == keys) {
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            return;
        }
        QTest::keyClick(memo, Qt::Key_X);
        ++typed;
        // A pause now and then: the drafts that wait for the typing to stop.
        QTimer::singleShot(typed % 10 == 0 ? 400 : 40, &loop, step);
    };
    QTimer::singleShot(20, &loop, step);
    loop.exec();
    const double stall = meter.longestMs();
    drafts->waitForWrite();
    kept = drafts->kept() - before;
    return stall;
}

// The window's thread while drafts of a large list are kept: the copy of the
// text is taken on it, the writing is not.
void measureDraftStall(const Options &o, const ListFile &f)
{
    std::vector<double> stall, bare, written;
    for (int i = 0; i < o.runs(3); ++i) {
        auto form = openForm();
        timedLoad(*form, f.path, f.list.lines);
        int kept = 0, none = 0;
        bare.push_back(typingStall(form->FillWordsMemo, 1 << 30, 1 << 30, o.quick ? 20 : 60, none));
        stall.push_back(typingStall(form->FillWordsMemo, 100, 300, o.quick ? 20 : 60, kept));
        check(kept > 0 && none == 0, "no draft was kept while typing, or one was kept when none was due");
        written.push_back(kept);
        form->FillWordsMemo->DiscardDraft();
    }
    const std::string at = " (" + grouped(f.list.lines) + " lines)";
    add("draft_stall_ms", "longest stall, drafts kept, typing mid-list" + at, median(stall), "ms", median(bare),
        "the same typing, no draft due");
    add("drafts_kept_while_typing", "  drafts kept meanwhile", median(written), "");
}

struct LongFile {
    std::string name, what;
    std::string path;
    int lines = 0;
    size_t size = 0;
    int baselineLines = 0;      // the load it is compared with
};

void measureLongLines(const Options &o, const std::vector<LongFile> &files, const ListFile &ordinary,
                      const ListFile &capacity)
{
    {
        std::vector<double> load, bare;
        for (int i = 0; i < o.warmups() + o.runs(5); ++i) {
            auto form = openForm();
            const double ms = timedLoad(*form, capacity.path, capacity.list.lines);
            form.reset();
            const double b = bareScintillaAppend(capacity.path, phraseListSize());
            if (i >= o.warmups()) {
                load.push_back(ms);
                bare.push_back(b);
            }
        }
        loadMedians[capacity.list.lines] = median(load);
        add("load_" + std::to_string(capacity.list.lines) + "_ms", "load " + grouped(capacity.list.lines) + " lines",
            median(load), "ms", median(bare), "its bytes appended to a bare QScintilla");
    }
    // The stall of the same steps on an ordinary large list.
    double baseStall = 0;
    if (!o.loadsOnly) {
        std::vector<double> stalls;
        for (int i = 0; i < o.runs(3); ++i) {
            auto form = openForm();
            timedLoad(*form, ordinary.path, ordinary.list.lines);
            stalls.push_back(longestStallLookingThrough(form->FillWordsMemo));
        }
        baseStall = median(stalls);
    }
    const std::string ordinaryWhat = "looking through " + grouped(ordinary.list.lines) + " lines";
    for (const LongFile &f : files) {
        std::vector<double> load, stall, bare;
        for (int i = 0; i < o.warmups() + o.runs(5); ++i) {
            auto form = openForm();
            const double ms = timedLoad(*form, f.path, f.lines);
            const double st = o.loadsOnly ? 0 : longestStallLookingThrough(form->FillWordsMemo);
            form.reset();
            const double b = bareScintillaAppend(f.path, phraseListSize());
            if (i >= o.warmups()) {
                load.push_back(ms);
                stall.push_back(st);
                bare.push_back(b);
            }
        }
        add("load_" + f.name + "_ms", "load " + f.what, median(load), "ms", loadMedians[f.baselineLines],
            "load " + grouped(f.baselineLines) + " ordinary lines");
        add("load_" + f.name + "_vs_bare_scintilla_ms", "load " + f.what, median(load), "ms", median(bare),
            "its bytes appended to a bare QScintilla");
        if (!o.loadsOnly)
            add("stall_" + f.name + "_ms", "  longest stall looking through it", median(stall), "ms", baseStall,
                "the same, " + ordinaryWhat);
    }
}

int benchMain(int argc, char **argv, const Options &o)
{
    TApplication application(argc, argv);
    QTemporaryDir dir;
    check(dir.isValid(), "no temporary folder");
    if (o.gridOnly) {
        measureStartup(o);
        measureRefillAndApply(o);
        measureScriptPaint(o);
        printReport();
        return 0;
    }

    const std::vector<int> sizes = o.quick       ? std::vector<int>{1000, 10000}
                                   : o.loadsOnly ? std::vector<int>{1000000}
                                                 : std::vector<int>{1000, 100000, 1000000};
    std::vector<ListFile> files;
    for (int n : sizes) {
        ListFile f;
        f.list = bench::makePhraseList(n, uint32_t(n));
        f.path = dir.filePath(QStringLiteral("phrases-%1.txt").arg(n)).toStdString();
        f.size = f.list.bytes.size();
        writeFile(f.path, f.list.bytes);
        std::printf("list of %s lines: %s bytes, %d lone LFs, %d lines over 4,096 bytes\n", grouped(n).c_str(),
                    grouped((long long)f.size).c_str(), f.list.loneLineFeeds, f.list.longLines);
        f.list.bytes = std::string();
        files.push_back(std::move(f));
    }
    // Lines no list of phrases has: one line of the whole capacity, lines of
    // 100 KB, and the capacity of empty lines. The ordinary list of the
    // capacity's size is the empty lines' baseline.
    const size_t mb = o.quick ? 4 : 120;
    std::vector<LongFile> longFiles;
    const auto addLong = [&](std::string name, std::string what, int lines, const std::string &bytes, int base) {
        const std::string path = dir.filePath(QString::fromStdString("long-" + name + ".txt")).toStdString();
        LongFile f{std::move(name), std::move(what), path, lines, bytes.size(), base};
        writeFile(f.path, bytes);
        std::printf("%s: %s bytes\n", f.what.c_str(), grouped((long long)f.size).c_str());
        longFiles.push_back(std::move(f));
    };
    addLong("one_line", "one line of " + std::to_string(mb) + " MB", 1,
            bench::longPhraseWithBlueberry(mb * 1000 * 1000, 7), sizes.back());
    {
        const int n = o.quick ? 40 : 1000;
        std::string text;
        text.reserve(size_t(n) * 100002);
        for (int i = 0; i < n; ++i)
            text += bench::longPhraseWithBlueberry(100000, uint32_t(i)) + "\r\n";
        addLong("lines_of_100kb", grouped(n) + " lines of 100 KB", n, text, sizes.back());
    }
    const int capacityLines = o.quick ? 100000 : 3600000;
    ListFile capacityList;
    {
        ListFile f;
        f.list = bench::makePhraseList(capacityLines, 5);
        f.path = dir.filePath(QStringLiteral("phrases-capacity.txt")).toStdString();
        f.size = f.list.bytes.size();
        writeFile(f.path, f.list.bytes);
        std::printf("list of %s lines: %s bytes\n", grouped(capacityLines).c_str(), grouped((long long)f.size).c_str());
        const size_t emptyLines = f.size / 2;
        f.list.bytes = std::string();
        capacityList = std::move(f);
        // Seconds a load, and none of the rows a change of the load path moves.
        if (!o.loadsOnly) {
            std::string empty;
            empty.reserve(emptyLines * 2);
            for (size_t i = 0; i < emptyLines; ++i)
                empty += "\r\n";
            addLong("empty_lines", grouped((long long)emptyLines) + " empty lines", int(emptyLines), empty,
                    capacityLines);
        }
    }
    std::fflush(stdout);

    if (!o.loadsOnly) {
        measureStartup(o);
        measureRefillAndApply(o);
        measureScriptPaint(o);
        measureGridEditor(o);
    }
    measureLoads(o, files);
    // The rows older builds have, in the order they measure them, so that a
    // comparison with one (scripts/compare-bench.sh) runs them from the same
    // state; then the newer rows.
    measureLongLines(o, longFiles, files.back(), capacityList);
    measureFirstLoad(o, files.back());
    const std::vector<std::string> encoded = measureEncodedLoads(o, dir, sizes.back());
    measureEncodingPasses(o, encoded[0], encoded[1]);
    if (!o.loadsOnly) {
        measureSaveAndEditing(o, files.back(), dir);
        measureDraftStall(o, files.back());
    }
    measureMemory(o, files.back().path, files.back().list.lines, files.back().size, "",
                  grouped(files.back().list.lines) + " lines");
    measureMemory(o, longFiles.front().path, longFiles.front().lines, longFiles.front().size, longFiles.front().name,
                  longFiles.front().what);
    printReport();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen always: the figures must not depend on a desktop's compositor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--child-startup")
        return args[1] == "app" ? childStartupApp(argc, argv) : childStartupBare(argc, argv, args[1]);
    if (args.size() >= 3 && args[0] == "--child-memory")
        return childMemory(argc, argv, args[1], std::stoi(args[2]));
    if (args.size() >= 3 && args[0] == "--child-first-load")
        return childFirstLoad(argc, argv, args[1], std::stoi(args[2]));
    Options o;
    for (const std::string &a : args) {
        if (a == "--quick")
            o.quick = true;
        else if (a == "--loads")
            o.loadsOnly = true;
        else if (a == "--grid")
            o.gridOnly = true;
        else
            fail("unknown option " + a + " (--quick, --loads, --grid)");
    }
    return benchMain(argc, argv, o);
}
