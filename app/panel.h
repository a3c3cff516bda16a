#pragma once

#include <QWidget>

// A plain area framed by two one-pixel bevels: a raised one outside and a
// lowered one just inside it, which QFrame's single shadow can't draw.
class Panel : public QWidget {
    Q_OBJECT

public:
    explicit Panel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
