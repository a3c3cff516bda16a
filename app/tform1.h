#pragma once

#include <QWidget>

#include "calc/ansistring.h"
#include "grid/gridstore.h"

class Dialogs;
class Panel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class StringGrid;

// The main window. It only wires: each handler is a few lines calling the
// calculation or the storage; the cell texts in Store(), the commission text
// and the column widths are all the state there is.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the controls, sets the commission and the headers, sizes the
    // columns and loads the data file (its failure box comes up here, before
    // the window is shown).
    explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    GridStore& Store() { return store_; }

    // The controls, named as the window's design names them.
    QStatusBar* StatusBar1 = nullptr;
    Panel* Panel2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* Comission = nullptr;
    QLabel* Label1 = nullptr;
    StringGrid* StringGrid1 = nullptr;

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
    void CreateControls();
    void ConnectEvents();
    AnsiString CommissionText() const;
    void Load(int margin);
    // Writes the data file; a failure is shown in a box and gives false.
    bool Save();

    GridStore store_;
    Dialogs& dialogs_;
};
