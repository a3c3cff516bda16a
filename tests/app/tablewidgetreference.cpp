// What a screen reader user hears in an ordinary Qt table: a QTableWidget
// with the position grid's name, headers and texts, read from data.pdb in the
// working directory, below a "Reload data" button that holds the focus at
// first. The screen reader test runs the same keys over this and over the
// program and compares the two.

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList headers{" Stock", " Shares", " Buy ", " B.total", " Sell", " S.total", " Profit $", " Profit %"};

    QFile file(QStringLiteral("data.pdb"));
    QList<QStringList> rows;
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString& record : text.split(u'#', Qt::SkipEmptyParts)) rows << record.split(u';');
    }
    // The spare row the program adds below the positions.
    rows << QStringList();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillbarn  ver. 1b"));
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Reload data"));
    auto* table = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(headers.size()));
    table->setAccessibleName(QStringLiteral("Positions"));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    for (int row = 0; row < rows.size(); ++row)
        for (int col = 0; col < headers.size() && col < rows[row].size(); ++col)
            table->setItem(row, col, new QTableWidgetItem(rows[row][col]));
    layout->addWidget(button);
    layout->addWidget(table);
    window.resize(640, 320);
    window.show();
    window.activateWindow();
    button->setFocus();
    return QApplication::exec();
}
