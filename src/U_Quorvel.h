// The main window: the phrase grid, its highlight word and the phrase list.
#pragma once

#include <string>
#include <vector>

#include "vcl/canvas.h"
#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/form.h"
#include "vcl/grid.h"
#include "vcl/memo.h"

class TForm1 : public vcl::TForm {
    Q_OBJECT
public:
    TForm1();

    vcl::TStaticText *StaticText1;
    vcl::TPanel *Panel1;
    vcl::TMemo *Memo1;
    vcl::TStringGrid *Grid1;
    vcl::TMemo *FillWordsMemo;
    vcl::TButton *RefillBtn;
    vcl::TLabel *Label1;
    vcl::TButton *LoadBtn;
    vcl::TButton *SaveBtn;
    vcl::TOpenDialog *OpenDialog1;
    vcl::TSaveDialog *SaveDialog1;
    vcl::TLabel *Label2;
    vcl::TEdit *FillWordEdt;

    void StaticText1Click(vcl::TObject *Sender);
    void RefillBtnClick(vcl::TObject *Sender);
    void FormCreate(vcl::TObject *Sender);
    void Grid1DrawCell(vcl::TObject *Sender, int ACol, int ARow, const vcl::TRect &Rect, vcl::TGridDrawState State);
    void FillWordEdtClick(vcl::TObject *Sender);
    void Grid1SetEditText(vcl::TObject *Sender, int ACol, int ARow, const std::string &Value);
    void LoadBtnClick(vcl::TObject *Sender);
    void SaveBtnClick(vcl::TObject *Sender);
    void FormCloseQuery(vcl::TObject *Sender, bool &CanClose);
    void FillWordsMemoChange(vcl::TObject *Sender);
    void FillWordsMemoEncodingChoose(vcl::TObject *Sender, quorvel::TextEncoding encoding);
    void FillWordEdtKeyPress(vcl::TObject *Sender, char &Key);
    void FormActivate(vcl::TObject *Sender);
    void FormOpenKeptCopy(vcl::TObject *Sender, const std::string &FileName, const std::string &CopyName);
    std::string Grid1CellDescription(int ACol, int ARow);
    // A phrase list named on the command line: loaded as the load command
    // loads the open dialog's choice, the dialog then proposing it.
    void LoadFile(const std::string &FileName);

    // Read-only views of the state, for tests.
    const std::string &HighlightWord() const { return highlightword; }
    bool Modified() const { return modified; }
    const std::vector<int> &MaxColWidths() const { return maxcolwidths; }

private:
    std::string highlightword;
    bool modified = false;
    std::vector<int> maxcolwidths;

    bool chkModified();
    // The end of a load: the list unmodified, the grid refilled, its first
    // word highlighted.
    void listLoaded(vcl::TObject *Sender);
    // The load command's steps after the open dialog.
    void loadChosenFile(vcl::TObject *Sender);
    // A new list in the box: the grid refilled, its first word the highlight.
    void showNewList(vcl::TObject *Sender);
};

extern TForm1 *Form1;

// Longest part of a phrase that is picked into a cell, in characters: code
// points, ended where what a reader sees as one character ends (for a list
// read as 8-bit, one byte of the file each).
inline constexpr size_t maxPhraseChars = 4096;
