#include "vcl/filenotices.h"

#include <QDateTime>

#include "vcl/qtext.h"
#include "vcl/dialogs.h"
#include "files/paths.h"
#include "files/recovery.h"

namespace vcl {

namespace {

// A name in the file system's bytes as message text (UTF-8).
std::string shown(const std::string &fileName) { return fromQt(fileNameToQt(fileName)); }

} // namespace

bool AskReplaceChangedFile(const std::string &fileName)
{
    const std::string message = "\"" + shown(fileName)
                                + "\" has been changed by another program since the phrase list was loaded or "
                                  "saved.\n\nReplace it with the phrase list? The other program's changes will be lost.";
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

void TellOfInterruptedSaves()
{
    const std::vector<LeftCopy> left = interruptedSaves();
    if (left.empty())
        return;
    std::string message = left.size() == 1 ? "A save was cut short the last time the program ran, so its file may "
                                             "hold only part of the phrase list.\n"
                                           : "Saves were cut short the last time the program ran, so their files "
                                             "may hold only part of the phrase list.\n";
    for (const LeftCopy &l : left)
        message += "\n\"" + shown(l.file) + "\" as it was before that save is kept in:\n\"" + shown(l.copy) + "\"\n";
    message += "\nNothing has been put back. Open the kept copy to take what you need from it.";
    MessageDlg(message, TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK, 0);
    for (const LeftCopy &l : left)
        markTold(l);
}

bool AskRestoreDraft(const std::string &fileName, int64_t changed)
{
    const std::string when =
        fromQt(QDateTime::fromSecsSinceEpoch(changed).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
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
    MessageDlg("Unsaved edits to the phrase list cannot be kept as a draft in " + shown(why)
                   + ".\n\nUntil the list is saved, they are only in this window.",
               TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK, 0);
}

} // namespace vcl
