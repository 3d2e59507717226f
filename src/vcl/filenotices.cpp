/*
 * Builds the texts of the boxes about the list's file, shows them through MessageDlg and turns the
 * answers into results. File names arrive as the file system's bytes and are converted to UTF-8 on
 * their way into a message. Most functions here just tell or ask and leave the action to the
 * caller. The walk over interrupted saves is the exception: it opens and deletes kept copies
 * itself, one box after another. Nothing is stored between calls.
 */
#include "vcl/filenotices.h"

#include <QDateTime>

#include "vcl/dialogs.h"
#include "vcl/events.h"
#include "vcl/qtext.h"
#include "files/paths.h"
#include "files/recovery.h"

namespace vcl {

namespace {

// A name in the file system's bytes as message text (UTF-8).
std::string shown(const std::string &fileName) { return fromQt(fileNameToQt(fileName)); }

// What is known of the file now, in words that claim no more.
std::string whatItHolds(const LeftCopy &left)
{
    // Each case but one returns its whole sentence. Unreadable leaves the switch, because its text
    // needs the reason added; a value not listed here would end there too.
    switch (left.now) {
    case LeftCopy::Now::Neither:
        return "The file now holds neither the list it held before that save nor the whole list the save was "
               "writing.";
    case LeftCopy::Now::NotBefore:
        return "The file no longer holds the list it held before that save; whether it holds the whole list the "
               "save was writing is not known.";
    case LeftCopy::Now::Gone:
        return "There is no file by that name now.";
    case LeftCopy::Now::Unreadable:
        break;
    }
    // The full stop is added here, so left.reason has to come without one.
    return "The file cannot be read now: " + left.reason + ".";
}

} // namespace

bool AskReplaceChangedFile(const std::string &fileName)
{
    const std::string message = "\"" + shown(fileName)
                                + "\" has been changed by another program since the phrase list was loaded or "
                                  "saved.\n\nReplace it with the phrase list? The other program's changes will be lost.";
    // Only mrYes counts as consent. Any other result gives false, so the file is not replaced by
    // accident.
    return MessageDlg(message, TMsgDlgType::mtWarning, TMsgDlgButtons(TMsgDlgBtn::mbYes) | TMsgDlgBtn::mbNo, 0,
                      TMsgDlgBtn::mbNo)
           == mrYes;
}

void TellTextEndsAtZeroByte(const std::string &fileName, size_t offset)
{
    MessageDlg("\"" + shown(fileName) + "\" holds a zero byte at offset " + std::to_string(offset) +
                   ": only the text before it is shown.",
               TMsgDlgType::mtInformation, TMsgDlgBtn::mbOK, 0);
}

bool AskReplaceLongerFile(const std::string &fileName, size_t offset)
{
    const std::string message = "\"" + shown(fileName) + "\" holds more than the phrase list: the list was read only up "
                                "to the zero byte at offset " + std::to_string(offset) +
                                ".\n\nReplace the whole file with the phrase list? What follows the zero byte will be "
                                "lost.";
    return MessageDlg(message, TMsgDlgType::mtWarning, TMsgDlgButtons(TMsgDlgBtn::mbYes) | TMsgDlgBtn::mbNo, 0,
                      TMsgDlgBtn::mbNo)
           == mrYes;
}

void TellSavedWithoutFlush(const std::string &fileName, const std::string &reason)
{
    // Only the name goes through shown(); the reason is joined on as it is and must not end in a
    // full stop.
    MessageDlg("The phrase list was saved to \"" + shown(fileName)
                   + "\", but the folder that holds it could not be flushed to the disk: " + reason
                   + ".\n\nThe save may not survive a power cut.",
               TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK, 0);
}

bool TellOfInterruptedSaves(const OpenKeptCopy &open)
{
    // Set only after an open has succeeded. If the first copy fails to open, the next one is still
    // offered for opening.
    bool opened = false;
    for (const LeftCopy &left : interruptedSaves()) {
        const std::string about = "A save of \"" + shown(left.file) + "\" was cut short the last time the program ran. "
                                  + whatItHolds(left) + "\n\nThe list as it was before that save is kept in:\n\""
                                  + shown(left.copy) + "\"\n\n";
        // Yes means delete in this box but open in the one below. With three copies, answering
        // Cancel to the first and opening the second gives the third this box. An empty open
        // handler gives every copy this box.
        if (!open || opened) {
            // One list at a time in the box: the others wait or go.
            const std::string message =
                about + "Delete the kept copy? Yes deletes it; No keeps it, and it is offered again at the next start.";
            if (MessageDlg(message, TMsgDlgType::mtWarning, TMsgDlgButtons(TMsgDlgBtn::mbYes) | TMsgDlgBtn::mbNo, 0,
                           TMsgDlgBtn::mbNo)
                == mrYes)
                removeLeftCopy(left);
            continue;
        }
        const std::string message = about
                                    + "Open the kept copy in the phrase list? Yes opens it as an unsaved list named "
                                      "after its file, so that Save puts it back; No deletes the kept copy; Cancel "
                                      "keeps it, and it is offered again at the next start.";
        switch (MessageDlg(message, TMsgDlgType::mtWarning,
                           TMsgDlgButtons(TMsgDlgBtn::mbYes) | TMsgDlgBtn::mbNo | TMsgDlgBtn::mbCancel, 0,
                           TMsgDlgBtn::mbCancel)) {
        case mrYes:
            // A copy that cannot be opened stays for the next start.
            if (fire(open, left.file, left.copy)) {
                opened = true;
                removeLeftCopy(left);
            }
            break;
        case mrNo:
            removeLeftCopy(left);
            break;
        // Cancel, or any other result, deletes nothing.
        default:
            break;
        }
    }
    return opened;
}

bool AskRestoreDraft(const std::string &fileName, int64_t changed)
{
    // Seconds become local time in a fixed pattern, whatever the user's locale: 90061 reads
    // 1970-01-02 01:01:01 where local time is UTC.
    const std::string when =
        fromQt(QDateTime::fromSecsSinceEpoch(changed).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // A list without a name gets its own wording; otherwise the box would show an empty pair of
    // quotes.
    const std::string list =
        fileName.empty() ? "A phrase list that was never saved" : "The phrase list \"" + shown(fileName) + "\"";
    const std::string message = list + " had unsaved edits when the program last ended. They were kept as a draft, "
                                       "last changed " + when + ".\n\nPut them back in the phrase list? No deletes "
                                       "the draft.";
    return MessageDlg(message, TMsgDlgType::mtConfirmation, TMsgDlgButtons(TMsgDlgBtn::mbYes) | TMsgDlgBtn::mbNo, 0)
           == mrYes;
}

void TellDraftNotKept(const std::string &why)
{
    // The folder and the reason come as one string, so both pass through shown(). It completes the
    // sentence and needs no full stop of its own.
    MessageDlg("Unsaved edits to the phrase list cannot be kept as a draft in " + shown(why)
                   + ".\n\nUntil the list is saved, they are only in this window.",
               TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK, 0);
}

} // namespace vcl
