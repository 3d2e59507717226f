// Drafts (files/drafts.h) on the system's own calls, in the state folder
// statefolder.h opens.
#include "files/drafts.h"

#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <random>
#include <string_view>

#include <sys/file.h>

#include "files/posix/descriptor.h"
#include "files/posix/statefolder.h"

namespace vcl {

using namespace fileio;

namespace {

// A draft being written has the partial suffix, which leftDrafts does not look for, so a
// half-written one is never offered.
const std::string draftSuffix = ".draft", lockSuffix = ".lock", partialSuffix = ".partial";
const std::string magic = "Quorvel draft\n";

// Sixteen hexadecimal digits and the closing zero fit the 20 bytes. Nothing here rules out an id
// already in use; the exclusive create in State::open does.
std::string freshId()
{
    static std::mt19937_64 random{std::random_device{}()};
    char id[20];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(random()));
    return id;
}

// The head of a draft's file; the list's text follows it to the end.
std::string head(const ListDraft &draft)
{
    const FileStamp &s = draft.known.stamp;
    std::string known = "known " + std::to_string(draft.known.path.size());
    for (const uint64_t n : {s.device, s.inode, s.size, uint64_t(s.seconds), uint64_t(s.nanoseconds),
                             uint64_t(s.changeSeconds), uint64_t(s.changeNanoseconds)})
        known += " " + std::to_string(n);
    // For a file "/a/b" in code page 1252 without a mark, changed at 5, the lines are "changed 5",
    // "encoding 1252 0", "file 4", "/a/b", then "known" with its path's length and seven stamp
    // numbers, then that path. The length before each name lets a name hold a line break. parse
    // reads the same order.
    return magic + "changed " + std::to_string(draft.changed) + "\nencoding " + std::to_string(draft.encoding.codePage)
           + " " + (draft.encoding.byteOrderMark ? "1" : "0") + "\nfile " + std::to_string(draft.fileName.size()) + "\n"
           + draft.fileName + "\n" + known + "\n" + draft.known.path + "\n";
}

// A number after `word` and a space, up to the line's end; false when the
// bytes at `at` are not that.
bool field(std::string_view bytes, size_t &at, std::string_view word, std::vector<long long> &numbers)
{
    // `at` is moved past the line only when the whole line fits. After "encoding", the bytes "
    // 1252 0" give 1252 and 0. A line with no numbers is accepted too, so callers check how many
    // came.
    if (bytes.substr(at, word.size()) != word)
        return false;
    at += word.size();
    const size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos)
        return false;
    numbers.clear();
    for (size_t from = at; from < end;) {
        if (bytes[from] != ' ')
            return false;
        size_t to = from + 1;
        while (to < end && bytes[to] >= '0' && bytes[to] <= '9')
            ++to;
        if (to == from + 1)
            return false;
        numbers.push_back(std::stoll(std::string(bytes.substr(from + 1, to - from - 1))));
        from = to;
    }
    at = end + 1;
    return true;
}

// Takes the bytes by value so that the list's text can be cut free in place and moved out, with no
// second copy of a long list. When it returns false, `draft` may be half filled and is to be
// thrown away.
bool parse(std::string bytes, ListDraft &draft)
{
    const std::string_view view(bytes);
    if (view.substr(0, magic.size()) != magic)
        return false;
    size_t at = magic.size();
    std::vector<long long> changed, encoding, length;
    // Each length must leave room for the line break after its name; `at` then stays within the
    // bytes for the next substr.
    if (!field(view, at, "changed", changed) || changed.size() != 1 || !field(view, at, "encoding", encoding)
        || encoding.size() != 2 || !field(view, at, "file", length) || length.size() != 1
        || at + size_t(length[0]) >= view.size() || view[at + size_t(length[0])] != '\n')
        return false;
    draft.changed = changed[0];
    draft.encoding = {int(encoding[0]), encoding[1] != 0};
    draft.fileName = std::string(view.substr(at, size_t(length[0])));
    at += size_t(length[0]) + 1;
    std::vector<long long> known;
    if (!field(view, at, "known", known) || known.size() != 8 || at + size_t(known[0]) >= view.size()
        || view[at + size_t(known[0])] != '\n')
        return false;
    draft.known.path = std::string(view.substr(at, size_t(known[0])));
    draft.known.stamp = {uint64_t(known[1]), uint64_t(known[2]), uint64_t(known[3]), known[4], known[5], known[6], known[7]};
    // From here `view` no longer matches the bytes, so everything taken through it comes before.
    bytes.erase(0, at + size_t(known[0]) + 1);
    draft.text = std::move(bytes);
    return true;
}

