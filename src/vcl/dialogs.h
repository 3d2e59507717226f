// The file-open and file-save dialogs and the message box the window asks
// its questions with.
#pragma once

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <string>

class QWidget;
class QFileDialog;

namespace vcl {

// Shows the system's file dialog (Qt's own one where there is none, and under
// the offscreen platform). Settings apply from the next opening on.
class TOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDialog(QWidget *owner);
    ~TOpenDialog() override;

    // Modal; true when a file was confirmed. Neither the file nor its folder
    // has to exist: whoever opens or creates it reports what is wrong.
    bool Execute();

    // File names here are the file system's own (files/textfile.h), never
    // phrase text.
    // Full path of the file last chosen (system separators).
    std::string FileName() const { return fileName; }
    // The name proposed at the next opening; with a folder, that folder is
    // where the dialog opens.
    void SetFileName(const std::string &name) { fileName = name; }
    void SetTitle(const std::string &title) { this->title = title; }
    // "desc|pattern|desc|pattern"; patterns within an entry are separated by ';'.
    void SetFilter(const std::string &filter);
    // Added to a name typed without an extension; "txt", no dot. The open
    // dialog keeps a typed name that is an existing file when no NAME.txt is.
    void SetDefaultExt(const std::string &ext) { defaultExt = ext; }
    // Where the dialog opens when the proposed name carries no folder; one
    // that is not the user's own (outside their home, or not theirs to
    // write: an installed program's) gives way to their documents folder.
    void SetInitialDir(const std::string &dir) { initialDir = dir; }
    // 1-based entry of the filter selected when the dialog was last confirmed.
    int FilterIndex() const { return filterIndex; }

protected:
    virtual bool saving() const { return false; }

private:
    void prepare(QFileDialog &dialog) const;

    QWidget *owner;
    // The dialog of the last opening, shown again at the next: closing one
    // ends its watch of the folder shown, which the system takes 15-20 ms
    // to do, just as the chosen file is read.
    QPointer<QFileDialog> kept;
    std::string fileName;
    std::string title;
    std::string defaultExt;
    std::string initialDir;
    // Qt's form of each filter entry, "desc (patterns)", shown as "desc".
    QStringList nameFilters;
    QStringList descriptions;
    int filterIndex = 1;
};

// The same, choosing a file to write; no question when it already exists.
class TSaveDialog : public TOpenDialog {
    Q_OBJECT
public:
    using TOpenDialog::TOpenDialog;

protected:
    bool saving() const override { return true; }
};

// The window asks its question; the layer asks of files and tells of them.
enum class TMsgDlgType { mtWarning, mtInformation, mtConfirmation };
enum class TMsgDlgBtn { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)

inline constexpr int mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;

// Modal box centred on the screen, titled "Warning", "Information" or
// "Confirm" with the icon of its type; buttons always in the order Yes, No,
// OK, Cancel, the first of them the default unless DefaultButton names one.
// Returns the result of the button pressed; Escape and the title-bar close
// answer Cancel (the last button, when there is no Cancel). HelpCtx is not
// used: the program has no help.
int MessageDlg(const std::string &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
int MessageDlg(const std::string &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
               TMsgDlgBtn DefaultButton);

} // namespace vcl

Q_DECLARE_OPERATORS_FOR_FLAGS(vcl::TMsgDlgButtons)
