#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace corvalith {

// A captioned group of radio buttons laid out in columns, one of which is
// selected by its index.
class RadioGroup final : public QGroupBox {
    Q_OBJECT

public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;
    int Count() const { return static_cast<int>(buttons_.size()); }
    // The button the tab ring stops at: the selected one.
    QRadioButton* SelectedButton() const;

signals:
    // The user or the program selected another item.
    void Clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();
    int columns_;
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};

}  // namespace corvalith
