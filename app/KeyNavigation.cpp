// The window's key preview: Up and Down move along the ring of tab stops,
// Tab and Shift+Tab follow the same ring, and Enter presses the default
// button from the controls that do not take Enter themselves.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/FolderControls.h"
#include "app/MainForm.h"
#include "app/RadioGroup.h"

namespace corvalith {

namespace {

bool CanTakeFocus(const QWidget* widget, const QWidget* window) {
    return widget != nullptr && widget->isEnabled() && widget->isVisibleTo(window) &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

bool IsEnter(const QKeyEvent* key) {
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           modifiers == Qt::NoModifier;
}

}  // namespace

void RIVurMainForm::InstallKeyPreview() {
    for (QLineEdit* edit : edits_) edit->installEventFilter(this);
    DriveComboBox1->installEventFilter(this);
    DirectoryListBox1->installEventFilter(this);
    FileListBox1->installEventFilter(this);
    for (int i = 0; i < RadioGroup1->Count(); ++i) RadioGroup1->Button(i)->installEventFilter(this);
}

bool RIVurMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The radio buttons keep their own arrow keys; only Enter is previewed.
    if (qobject_cast<QRadioButton*>(watched) == nullptr && FormKeyDown(key)) return true;
    if (IsEnter(key)) {
        BitBtn1->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool RIVurMainForm::FormKeyDown(QKeyEvent* event) {
    const bool up = event->key() == Qt::Key_Up;
    const bool down = event->key() == Qt::Key_Down;
    if (!up && !down) return false;
    QWidget* focused = focusWidget();
    if (up && focused == Edit(1)) {
        // Edit16 cannot take the focus in the design; the last field that
        // can stands in for it.
        for (int k = FieldCount; k >= 1; --k) {
            if (CanTakeFocus(Edit(k), this)) {
                FocusControl(Edit(k), false);
                break;
            }
        }
    } else if (down && focused == Edit(FieldCount)) {
        FocusControl(Edit(1), true);
    } else {
        const int position = RingPosition(focused);
        if (position >= 0) FocusRingNeighbour(position, down);
    }
    return true;
}

bool RIVurMainForm::focusNextPrevChild(bool next) {
    const int position = RingPosition(focusWidget());
    if (position < 0) return QWidget::focusNextPrevChild(next);
    FocusRingNeighbour(position, next);
    return true;
}

// The tab stops in the design's order; the radio group stands for its
// selected button.
std::vector<QWidget*> RIVurMainForm::TabRing() const {
    std::vector<QWidget*> ring = {BitBtn1, BitBtn2};
    for (int k = 1; k <= FieldCount; ++k) ring.push_back(Edit(k));
    ring.push_back(RadioGroup1->SelectedButton());
    ring.insert(ring.end(), {DriveComboBox1, DirectoryListBox1, FileListBox1, Edit(17), InputData});
    return ring;
}

int RIVurMainForm::RingPosition(const QWidget* widget) const {
    if (widget == nullptr) return -1;
    if (widget->parentWidget() == RadioGroup1) widget = RadioGroup1->SelectedButton();
    const auto ring = TabRing();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (ring[i] == widget) return static_cast<int>(i);
    }
    return -1;
}

void RIVurMainForm::FocusRingNeighbour(int from, bool next) {
    const auto ring = TabRing();
    const int size = static_cast<int>(ring.size());
    for (int step = 1; step < size; ++step) {
        const int i = ((from + (next ? step : -step)) % size + size) % size;
        QWidget* candidate = ring[static_cast<std::size_t>(i)];
        if (CanTakeFocus(candidate, this)) {
            FocusControl(candidate, next);
            return;
        }
    }
}

// As a Tab would: the field reached has its whole text selected.
void RIVurMainForm::FocusControl(QWidget* widget, bool forward) {
    widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

}  // namespace corvalith
