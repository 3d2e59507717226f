/*
 * Shows a phrase list in an edit box, fills a grid with phrases picked at random from it, and
 * paints one chosen word in red inside the cells that hold it. A refill, a click in the word box
 * or Enter all end in FillWordEdtClick, which forces a repaint; the painter records the width each
 * highlighted text took, and the columns are widened from that record. The painter and these
 * handlers share highlightword and maxcolwidths, and FormCreate must size the latter before the
 * first refill or paint. The modified flag guards the list: loading, re-reading a file in another
 * encoding and closing pass through chkModified first.
 */
#include "U_Quorvel.h"

#include "core/textrules.h"
#include "vcl/application.h"
#include "vcl/layout.h"
#include "files/paths.h"
#include "vcl/random.h"
#include "vcl/shell.h"

using namespace vcl;

// Null until main's CreateForm call has made the form, so nothing may use it before then.
TForm1 *Form1 = nullptr;

namespace {

// The samples put the same words in different surroundings: "blue" stands alone in "Blue ice", is
// followed by a full stop in "very blue." and is only part of a longer word in "Blueberry
// icecream".
const char *const initialPhrases =
    "Blue ice\r\n"
    "Ice cream\r\n"
    "Icecream\r\n"
    "Banana blueberry split\r\n"
    "Very ripe banana\r\n"
    "Whipped cream?\r\n"
    "Yes! \r\n"
    "No icecream today\r\n"
    "Today I'm very blue.\r\n"
    "Yes! no!, yes!, no? no! \r\n"
    "Blueberry icecream\r\n"
    "Best pie is blueberry\r\n"
    "blueberry is very blue \r\n";

const char *const note =
    "This program shows how a particular word can be highlighted inside a cell of a grid.\r\n"
    "\r\n"
    "The grid is a string grid whose cells the program draws itself. It is filled with phrases "
    "picked at random from the sample phrase list, and the word or phrase to highlight is taken "
    "from the edit box, so you can try out where a word stands, how it is capitalised and which "
    "delimiters surround it. Buttons save and load phrase lists and refill the grid.\r\n"
    "\r\n"
    "The highlight's formatting (here red, and a heavier style) can make the text wider than "
    "plain text, so the columns widen automatically to fit.\r\n"
    "\r\n"
    "Matches inside other words, several matches in one phrase and case-sensitive matching are "
    "not offered. A cell's text is searched for the word regardless of case, and the match is "
    "then tested for delimiters on both sides, so single words and phrases that hold delimiters "
    "can both be highlighted.\r\n"
    "\r\n"
    "\r\n";

const char *const creditAddress = "https://www.qt.io/";

// A cell's text starts this far right of and below its top-left corner, and
// a column needs this much room after its highlighted text.
constexpr int textIndent = 4;
constexpr int textEndMargin = 8;

} // namespace

