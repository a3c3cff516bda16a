#pragma once

#include <QWidget>

#include "calc/ansistring.h"
#include "grid/gridstore.h"

class Dialogs;
class Exception;
class Panel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class StringGrid;

// Reproduces the original program's main form under its design names.
//
// The window only wires: each handler is a few lines calling the calculation
// or the storage; the cell texts in Store(), the commission text and the
// column widths are all the state there is. Which control is which:
//
//   StringGrid1  the position grid; a click in it evaluates  -> StringGrid1Click
//   Panel2       the bar under the grid holding the rest
//   Label1       "Comission", the commission box's caption
//   Comission    the commission box; emptied, it holds "0"   -> ComissionChange
//   Button3      "Reload data": reloads with margin 1        -> Button3Click
//   Button2      "Save": writes data.pdb                     -> Button2Click
//   Button1      "Exit": asks, saves on Yes, closes          -> Button1Click
//   StatusBar1   the status bar: the data file, or where an evaluation failed
//   (resizing the window)    shares the width among columns -> FormResize
//
// Code outside the window finds a control by its object name, which is its
// design name.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the controls, sets the commission and the headers, sizes the
    // columns and loads the data file (its failure box comes up here, before
    // the window is shown).
    explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);

    GridStore& Store() { return store_; }

    // "Save"
    void Button2Click();
    // "Reload data"
    void Button3Click();
    void StringGrid1Click();
    void ComissionChange();
    // "Exit"
    void Button1Click();
    void FormResize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The controls, named as the window's design names them.
    QStatusBar* StatusBar1 = nullptr;
    Panel* Panel2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* Comission = nullptr;
    QLabel* Label1 = nullptr;
    StringGrid* StringGrid1 = nullptr;

    void CreateControls();
    // Panel2 and what it holds: the commission box with its label, the buttons.
    void CreatePanel();
    // Grid above panel above status bar, and the tab order.
    void LayOutControls();
    void ConnectEvents();
    AnsiString CommissionText() const;
    void Load(int margin);
    // Writes the data file; a failure is shown in a box and gives false.
    bool Save();

    // The status bar tells which file the window works on, unless an
    // evaluation failed: that is told, and its cell marked, until the next.
    void SetFileStatus(const QString& text);
    // The outcome of an evaluation: null when it went through, or failed
    // elsewhere than in a cell.
    void ShowFailure(const Exception* failure);
    void ShowStatus();
    QString fileStatus_;
    QString failureStatus_;

    GridStore store_;
    Dialogs& dialogs_;
    // The data file was there but could not be read at the last load: a
    // save would replace positions the grid does not hold.
    bool unreadable_ = false;
};
