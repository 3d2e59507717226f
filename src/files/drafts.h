// Drafts: the phrase list's unsaved edits, kept in the state folder
// ($XDG_STATE_HOME/quorvel/drafts/, opened as files/recovery.h's folder is)
// so that a signal, a crash or a lost display costs no more than the last few
// seconds of typing. Each window keeps one draft, "ID.draft", beside its lock
// "ID.lock", which the window holds while it runs: a draft whose lock no one
// holds was left by a window that is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "files/textfile.h"

class QObject;

namespace vcl {

// What a draft keeps of a list: all it needs to come back as it was.
struct ListDraft {
    std::string text;                 // the list's text, bytes as the box holds them
    std::string fileName;             // the list's file; "" for a list never saved
    quorvel::TextEncoding encoding;   // what a save writes it in
    int64_t changed = 0;              // when it was last changed: seconds since 1970, UTC
    ListFile known;                   // the file as the list last knew it: a save over
                                      // it asks when another program has changed it since
};

// One window's draft.
class DraftFile {
public:
    DraftFile();
    // Lets go of the lock: a draft still there is left for the next start.
    ~DraftFile();
    DraftFile(const DraftFile &) = delete;
    DraftFile &operator=(const DraftFile &) = delete;

    // Keeps the draft as a save keeps a list: a new file, flushed, renamed
    // over the last draft, its folder flushed. "" once it is kept, else where
    // and why not ("FOLDER": reason). Once `stop` is set the write is left
    // off, the last draft as it was. Any one thread, one call at a time.
    std::string keep(const ListDraft &draft, const std::atomic<bool> *stop = nullptr);
    // The draft and its lock go: the list was saved, or its edits discarded.
    void remove();

private:
    struct State;
    std::unique_ptr<State> d;
};

// A draft whose window is gone, held (locked) for this process while the
// object lives, so that no other window offers it meanwhile.
class LeftDraft {
public:
    LeftDraft();
    ~LeftDraft();
    LeftDraft(LeftDraft &&) noexcept;
    LeftDraft &operator=(LeftDraft &&) noexcept;

    ListDraft draft;
    // Gone for good.
    void remove();

    struct Hold;

private:
    friend std::vector<LeftDraft> leftDrafts();
    std::unique_ptr<Hold> hold;
};

// The drafts of windows that are gone, newest first. Drafts that are not the
// user's own, or not in a state folder of the user's alone, are not among
// them; locks left without a draft are removed.
std::vector<LeftDraft> leftDrafts();

// When the process is told to end (SIGTERM, SIGHUP, SIGINT), calls `keep` on
// the thread of `context` from its event loop, then ends the process as that
// signal would have. A later call replaces `keep`. (Nothing where the back
// end has no signals.)
void OnEndingSignal(QObject *context, std::function<void()> keep);

} // namespace vcl