// Builds the controls first and connects the handlers last, so the initial texts set here reach no
// handler, and a list nobody has edited does not count as changed.
TForm1::TForm1()
{
    // The layout, in pixels of a 120 ppi screen.
    SetCaption("Highlight specified word in a grid cell");
    SetOuterSize(1278, 768);
    setFont(layoutFont(20));

    StaticText1 = new TStaticText(this, "Built with Qt and QScintilla - www.qt.io");
    SetBounds(StaticText1, 0, 700, 1260, 23);
    QFont credit = layoutFont(17);
    credit.setBold(true);
    credit.setUnderline(true);
    StaticText1->SetFont(credit, clBlue);
    SetAccessibleDescription(StaticText1, std::string("Opens ") + creditAddress + " in the web browser");

    Panel1 = new TPanel(this);
    SetBounds(Panel1, 0, 0, 1260, 700);

    Memo1 = new TMemo(Panel1);
    SetBounds(Memo1, 32, 16, 601, 633);
    Memo1->SetColor(QColor(255, 255, 234));
    Memo1->SetFont(layoutFont(18));
    Memo1->SetWordWrap(true);
    Memo1->SetScrollBars(false, false);
    Memo1->Lines()->SetText(note);
    SetAccessibleName(Memo1, "Note");

    Grid1 = new TStringGrid(Panel1, 2, 5);
    SetBounds(Grid1, 664, 488, 561, 201);
    Grid1->SetDefaultRowHeight(30);
    Grid1->SetDefaultColWidth(64);
    // The cell font has to be in place before FormCreate copies it to the canvas, because the
    // column widths are measured with that copy.
    Grid1->Font()->SetFont(layoutFont(15));
    Grid1->SetEditorTextOffset(textIndent, textIndent); // where Grid1DrawCell writes
    SetAccessibleName(Grid1, "Phrase grid");

    FillWordsMemo = new TMemo(Panel1);
    SetBounds(FillWordsMemo, 672, 80, 385, 257);
    FillWordsMemo->SetFont(font());
    FillWordsMemo->SetWordWrap(false);
    FillWordsMemo->SetScrollBars(true, true);
    FillWordsMemo->Lines()->SetText(initialPhrases);
    SetAccessibleName(FillWordsMemo, "Master phrase list");

    RefillBtn = new TButton(Panel1, "Random grid refill");
    SetBounds(RefillBtn, 672, 344, 281, 33);

    Label1 = new TLabel(Panel1, "Master phrase list (Text below may be edited for additional testing)");
    SetBounds(Label1, 664, 16, 342, 46);
    Label1->SetWordWrap(true);
    Label1->SetAutoSize(true);
    Label1->SetFocusControl(FillWordsMemo);

    LoadBtn = new TButton(Panel1, "Load phrase list");
    SetBounds(LoadBtn, 1064, 88, 161, 25);

    SaveBtn = new TButton(Panel1, "Save phrase list");
    SetBounds(SaveBtn, 1064, 136, 161, 25);
    // The keys desktop programs use; the captions stay as they are.
    LoadBtn->SetShortcut("Ctrl+O");
    SaveBtn->SetShortcut("Ctrl+S");
    SetCloseShortcut("Ctrl+Q");

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetDefaultExt("txt");
    OpenDialog1->SetFilter("Text files (*.txt)|*.txt|All files (*,*)|*.*");
    OpenDialog1->SetTitle("Load Plrase list");

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetDefaultExt("txt");
    SaveDialog1->SetFilter("Text files (*.txt)|*.txt|All files (*.*)|*.*");
    SaveDialog1->SetTitle("Save Phrase list");

    Label2 = new TLabel(Panel1, "Highlight (Enter word and click or press Enter key to highlight in grid)");
    SetBounds(Label2, 672, 400, 281, 73);
    Label2->SetWordWrap(true);

    FillWordEdt = new TEdit(Panel1);
    SetBounds(FillWordEdt, 960, 416, 121, 31);
    FillWordEdt->SetText("Blueberry");
    SetAccessibleName(FillWordEdt, "Highlight");
    Label2->SetFocusControl(FillWordEdt);

    // The bottom strip is docked before the panel, which then takes the room that is left.
    DockBottom(StaticText1);
    DockClient(Panel1);
    SetTabOrder({Memo1, Grid1, FillWordsMemo, RefillBtn, LoadBtn, SaveBtn, FillWordEdt});

    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnActivate = [this](TObject *s) { FormActivate(s); };
    OnCloseQuery = [this](TObject *s, bool &canClose) { FormCloseQuery(s, canClose); };
    OnOpenKeptCopy = [this](TObject *s, const std::string &f, const std::string &c) { FormOpenKeptCopy(s, f, c); };
    StaticText1->OnClick = [this](TObject *s) { StaticText1Click(s); };
    Grid1->OnDrawCell = [this](TObject *s, int c, int r, const TRect &rect, TGridDrawState st) { Grid1DrawCell(s, c, r, rect, st); };
    Grid1->OnSetEditText = [this](TObject *s, int c, int r, const std::string &v) { Grid1SetEditText(s, c, r, v); };
    Grid1->OnCellDescription = [this](int c, int r) { return Grid1CellDescription(c, r); };
    FillWordsMemo->OnChange = [this](TObject *s) { FillWordsMemoChange(s); };
    FillWordsMemo->OnEncodingChoose = [this](TObject *s, quorvel::TextEncoding e) { FillWordsMemoEncodingChoose(s, e); };
    RefillBtn->OnClick = [this](TObject *s) { RefillBtnClick(s); };
    LoadBtn->OnClick = [this](TObject *s) { LoadBtnClick(s); };
    SaveBtn->OnClick = [this](TObject *s) { SaveBtnClick(s); };
    FillWordEdt->OnClick = [this](TObject *s) { FillWordEdtClick(s); };
    FillWordEdt->OnKeyPress = [this](TObject *s, char &key) { FillWordEdtKeyPress(s, key); };
    // Unsaved edits outlive a crash, a signal or a lost display as a draft.
    FillWordsMemo->KeepDrafts(SaveDialog1);
}

void TForm1::StaticText1Click(TObject *)
{
    ShellOpen(this, creditAddress);
}

// Prepares what the first refill relies on: the random generator, the measuring font and one width
// entry per column. It must run before FormActivate, whose refill indexes maxcolwidths without a
// check.
void TForm1::FormCreate(TObject *)
{
    Randomize();
    modified = false;
    OpenDialog1->SetInitialDir(ExtractFilePath(Application->ExeName()));
    SaveDialog1->SetInitialDir(ExtractFilePath(Application->ExeName()));
    // Text measured before the first paint must be measured in the grid's font.
    Grid1->Canvas()->Font()->Assign(*Grid1->Font());
    maxcolwidths.assign(size_t(Grid1->ColCount()), 0);
}

