/*
 * Keeps a row of exclusive radio buttons addressed by index. The button group's ids equal the
 * positions in buttons_, so the checked id serves directly as the item index, and each resize lays
 * the buttons out again.
 */
#include "app/RadioGroup.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QRadioButton>
#include <algorithm>

namespace corvalith {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), columns_(columns), group_(new QButtonGroup(this)) {
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        buttons_.push_back(button);
    }
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // A switch toggles two buttons, one off and one on; passing on only the latter gives one
        // Clicked per change.
        if (checked) emit Clicked();
    });
}

// Gives -1 while nothing is selected.
int RadioGroup::ItemIndex() const { return group_->checkedId(); }

// An index out of range leaves the selection as it is.
void RadioGroup::SetItemIndex(int index) {
    if (QRadioButton* button = Button(index)) button->setChecked(true);
}

QRadioButton* RadioGroup::Button(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return buttons_[static_cast<std::size_t>(index)];
}

// Falls back to the first button, and is null only for an empty group.
QRadioButton* RadioGroup::SelectedButton() const {
    QRadioButton* selected = Button(ItemIndex());
    return selected != nullptr ? selected : Button(0);
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    LayOut();
}

// The items fill the area below the caption column by column, as many rows
// per column as the count needs.
void RadioGroup::LayOut() {
    // Without items, rows would be 0 and the division below would fail.
    if (buttons_.empty()) return;
    const int top = QFontMetrics(font()).height() + 2;
    // Rounds up: 3 items in 2 columns need (3 + 1) / 2 = 2 rows.
    const int rows = (Count() + columns_ - 1) / columns_;
    const int columnWidth = (width() - 10) / columns_;
    const int rowHeight = std::max(1, (height() - top - 4) / rows);
    for (int i = 0; i < Count(); ++i) {
        const int column = i / rows, row = i % rows;
        Button(i)->setGeometry(8 + column * columnWidth, top + row * rowHeight, columnWidth - 4,
                               rowHeight);
    }
}

}  // namespace corvalith
