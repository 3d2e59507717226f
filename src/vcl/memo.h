// The multi-line text box, on QScintilla in UTF-8 mode. The editor keeps the
// bytes as they are and its own line index, so large lists load fast and the
// editor is the one copy of them. The box holds its editor and offers only
// the list's operations: every position in or out is the list's, never the
// editor's (which shows long lines in pieces, see core/softbreaks.h).
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding.h"
#include "core/softbreaks.h"
#include "files/textfile.h"
#include "vcl/events.h"
#include "vcl/filenotices.h"

class QMenu;

namespace vcl {

// A list read from a file whose text ends at a zero byte (or a zero
// character) before the file's end: told once, at the load, where it stood;
// asked before a save replaces that longer file with the shorter list (true
// lets it go on). Without them, nothing is told and the save goes on. The
// application sets them.
struct ZeroByteNotices {
    std::function<void(const std::string &fileName, size_t offset)> tell;
    std::function<bool(const std::string &fileName, size_t offset)> ask;
};
void SetZeroByteNotices(ZeroByteNotices notices);

class TMemo;
class TOpenDialog;
class DraftKeeper;

// The memo's lines. It holds no text of its own: every call reads or changes
// the memo.
class TMemoLines {
public:
    // Lines, not counting one final empty line:
    // "" -> 0, "a" -> 1, "a\r\n" -> 1, "a\r\n\r\n" -> 2.
    int Count() const;
    // Line i without its line break, at most maxChars characters of it: in a
    // UTF-8 list whole grapheme clusters of at most maxChars code points, in
    // an 8-bit one maxChars of its bytes. Only about those bytes are copied.
    std::string Get(int i, size_t maxChars = std::string::npos) const;
    // The whole text, bytes as they are.
    std::string Text() const;
    // Replaces the entire text. Raises the memo's OnChange once when the text
    // differs, never when it is the same; either way undo starts afresh.
    void SetText(std::string_view text);

    // Reads the whole file as readTextFile (files/textfile.h) does, in the
    // encoding asked for where its bytes come back from it, else in the one
    // its bytes show (files/textguess.h), and puts its text in as SetText;
    // the file becomes the list's. Raises what readTextFile raises, and
    // "Text exceeds memo capacity" for a text that is larger than that in
    // UTF-8; the memo and its file are unchanged after an error.
    void LoadFromFile(const std::string &fileName, std::optional<quorvel::TextEncoding> as = std::nullopt);
    // The same for a copy kept of a file (files/recovery.h), which becomes
    // the list's file as it is now: a save onto it puts the copy back.
    void LoadKeptCopy(const std::string &copyName, const std::string &fileName);
    // Writes the text in the encoding of the file last loaded (UTF-8 before
    // any), as writeTextFile does, and the file becomes the list's; raises
    // what it raises. Over the list's file changed by another program, `ask`
    // is asked first (the layer's box unless another is given). An 8-bit
    // list that now holds a character its code page lacks is written, and
    // from then on kept, in UTF-8 with a byte-order mark. Saved but its
    // folder not flushed: the layer's warning box, and the save counts.
    // Raises EAbort when the file is one the list was read from only up to
    // a zero byte and the user keeps it (SetZeroByteNotices).
    void SaveToFile(const std::string &fileName, const ChangedOnDiskQuestion &ask = AskReplaceChangedFile);

    // The file the list came from or went to last; a list put back from a
    // draft takes the file it knew then.
    const ListFile &File() const { return file; }
    void SetFile(const ListFile &f) { file = f; }

    // The encoding the next save writes in; the one to write in from now on.
    quorvel::TextEncoding Encoding() const { return encoding; }
    void SetEncoding(quorvel::TextEncoding e) { encoding = e; }
    // The user's choice of an encoding: the list's file read again in it
    // (LoadFromFile), or for a list without one, what its first save writes.
    void ReadAgainAs(quorvel::TextEncoding e);

private:
    friend class TMemo;
class TOpenDialog;
class DraftKeeper;
    explicit TMemoLines(TMemo *memo) : memo(memo) {}
    // Line i, at most maxChars code points (UTF-8 sequences) of it.
    std::string codePoints(int i, size_t maxChars) const;
    // Puts the file's text in; what it was read from.
    ListFile load(const std::string &fileName, std::optional<quorvel::TextEncoding> as = std::nullopt);
    TMemo *memo;
    quorvel::TextEncoding encoding;
    ListFile file;
    // Where the text the list was loaded with ended early in its file, and
    // which file that is (its full path).
    size_t cutAt = std::string::npos;
    std::string cutFile;
};

class TMemo : public QWidget {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent);
    ~TMemo() override;

    TMemoLines *Lines() { return &lines; }

    void SetWordWrap(bool on);
    // Each bar is shown always when on, never when off.
    void SetScrollBars(bool horizontal, bool vertical);
    // A paper of its own, shown while the text reads on it; under a theme
    // whose text colour does not, the box keeps the theme's own paper.
    void SetColor(const QColor &background);
    // One font for all the text, in the theme's colour for text in a box.
    void SetFont(const QFont &font);

