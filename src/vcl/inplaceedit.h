// The grid's in-place editor: a plain line edit that hands the grid the keys
// that belong to it (moving to another cell, closing, leaving by Tab).
#pragma once

#include <QLineEdit>

namespace vcl {

class TStringGrid;

class InplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    InplaceEdit(TStringGrid *owner, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    TStringGrid *grid;
};

} // namespace vcl