void TForm1::FormActivate(TObject *Sender)
{
    RefillBtnClick(Sender);
}

// Paints a cell and, when it holds the word, notes the width its column needs. It only raises the
// entry in maxcolwidths and leaves the column alone; FillWordEdtClick does the widening once
// painting is done. A cell without a match is written plain and records nothing.
void TForm1::Grid1DrawCell(TObject *, int ACol, int ARow, const TRect &Rect, TGridDrawState)
{
    TCanvas *canvas = Grid1->Canvas();
    canvas->Rectangle(Rect);
    const std::string &s = Grid1->Cell(ACol, ARow);
    int x = Rect.Left + textIndent;
    const int y = Rect.Top + textIndent;

    const auto pieces = quorvel::findHighlight(s, highlightword);
    if (!pieces) {
        canvas->TextOut(x, y, s);
        return;
    }
    // The canvas font is shared by the cells and by the width measurements, so colour and style
    // are saved here and put back before the last piece. Otherwise the text after the match, and
    // whatever is drawn or measured next, would come out red and bold.
    const TColor savecolor = canvas->Font()->Color();
    const TFontStyles savestyle = canvas->Font()->Style();

    // The three pieces are written as one text, so that a right-to-left
    // phrase keeps its order and joined letters stay joined.
    TTextPieces text;
    text.Add(pieces->before, *canvas->Font());

    canvas->Font()->SetColor(clRed);
    canvas->Font()->SetStyle(TFontStyles(TFontStyle::Bold) | TFontStyle::Italic);
    text.Add(pieces->match, *canvas->Font());

    canvas->Font()->SetColor(savecolor);
    canvas->Font()->SetStyle(savestyle);

    text.Add(pieces->after, *canvas->Font());
    canvas->TextOut(x, y, text);
    x += canvas->TextWidth(text);

    // Indent, text and end margin together: a highlighted text 150 pixels wide needs 4 + 150 + 8 =
    // 162.
    const int needed = x - Rect.Left + textEndMargin;
    if (needed > maxcolwidths[size_t(ACol)])
        maxcolwidths[size_t(ACol)] = needed;
}

std::string TForm1::Grid1CellDescription(int ACol, int ARow)
{
    // Read out what the painter shows in red, by the same rule.
    const auto pieces = quorvel::findHighlight(Grid1->Cell(ACol, ARow), highlightword);
    if (!pieces)
        return std::string();
    return "Highlighted: \"" + std::string(pieces->match) + "\"";
}

// Widens the column while a cell is being edited, so the typed text stays in view. It never
// narrows it, since other cells may need the present width.
void TForm1::Grid1SetEditText(TObject *, int ACol, int, const std::string &Value)
{
    const int n = Grid1->Canvas()->TextWidth(Value) + textIndent;
    if (n > Grid1->ColWidth(ACol))
        Grid1->SetColWidth(ACol, n);
}

// Picks a phrase for each cell independently, so the same one can turn up several times. Each
// column is then fitted to its widest plain text, which may narrow it, and the highlight is
// applied again.
void TForm1::RefillBtnClick(TObject *Sender)
{
    for (int c = 0; c < Grid1->ColCount(); ++c) {
        int maxn = 0;
        for (int r = 0; r < Grid1->RowCount(); ++r) {
            const int count = FillWordsMemo->Lines()->Count();
            const int index = Random(count);
            // With an empty list there is no line to fetch, so the index is ignored and the cell
            // becomes empty.
            const std::string s = count > 0 ? FillWordsMemo->Lines()->Get(index, maxPhraseChars) : std::string();
            const int n = Grid1->Canvas()->TextWidth(s);
            if (n > maxn)
                maxn = n;
            Grid1->SetCell(c, r, s);
        }
        Grid1->SetColWidth(c, maxn + textIndent);
        // Restarts the record at the plain width, so a wide highlight from the previous filling no
        // longer counts. If the widest phrase measures 180, the column gets 184; should its
        // highlighted form measure 190, the painter records 4 + 190 + 8 = 202 and FillWordEdtClick
        // widens the column to that.
        maxcolwidths[size_t(c)] = Grid1->ColWidth(c);
    }
    FillWordEdtClick(Sender);
}

// Takes the word from the edit box, repaints, then widens the columns that turned out too narrow.
// The order matters: the widths are known only after the painter has run with the new word.
void TForm1::FillWordEdtClick(TObject *)
{
    // Kept in upper case for findHighlight, so the capitals the user types make no difference. The
    // painter and the cell description both read this copy, not the edit box, so a half-typed word
    // has no effect until it is applied.
    highlightword = quorvel::upperCase(FillWordEdt->Text());
    Grid1->Invalidate();
    // The repaint runs here and records in maxcolwidths what the highlights need.
    Application->ProcessMessages();
    for (int c = 0; c < Grid1->ColCount(); ++c)
        if (Grid1->ColWidth(c) < maxcolwidths[size_t(c)])
            Grid1->SetColWidth(c, maxcolwidths[size_t(c)]);
}