    // The selection, in bytes of the text (an offset inside a character
    // means that character's start). The caret is at its end.
    size_t SelStart() const;
    size_t SelLength() const;
    // Puts the caret there, selecting nothing.
    void SetSelStart(size_t start);
    // Selects that many bytes from SelStart.
    void SetSelLength(size_t length);
    std::string SelText() const;
    size_t GetTextLen() const;
    void SelectAll();
    void CopyToClipboard() const;
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();

    // After every change of the text by the user, and by SetText/LoadFromFile
    // when the text differs; never for an action that leaves it as it was.
    TNotifyEvent OnChange;
    // The user chose an encoding in the box's context menu ("Encoding"); the
    // handler decides whether the list is read again (Lines()->ReadAgainAs);
    // without one, it is at once.
    std::function<void(TObject *Sender, quorvel::TextEncoding encoding)> OnEncodingChoose;

    // Keeps the list as a draft while it has unsaved edits (vcl/drafts.h):
    // from its first change until it is saved or loaded, or DiscardDraft.
    // The list's file is the one the dialog proposes.
    void KeepDrafts(TOpenDialog *listFile);
    void DiscardDraft();
    DraftKeeper *Drafts() const { return drafts; }

    // The largest text, in bytes, the box takes from a file: 128 MiB, about
    // four million-line lists, loads in under a second and peaks near 2.4
    // times its size in memory; a line of that size as well. Tens of
    // millions of (empty) lines take seconds: the editor's line index.
    static constexpr size_t defaultCapacity = size_t(128) << 20;
    // Lets a test show the refusal without a file of the full size.
    void SetCapacity(size_t bytes) { capacity = bytes; }

protected:
    // Keys, input methods and the focus go to the editor, as in an editable
    // combo box; Tab moves on.
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    // The menu key's context menu (the box has the focus): the editor's.
    void contextMenuEvent(QContextMenuEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class TMemoLines;
    friend class MemoAccessible;
    class Editor;

    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    long lineAt(long pos) const;
    long lineStart(long line) const;
    // Where the line's text ends, before its line end or break.
    long lineEnd(long line) const;
    long length() const;
    // The list's bytes between two editor positions.
    std::string listText(long from, long to) const;
    // The list's text as the spans between breaks, straight from the editor.
    std::vector<std::string_view> spans() const;
    // The editor position of a list byte offset, at its character's start.
    long positionOfBytes(size_t bytes) const;
    void setSelection(long anchor, long caret);
    // Whether pos is a break inside a word.
    bool midWordBreak(long pos) const;
    // The word around [*start, *end) as the editor found it, also where
    // breaks cut it.
    void wholeWord(long *start, long *end) const;
    // The nearest edge of a grapheme cluster (what a reader sees as one
    // character) at pos: pos itself between clusters, else the edge after
    // it (toward > 0), before it (toward < 0) or the nearer one (0).
    long clusterEdge(long pos, int toward) const;
    // The caret and the selection's anchor never rest inside a cluster.
    void keepCaretOnClusters();
    // Where the editor draws the text.
    QWidget *textArea() const;
    // Replaces the editor's bytes [from, to) by text, as an edit of the user's.
    void replaceRange(long from, long to, std::string_view text);
    // The context menu's "Encoding" submenu, appended to the editor's menu.
    void addEncodingMenu(QMenu *menu);
    // Raises std::bad_alloc, before the editor is touched, where it could not
    // take text in: its buffer cannot take back an allocation that failed
    // part-way.
    void makeRoomFor(std::string_view text) const;

    // The box's whole text; lineBreaks, where the caller knows them, spare
    // counting them again.
    void replaceText(const char *data, size_t size, size_t lineBreaks = size_t(-1));
    void applyStyle();
    void applyScrollBars();

    // Everything that may change the text runs while an Editing lives: once
    // the outermost is gone, the lines the change reached are cut where they
    // grew long, and the change is announced, once per action.
    class Editing {
    public:
        explicit Editing(TMemo *memo);
        ~Editing();
        Editing(const Editing &) = delete;
        Editing &operator=(const Editing &) = delete;

    private:
        TMemo *memo;
    };
    void modified(int type, long pos, long n);
    bool needsFixing(bool insert, long pos, long n) const;
    void finishEdit();
    bool fixLines();

    void changed();

    Editor *editor;
    DraftKeeper *drafts = nullptr;
    TMemoLines lines{this};
    quorvel::SoftBreaks breaks;
    size_t capacity = defaultCapacity;
    QFont textFont;
    QColor paperColor; // none: the theme's
    bool horizontalBar = false;
    bool verticalBar = false;
    int editDepth = 0;
    bool changePending = false;
    bool finishQueued = false;
    // The box's own edits, which never change the list.
    bool fixing = false;
    // An undo group opened for the fixes an edit needs, and where they are.
    bool grouped = false;
    long dirtyFrom = -1, dirtyTo = -1;
};

} // namespace vcl
