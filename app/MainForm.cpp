/*
 * Builds the main window at fixed pixel positions and keeps its folder controls and outer size in
 * step. The constructor stores the decimal separator, creates the controls and then installs the
 * key preview. Default texts, enabled states and the unit come from DefaultInputFields, and the
 * handlers later read and write the same edit boxes and radio group. Choosing a volume opens its
 * root in the folder list, whose FolderOpened signal updates the drive box and the file list. The
 * first show centres the window, and the first paint queues one fit to the real frame.
 */
#include "app/MainForm.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>

#include "app/Appearance.h"
#include "app/BevelPanel.h"
#include "app/DiePicture.h"
#include "app/FinishForm.h"
#include "app/FolderControls.h"
#include "app/Glyphs.h"
#include "app/RadioGroup.h"
#include "app/viewer/ReportViewer.h"

namespace corvalith {

namespace {

// One input pair inside GroupBox1: the label's caption and the tops of the
// label and the edit box.
struct InputPair {
    const char* Caption;
    int LabelTop;
    // Both tops count from GroupBox1, which itself stands at y = -1, so the first edit box, at 21,
    // lies on row 20 of the window.
    int EditTop;
};

// Entry k - 1 belongs to field k, so the order here must match the field numbers the core uses.
// The caption of field 14 is only a start: CreateInputGroup replaces it with the text for the
// selected unit.
constexpr InputPair InputPairs[FieldCount] = {
    {"Die Length (cm)", 25, 21},
    {"Slit(1) Height (cm)", 48, 45},
    {"Slit(2) Height (cm)", 72, 69},
    {"Initial Lip Height (cm)", 97, 93},
    {"Slit(1) Length at Die Inlet (cm)", 121, 117},
    {"Slit(1) Length at Die End (cm)", 146, 141},
    {"Slit(2) Length at Die Inlet (cm)", 170, 165},
    {"Slit(2) Length at Die End (cm)", 195, 189},
    {"Lip Length (cm)", 217, 213},
    {"Manifold Radius at Die Inlet (cm)", 241, 237},
    {"Manifold Radius at Die End (cm)", 265, 261},
    {"Number of Division", 289, 286},
    {"Total Volumetric Flow Rate (cm3/s)", 312, 309},
    {"Standard Viscosity of Fluid (Pa.s)", 336, 333},
    {"Standard Shear Rate (1/sec)", 360, 357},
    {"Flow Index of Power Law Fluid", 384, 379},
};

// A number of 0 means no suffix; Name("Edit", 17) gives "Edit17".
QString Name(const char* base, int number = 0) {
    return number == 0 ? QString::fromLatin1(base) : QStringLiteral("%1%2").arg(base).arg(number);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                  int pixels, const QColor& colour) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    SetLook(label, pixels, colour);
    // Measured once the text and look are set; a later change of text needs its own adjustSize, as
    // for label 14.
    label->adjustSize();
    label->move(x, y);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QString& text, QRect geometry,
                    int pixels) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    SetLook(edit, pixels, Black);
    edit->setGeometry(geometry);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QIcon& glyph,
                        const QString& caption, QRect geometry, const QColor& colour) {
    auto* button = new QPushButton(glyph, caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    SetLook(button, 15, colour);
    button->setIconSize(QSize(18, 18));
    button->setGeometry(geometry);
    // Enter on a focused button presses it, as on the classic toolkit.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

// Accepts one ASCII character, such as a comma. A longer symbol, or one like the Arabic decimal
// separator U+066B, falls back to the full stop, because the separator is carried as a single
// char.
char RegionalDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x80) return point.at(0).toLatin1();
    return '.';
}

