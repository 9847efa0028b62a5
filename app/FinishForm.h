#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace corvalith {

class BevelPanel;

// The small dialog that tells the user a calculation finished. It lives for
// the whole run and is only shown and hidden.
class TFinishForm final : public QDialog {
    Q_OBJECT

public:
    explicit TFinishForm(QWidget* parent = nullptr);

    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    BevelPanel* Panel1;
    QLabel* Label1;
    QLabel* Label4;
    QLabel* Label2;
    QPushButton* BitBtn1;
};

}  // namespace corvalith
