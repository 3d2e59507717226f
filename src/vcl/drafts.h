// The phrase list's unsaved edits kept as a draft (files/drafts.h), and
// offered back at the next start when its window is gone.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <ctime>
#include <thread>

#include "files/drafts.h"

namespace vcl {

class TMemo;
class TOpenDialog;

// Keeps a memo's list as a draft while it is unsaved (from its first change
// until it is saved or loaded, or its edits are discarded): a few seconds
// after its text stops changing and at least every half minute while it goes
// on changing, from a copy taken at once and written on a thread of its own;
// before it returns when the program is told to end by a signal; and from
// the program's exit, which is how Qt ends it when the display goes away.
class DraftKeeper : public QObject {
    Q_OBJECT
public:
    // The list's file is the one `listFile` proposes.
    DraftKeeper(TMemo *memo, TOpenDialog *listFile);
    // An unsaved list keeps its draft, written now: the window goes without
    // its question (a session that ends without asking).
    ~DraftKeeper() override;

    void changed();
    // The list is its file's (saved, or loaded), or its edits were discarded:
    // the draft goes.
    void dropped();
    // Written before it returns.
    void keepNow();
    // Offers, one question each, the drafts of windows that are gone, newest
    // first: Yes puts the list back in the memo as an unsaved list (the rest
    // wait for a later start), No deletes it.
    void offerLeft();

    // For the benchmark and the tests.
    void setDelays(int idleMs, int longestMs);
    int kept() const { return count.load(); }
    void waitForWrite();

private:
    ListDraft snapshot() const;
    void write();
    void stopWriting();
    void failed(const std::string &why);

    TMemo *memo;
    QPointer<TOpenDialog> listFile;
    DraftFile file;
    QTimer idle, longest;
    bool unsaved = false;
    bool told = false;
    std::time_t lastChange = 0;
    std::thread worker;
    std::atomic<bool> stop{false}, writing{false};
    std::atomic<int> count{0};
};

} // namespace vcl
