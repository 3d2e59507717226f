// The multi-line text box, on QScintilla in 8-bit mode: the box keeps the
// bytes as they are (one byte per character, shown as ISO 8859-1) and its own
// line index, so large lists load fast and the box is the one copy of them.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/encoding.h"
#include "vcl/events.h"

namespace vcl {

class TMemo;

// The memo's lines. It holds no text of its own: every call reads or changes
// the memo.
class TMemoLines {
public:
    // Lines, not counting one final empty line:
    // "" -> 0, "a" -> 1, "a\r\n" -> 1, "a\r\n\r\n" -> 2.
    int Count() const;
    // Line i without its line break, at most maxBytes of it; only those bytes
    // are copied.
    std::string Get(int i, size_t maxBytes = std::string::npos) const;
    // The whole text, bytes as they are.
    std::string Text() const;
    // Replaces the entire text. Raises the memo's OnChange once when the text
    // differs, never when it is the same; either way undo starts afresh.
    void SetText(std::string_view text);

    // Reads the whole file as readTextFile (vcl/textfile.h) does, decides
    // its encoding (vcl/encoding.h) and puts its text in as SetText. Raises
    // what readTextFile raises, and "Text exceeds memo capacity" for an
    // 8-bit text that is larger than that in UTF-8; the memo is unchanged
    // after an error.
    void LoadFromFile(const std::string &fileName);
    // Writes the text in the encoding of the file last loaded (UTF-8 before
    // any), as writeTextFile does; raises what it raises. An 8-bit list that
    // now holds a character its code page lacks is written, and from then
    // on kept, in UTF-8 with a byte-order mark.
    void SaveToFile(const std::string &fileName);

private:
    friend class TMemo;
    explicit TMemoLines(TMemo *memo) : memo(memo) {}
    TMemo *memo;
    TextEncoding encoding;
};

class TMemo : public QsciScintilla {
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

    // After every change of the text by the user, and by SetText/LoadFromFile
    // when the text differs.
    TNotifyEvent OnChange;

    // The largest text, in bytes, the box takes from a file: 128 MiB, about
    // four million-line lists, loads in under a second and peaks near 2.4
    // times its size in memory; a line of that size as well. Tens of
    // millions of (empty) lines take seconds: the editor's line index.
    static constexpr size_t defaultCapacity = size_t(128) << 20;
    // Lets a test show the refusal without a file of the full size.
    void SetCapacity(size_t bytes) { capacity = bytes; }

protected:
    bool event(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent *e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void keyPressEvent(QKeyEvent *e) override;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;
    QByteArray fromMimeData(const QMimeData *source, bool &rectangular) const override;

private:
    friend class TMemoLines;

    // The bytes of the whole text; valid until the next change, and for a
    // text shown with soft breaks (a copy without them) until control is back
    // in the event loop.
    std::string_view bytes() const;
    // The box's own bytes, soft breaks included.
    std::string_view rawBytes() const;
    // The box's lines that end in a soft break, in order.
    const std::vector<long> &softBreakLines() const;
    void forgetDerived();
    void replaceText(const char *data, size_t size);
    void applyStyle();
    void applyScrollBars();
    // The user's changes are noted as they begin and announced once the
    // event that made them has been handled: one OnChange per action.
    template <typename Dispatch>
    bool announcingChanges(Dispatch dispatch);
    void noteChange();
    void announceChange();

    TMemoLines lines{this};
    size_t capacity = defaultCapacity;
    QFont textFont;
    QColor paperColor; // none: the theme's
    bool horizontalBar = false;
    bool verticalBar = false;
    int eventDepth = 0;
    bool changePending = false;
    // Long lines are shown in pieces, each but the last ended by a soft
    // break the text does not hold (see memo.cpp).
    bool softBroken = false;
    mutable std::string plainText;
    mutable bool plainValid = false;
    mutable std::vector<long> softLines;
    mutable bool softLinesValid = false;
};

} // namespace vcl