void TForm1::FillWordEdtKeyPress(TObject *Sender, char &Key)
{
    if (Key == '\r') {
        // Clearing the key marks Enter as handled, so the edit box does not process it as well.
        Key = 0;
        FillWordEdtClick(Sender);
    }
}

void TForm1::FillWordsMemoChange(TObject *)
{
    modified = true;
}

// Returns true when the caller may go on and replace or drop the list, false when it must stop. An
// unchanged list passes without a question.
bool TForm1::chkModified()
{
    if (!modified)
        return true;
    switch (MessageDlg("Save phrase list first?", TMsgDlgType::mtConfirmation,
                       {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0)) {
    case mrYes:
        SaveBtnClick(this);
        // A save dialog cancelled after Yes must not let the caller discard
        // the edits the user just asked to keep.
        return !modified;
    case mrNo:
        modified = false;
        // The draft goes together with the edits the user has just given up, so it does not
        // outlast them.
        FillWordsMemo->DiscardDraft();
        return true;
    // Cancel, or any other way out of the question, keeps the edits and stops the caller.
    default:
        return false;
    }
}

void TForm1::SaveBtnClick(TObject *)
{
    if (!SaveDialog1->Execute())
        return;
    FillWordsMemo->Lines()->SaveToFile(SaveDialog1->FileName());
    // Cleared only after the write has returned; a cancelled dialog leaves the flag set, which is
    // how chkModified notices that nothing was saved.
    modified = false;
}

void TForm1::LoadBtnClick(TObject *Sender)
{
    if (!chkModified())
        return;
    if (!OpenDialog1->Execute())
        return;
    loadChosenFile(Sender);
}

// Loads a file named by the caller, such as the one main takes from the command line. The name is
// put into the open dialog, so that loadChosenFile finds it where a user's choice would be.
void TForm1::LoadFile(const std::string &FileName)
{
    if (!chkModified())
        return;
    OpenDialog1->SetFileName(FileName);
    loadChosenFile(this);
}

void TForm1::loadChosenFile(TObject *Sender)
{
    FillWordsMemo->Lines()->LoadFromFile(OpenDialog1->FileName());
    // Save now proposes the file just loaded. This comes after the load, so the name changes only
    // once the text has been read.
    SaveDialog1->SetFileName(OpenDialog1->FileName());
    listLoaded(Sender);
}

void TForm1::listLoaded(TObject *Sender)
{
    // Has to follow the load, since replacing the text may itself count as a change through
    // FillWordsMemoChange.
    modified = false;
    showNewList(Sender);
}

// The copy a crash left of a file, as the list it was: unsaved, and named
// after that file, so that Save puts it back.
void TForm1::FormOpenKeptCopy(TObject *Sender, const std::string &FileName, const std::string &CopyName)
{
    FillWordsMemo->Lines()->LoadKeptCopy(CopyName, FileName);
    SaveDialog1->SetFileName(FileName);
    // Set after the copy is in the memo, and showNewList is called directly because listLoaded
    // would clear the flag. The user is therefore asked about saving before this text can be
    // replaced or the form closed.
    modified = true;
    showNewList(Sender);
}

// Refills the grid, then takes the first word of the top-left cell as the word to highlight, so
// the new word comes from a phrase on view. The second FillWordEdtClick is needed because the one
// inside the refill still used the old word.
void TForm1::showNewList(TObject *Sender)
{
    RefillBtnClick(Sender);
    const std::string s = Grid1->Cell(0, 0);
    FillWordEdt->SetText(std::string(quorvel::firstWord(s)));
    FillWordEdtClick(Sender);
}

// Another encoding for the list: its file is loaded again in it, with the
// question a load asks first; a list without a file is written in it.
void TForm1::FillWordsMemoEncodingChoose(TObject *Sender, quorvel::TextEncoding encoding)
{
    // Only a list with a file is loaded anew, which would lose edits, so only then is the question
    // asked and the list treated as freshly loaded. Without a file the text stays, and so does its
    // modified state.
    const bool hasFile = !FillWordsMemo->Lines()->File().path.empty();
    if (hasFile && !chkModified())
        return;
    FillWordsMemo->Lines()->ReadAgainAs(encoding);
    if (hasFile)
        listLoaded(Sender);
}

void TForm1::FormCloseQuery(TObject *, bool &CanClose)
{
    // The form stays open when the user cancels the question, or answers Yes and then cancels the
    // save dialog.
    CanClose = chkModified();
}