// separator_ has to be set before the body runs, as CreateInputGroup formats the default texts
// with it.
RIVurMainForm::RIVurMainForm(char decimalSeparator, std::unique_ptr<Dialogs> dialogs,
                             QWidget* parent)
    : QWidget(parent),
      dialogs_(std::move(dialogs)),
      separator_(decimalSeparator),
      problemData_(std::make_unique<ProblemData>()) {
    setObjectName(QStringLiteral("ZUzaMainForm"));
    setWindowTitle(QStringLiteral("Corvalith (Extended Version)"));
    setWindowIcon(ApplicationIcon());
    setFont(WindowFont(12));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(ClientWidth, ClientHeight);

    CreateControls();
    FinishForm_ = new TFinishForm(this);
    // Comes after CreateControls, since it dereferences the edit boxes, the lists and each radio
    // button to install the filter.
    InstallKeyPreview();
    BitBtn1->setFocus();
}

RIVurMainForm::~RIVurMainForm() = default;

void RIVurMainForm::CreateControls() {
    Panel1 = new BevelPanel(BevelPanel::Inner::Lowered, 1, this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(384, 16, 321, 177);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture label is inset by the frame on every side, so that it does not cover the bevel
    // its parent paints.
    const int inset = Panel1->FrameWidth();
    Image1->setGeometry(inset, inset, 321 - 2 * inset, 177 - 2 * inset);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap::fromImage(DrawDiePicture()));

    BitBtn1 = MakeButton(this, "BitBtn1", CheckMarkGlyph(), QStringLiteral("OK"),
                         QRect(588, 360, 110, 40), Black);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &RIVurMainForm::BitBtn1Click);
    // The ampersand makes Alt+C a shortcut for this button.
    BitBtn2 = MakeButton(this, "BitBtn2", OpenDoorGlyph(), QStringLiteral("Close(&C)"),
                         QRect(588, 416, 110, 36), Black);
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);

    CreateInputGroup();
    CreateFolderControls();

    GroupBox2 = new QGroupBox(QStringLiteral("Save File Name"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    SetLook(GroupBox2, 15, Maroon);
    GroupBox2->setGeometry(384, 354, 185, 53);
    // Slot 16 is Edit(17), the report's name. Loops up to FieldCount stop at Edit(16), so loading
    // a data file leaves this name alone.
    edits_[16] = MakeEdit(GroupBox2, Name("Edit", 17), QStringLiteral("result.txt"),
                          QRect(31, 19, 114, 21), 13);

    InputData = MakeButton(this, "InputData", QIcon(), QStringLiteral("Input Data File"),
                           QRect(393, 421, 135, 28), Maroon);
    connect(InputData, &QPushButton::clicked, this, &RIVurMainForm::InputDataClick);

    // Kept in its own member because labels_ has room for the numbered input fields only;
    // Label(17) would index past its end.
    Label17 = MakeLabel(this, Name("Label", 17), QStringLiteral("Folder for Saving"), 393, 200, 16,
                        Maroon);
}

void RIVurMainForm::CreateInputGroup() {
    GroupBox1 = new QGroupBox(QStringLiteral(" Input Data "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    SetLook(GroupBox1, 16, Maroon);
    GroupBox1->setGeometry(10, -1, 361, 461);

    const InputFields defaults = DefaultInputFields(separator_);
    for (int k = 1; k <= FieldCount; ++k) {
        const InputPair& pair = InputPairs[k - 1];
        const std::size_t i = static_cast<std::size_t>(k - 1);
        labels_[i] = MakeLabel(GroupBox1, Name("Label", k), QString::fromLatin1(pair.Caption),
                               k >= 15 ? 8 : 7, pair.LabelTop, 13, Blue);
        edits_[i] = MakeEdit(GroupBox1, Name("Edit", k), QString::fromStdString(defaults.Texts[i]),
                             QRect(262, pair.EditTop, 81, 23), 15);
        // A field disabled here is also passed over by the tab ring and keeps its text when a data
        // file is loaded.
        edits_[i]->setEnabled(defaults.Enabled[i]);
    }

    RadioGroup1 =
        new RadioGroup(QStringLiteral("Viscosity Unit"),
                       {QStringLiteral("gf.s/cm2"), QStringLiteral("Pa.s")}, 2, GroupBox1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    for (int i = 0; i < RadioGroup1->Count(); ++i) {
        RadioGroup1->Button(i)->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        SetLook(RadioGroup1->Button(i), 13, Black);
    }
    SetLook(RadioGroup1, 13, Black);
    RadioGroup1->setGeometry(31, 407, 195, 43);
    // Selected before the signal is connected, so RadioGroup1Click does not run for it; the next
    // two lines set label 14 to match the unit and size it again.
    RadioGroup1->SetItemIndex(defaults.UnitIndex);
    Label(14)->setText(QString::fromLatin1(ViscosityLabel(defaults.UnitIndex)));
    Label(14)->adjustSize();
    connect(RadioGroup1, &RadioGroup::Clicked, this, &RIVurMainForm::RadioGroup1Click);
}

void RIVurMainForm::CreateFolderControls() {
    DriveComboBox1 = new DriveComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    // The height is capped at 248 - 221 - 3 = 24 pixels, so the box ends at 245 at the latest, 3
    // pixels above the folder list, however tall the style would like it.
    DriveComboBox1->setGeometry(392, 221, 161,
                                std::min(DriveComboBox1->sizeHint().height(), 248 - 221 - 3));
    DirectoryListBox1 = new DirectoryListBox(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setGeometry(392, 248, 161, 94);
    FileListBox1 = new FileListBox(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setGeometry(568, 220, 137, 126);

    // A report double-clicked in the list opens beside the window, charts and all.
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        OpenReportViewer(QDir(FileListBox1->Directory()).filePath(item->text()), this);
    });
    // When the root cannot be entered, the drive box returns to the volume of the folder still
    // listed, so the two never disagree.
    connect(DriveComboBox1, &DriveComboBox::VolumeChosen, this, [this](const QString& root) {
        if (!DirectoryListBox1->OpenFolder(root)) {
            DriveComboBox1->ShowVolumeOf(DirectoryListBox1->Directory());
        }
    });
    // Every folder change passes through here, whether it began in the drive box or in the folder
    // list.
    connect(DirectoryListBox1, &DirectoryListBox::FolderOpened, this, [this](const QString& dir) {
        DriveComboBox1->ShowVolumeOf(dir);
        FileListBox1->SetDirectory(dir);
    });
    // Must follow the connections: a FolderOpened emitted earlier would leave the drive box and
    // the file list unfilled.
    DirectoryListBox1->OpenFolder(QDir::currentPath());
}

void RIVurMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show centres the window; hiding and showing it again leaves it where the user
    // put it.
    if (!shown_) {
        shown_ = true;
        CentreOnScreen(this, QSize(OuterWidth, OuterHeight));
    }
}

// By the first paint the window manager has taken the window in; where it
// reports its frame by then, the frame is fitted to the design's outer size.
void RIVurMainForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!frameChecked_) {
        // Set before the timer is queued, so the repaint that the resize causes does not queue
        // another fit. The zero timer lets this paint finish before the size changes.
        frameChecked_ = true;
        QTimer::singleShot(0, this, &RIVurMainForm::FitFrameAndCentre);
    }
}

// The client area starts at the design's outer size less a classic frame;
// a frame of another size gives the client area what is left.
void RIVurMainForm::FitFrameAndCentre() {
    // The difference covers the borders on both sides together with the title bar. If both parts
    // are zero, no frame has been reported and the client area keeps its starting size.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0) return;
    // A frame adding 8 by 34 leaves the client area at 722 by 465, its starting size; one adding 2
    // by 30 makes it 728 by 469.
    resize(OuterWidth - frame.width(), OuterHeight - frame.height());
    CentreOnScreen(this, QSize(OuterWidth, OuterHeight));
}

}  // namespace corvalith
