/*
 * Builds a small fixed-size modal dialog with a framed message, two more lines of text and an OK
 * button. Everything is placed by pixel coordinates without a layout, so a change of font or text
 * does not move its neighbours. The widgets belong to their Qt parents. OK leads to accept(), and
 * each showing centres the dialog again.
 */
#include "app/FinishForm.h"

#include <QLabel>
#include <QPushButton>

#include "app/Appearance.h"
#include "app/BevelPanel.h"
#include "app/Glyphs.h"

namespace corvalith {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int x, int y,
                  int pixels, const QColor& colour) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    SetLook(label, pixels, colour);
    // The label's size depends on its font, so this must follow SetLook.
    label->adjustSize();
    label->move(x, y);
    return label;
}

}  // namespace

TFinishForm::TFinishForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FinishForm"));
    setWindowTitle(QStringLiteral("Finsh"));
    // CustomizeWindowHint drops the default title bar set, leaving just the parts named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(WindowFont(12));
    setBackgroundRole(QPalette::Button);
    setModal(true);
    setFixedSize(297, 185);

    Panel1 = new BevelPanel(BevelPanel::Inner::None, 0, this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(15, 17, 266, 49);
    Label1 = MakeLabel(Panel1, "Label1", QStringLiteral("Calculation is successfully finished !"),
                       11, 16, 16, Blue);
    // The limit is 266 - 1 - 4 = 261 in the panel's coordinates; the label must already stand at
    // its x of 11.
    FitCaption(Label1, Panel1->width() - Panel1->FrameWidth() - 4);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("Ver. 1.2 "), 116, 75, 15, Maroon);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("2008.8.7"), 112, 120, 15, Black);

    BitBtn1 = new QPushButton(CheckMarkGlyph(), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    SetLook(BitBtn1, 15, Black);
    BitBtn1->setIconSize(QSize(18, 18));
    BitBtn1->setGeometry(102, 144, 90, 30);
    // Enter presses this button.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TFinishForm::BitBtn1Click);
}

// This hides the dialog without deleting it, so it can be shown again.
void TFinishForm::BitBtn1Click() { accept(); }

void TFinishForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this, frameGeometry().size());
}

}  // namespace corvalith