std::string readAll(int fd)
{
    std::string bytes;
    struct stat info {};
    // The size only saves regrowing the string; the loop reads to the end of the file whatever it
    // says.
    if (::fstat(fd, &info) == 0)
        bytes.reserve(size_t(info.st_size));
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

void removeDraft(int folder, const std::string &id)
{
    ::unlinkat(folder, (id + draftSuffix).c_str(), 0);
    ::unlinkat(folder, (id + partialSuffix).c_str(), 0);
    // The lock last: while it stands, no one takes the draft for a left one.
    ::unlinkat(folder, (id + lockSuffix).c_str(), 0);
}

// The name must be longer than the suffix: a file called just ".draft" has no id and does not
// match.
bool endsWith(const std::string &s, const std::string &end)
{
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

} // namespace

// Once `lock` is open, `folder` is open too, so the other methods test the lock alone.
struct DraftFile::State {
    Descriptor folder;
    Descriptor lock;
    std::string path;   // the folder's
    std::string id;

    std::string failed(int error) const { return "\"" + path + "\": " + systemReason(error); }

    // The folder and this window's lock in it, at the first draft.
    std::string open()
    {
        // Later drafts keep the first one's id, so each replaces the one before.
        if (lock >= 0)
            return {};
        StateFolder drafts = openStateFolder("drafts", true);
        path = drafts.path;
        if (drafts.fd < 0)
            return "\"" + drafts.path + "\": " + drafts.why;
        for (int attempt = 0; lock < 0; ++attempt) {
            id = freshId();
            // O_EXCL fails where the name exists, so two windows cannot share an id. A clash draws
            // a new id, for 101 tries at most; another error ends the search at once.
            lock = Descriptor(::openat(drafts.fd, (id + lockSuffix).c_str(),
                                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (lock < 0 && (errno != EEXIST || attempt == 100))
                return failed(errno);
        }
        // Where the system keeps no locks (some network homes) another
        // window could offer this draft while it is kept; that is all.
        ::flock(lock, LOCK_EX | LOCK_NB);
        folder = std::move(drafts.fd);
        return {};
    }
};

DraftFile::DraftFile() : d(std::make_unique<State>()) {}

DraftFile::~DraftFile() = default;

std::string DraftFile::keep(const ListDraft &draft, const std::atomic<bool> *stop)
{
    State &s = *d;
    if (std::string why = s.open(); !why.empty())
        return why;
    const std::string partial = s.id + partialSuffix;
    // O_TRUNC empties a partial file that an earlier try may have left.
    Descriptor out(::openat(s.folder, partial.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out < 0)
        return s.failed(errno);
    // An error of 0 means the write was stopped, which gives "" like a success. The number comes
    // by value because unlinkat may change errno.
    const auto drop = [&](int error) {
        ::unlinkat(s.folder, partial.c_str(), 0);
        return error ? s.failed(error) : std::string();
    };
    FileWriter writer(out);
    if (const int error = writer.write(head(draft)))
        return drop(error);
    constexpr size_t slice = size_t(4) << 20;
    const std::string_view text(draft.text);
    // `stop` is looked at before each slice: a text of 10 MiB goes in slices of 4, 4 and 2, with
    // three looks.
    for (size_t at = 0; at < text.size(); at += slice) {
        if (stop && stop->load())
            return drop(0);
        if (const int error = writer.write(text.substr(at, slice)))
            return drop(error);
    }
    // Flushed before the rename: otherwise a crash could leave the draft's name on a file whose
    // bytes never reached the disk.
    if (const int error = writer.flush())
        return drop(error);
    // The last chance to stop, since the flush may have taken long; after the rename the old draft
    // is gone.
    if (stop && stop->load())
        return drop(0);
    if (::renameat(s.folder, partial.c_str(), s.folder, (s.id + draftSuffix).c_str()) != 0)
        return drop(errno);
    // The partial name no longer exists here, so there is nothing to drop.
    if (const int error = flushFolder(s.folder))
        return s.failed(error);
    return {};
}

// Does nothing when no draft was begun or it is already removed. The files go while the lock is
// still held; closing it makes the next keep start with a new id.
void DraftFile::remove()
{
    State &s = *d;
    if (s.lock < 0)
        return;
    removeDraft(s.folder, s.id);
    s.lock = Descriptor();
    s.folder = Descriptor();
}

// The lock lasts as long as its descriptor: when the object goes without remove(), the files stay
// and can be offered again.
struct LeftDraft::Hold {
    Descriptor folder;
    Descriptor lock;
    std::string id;
};

LeftDraft::LeftDraft() = default;
LeftDraft::~LeftDraft() = default;
LeftDraft::LeftDraft(LeftDraft &&) noexcept = default;
LeftDraft &LeftDraft::operator=(LeftDraft &&) noexcept = default;

void LeftDraft::remove()
{
    if (hold)
        removeDraft(hold->folder, hold->id);
    hold.reset();
}

std::vector<LeftDraft> leftDrafts()
{
    std::vector<LeftDraft> left;
    const StateFolder drafts = openStateFolder("drafts", false);
    if (drafts.fd < 0)
        return left;
    // The names are read before the loop, so the removals in it do not disturb the listing.
    const std::vector<std::string> names = namesIn(drafts.fd);
    for (const std::string &name : names) {
        const bool isDraft = endsWith(name, draftSuffix);
        if (!isDraft && !endsWith(name, lockSuffix))
            continue;
        const std::string id = name.substr(0, name.size() - (isDraft ? draftSuffix : lockSuffix).size());
        Descriptor lock(openOwnFile(drafts.fd, id + lockSuffix, O_RDWR));
        // Its window still runs.
        if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        if (!isDraft) {
            // A window gone before it kept a draft, or one whose draft was
            // removed but not its lock; unless it is a lock just made, not
            // yet taken by its window.
            struct stat info {}, made {};
            // Being made is what dates a lock, since nothing is written to it here: one made at
            // 12:00:00 may go from 12:01:01 on.
            if (lock >= 0 && ::fstatat(drafts.fd, (id + draftSuffix).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
                && ::fstat(lock, &made) == 0 && made.st_mtime < std::time(nullptr) - 60)
                removeDraft(drafts.fd, id);
            continue;
        }
        const Descriptor file(openOwnFile(drafts.fd, name, O_RDONLY));
        LeftDraft l;
        // A draft that does not parse is passed over but stays on the disk; its lock is let go at
        // the end of this round.
        if (file < 0 || !parse(readAll(file), l.draft))
            continue;
        l.hold = std::make_unique<LeftDraft::Hold>();
        // Each draft needs a descriptor of its own, because the one in `drafts` closes when this
        // function returns.
        l.hold->folder = Descriptor(::dup(drafts.fd));
        l.hold->lock = std::move(lock);
        l.hold->id = id;
        left.push_back(std::move(l));
    }
    // Stable, so drafts changed in the same second keep the order in which the folder listed them.
    std::stable_sort(left.begin(), left.end(),
                     [](const LeftDraft &a, const LeftDraft &b) { return a.draft.changed > b.draft.changed; });
    return left;
}

// --- the signals that end the program ------------------------------------------

namespace {

// The handler writes to the second end, the event loop reads from the first.
int signalPipe[2] = {-1, -1};
std::atomic<bool> listening{false};
// Called from the event loop only, never in the handler, so it may allocate and write files.
std::function<void()> onEnd;

// A signal is blocked while its own handler runs, so it is unblocked before the raise, or it would
// only stay pending. Should raise come back, the exit code tells the signal: 15 gives 143.
void endAsTheSignalWould(int number)
{
    ::signal(number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(number);
    ::_exit(128 + number);
}

// In the handler only what is safe there: the number goes down the pipe, and
// the event loop takes it up. With no one to take it, the signal does what it
// would have.
void caught(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    if (!listening.load() || ::write(signalPipe[1], &byte, 1) != 1)
        endAsTheSignalWould(number);
}

} // namespace

void OnEndingSignal(QObject *context, std::function<void()> keep)
{
    // Replaced before the early return, so a later call changes just this.
    onEnd = std::move(keep);
    // The pipe is made once and used again if the notifier has gone. Not blocking, it makes a
    // write to a full pipe fail, and the handler then ends the process instead of hanging.
    if (listening.load() || (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0))
        return;
    // As a child of `context` the notifier is deleted with it; `listening` then turns false, and
    // the handler ends the process by itself.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char number = 0;
        if (::read(signalPipe[0], &number, 1) != 1)
            return;
        // Whatever `keep` throws is dropped, so that the process still ends.
        try {
            if (onEnd)
                onEnd();
        } catch (...) {
        }
        endAsTheSignalWould(number);
    });
    QObject::connect(notifier, &QObject::destroyed, [] { listening.store(false); });
    // Set before the handlers are in place: a signal that came between would otherwise end the
    // process without a call to `keep`.
    listening.store(true);
    struct sigaction action {};
    action.sa_handler = caught;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are resumed where the system can, so code elsewhere
    // sees fewer EINTR errors.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        // A signal its starter had ignored (nohup) stays ignored.
        struct sigaction was {};
        if (::sigaction(number, nullptr, &was) == 0 && was.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &action, nullptr);
    }
}

} // namespace vcl
