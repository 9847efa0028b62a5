#include "workbench/InputPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace corvalith {

namespace {

QString GroupTitle(FieldGroup group) {
    switch (group) {
        case FieldGroup::Geometry: return InputPanel::tr("Geometry");
        case FieldGroup::MeltProperties: return InputPanel::tr("Melt");
        case FieldGroup::Operation: return InputPanel::tr("Operation");
    }
    return {};
}

}  // namespace

InputPanel::InputPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    QHash<int, QGridLayout*> grids;
    for (const FieldGroup group :
         {FieldGroup::Geometry, FieldGroup::MeltProperties, FieldGroup::Operation}) {
        auto* box = new QGroupBox(GroupTitle(group));
        auto* grid = new QGridLayout(box);
        grid->setColumnStretch(1, 1);
        grids.insert(static_cast<int>(group), grid);
        layout->addWidget(box);
        if (group == FieldGroup::MeltProperties) {
            meltSource_ = new QComboBox;
            meltSource_->setObjectName("meltSource");
            meltSource_->addItem(tr("Typed values"), QString());
            grid->addWidget(new QLabel(tr("Melt from")), 0, 0);
            grid->addWidget(meltSource_, 0, 1, 1, 2);
            auto* problem = new QLabel;
            problem->setObjectName("meltSourceProblem");
            problem->setWordWrap(true);
            problem->setStyleSheet(QStringLiteral("color: #d62728;"));
            problem->hide();
            grid->addWidget(problem, 1, 0, 1, 3);
            problems_.insert(keys::MeltSource, problem);
            AddField(grid, 2, keys::Temperature, tr("Temperature"), QStringLiteral("\u00b0C"));
            meltModel_ = new QComboBox;
            meltModel_->setObjectName("meltModel");
            meltModel_->addItem(tr("Power law"), QStringLiteral("power-law"));
            meltModel_->addItem(tr("Cross"), QStringLiteral("cross"));
            meltModel_->addItem(tr("Carreau\u2013Yasuda"), QStringLiteral("carreau-yasuda"));
            grid->addWidget(new QLabel(tr("Model")), 4, 0);
            grid->addWidget(meltModel_, 4, 1, 1, 2);
            connect(meltModel_, &QComboBox::activated, this,
                    [this] { emit Edited(keys::MeltModel, meltModel_->currentData().toString()); });
            connect(meltSource_, &QComboBox::activated, this,
                    [this] { emit MeltChosen(meltSource_->currentData().toString()); });
        }
    }
    for (const FieldSpec& spec : FieldSpecs()) {
        QGridLayout* grid = grids.value(static_cast<int>(spec.Group));
        AddField(grid, grid->rowCount(), spec.Key, tr(spec.Label), QString::fromUtf8(spec.Unit));
    }

    profilesBox_ = new QGroupBox(tr("Per-segment profiles"));
    profilesBox_->setObjectName("profiles");
    auto* profilesLayout = new QVBoxLayout(profilesBox_);
    profilesTable_ = new QTableWidget(0, 3);
    profilesTable_->setHorizontalHeaderLabels(
        {tr("Slit(1)\nlength (cm)"), tr("Manifold\nradius (cm)"), tr("Manifold\npiece (cm)")});
    profilesTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    profilesTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    profilesTable_->setMinimumHeight(160);
    // Wrapped, so that the note never widens the pane past its fields.
    auto* note =
        new QLabel(tr("These replace the straight tapers of slit(1) length and manifold radius."));
    note->setWordWrap(true);
    profilesLayout->addWidget(note);
    profilesLayout->addWidget(profilesTable_);
    auto* straight = new QPushButton(tr("Back to straight tapers"));
    straight->setObjectName("straightTapers");
    connect(straight, &QPushButton::clicked, this, &InputPanel::StraightTapersRequested);
    profilesLayout->addWidget(straight);
    profilesBox_->hide();
    layout->addWidget(profilesBox_);
    layout->addStretch(1);
}

QLineEdit* InputPanel::AddField(QGridLayout* grid, int row, const QString& key,
                                const QString& label, const QString& unit) {
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    edit->setAlignment(Qt::AlignRight);
    auto* caption = new QLabel(label);
    caption->setBuddy(edit);
    auto* unitLabel = new QLabel(unit);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(unitLabel, row, 2);
    labels_.insert(key, {caption, unitLabel});
    auto* problem = new QLabel;
    problem->setObjectName(key + "Problem");
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #d62728;"));
    problem->hide();
    grid->addWidget(problem, row + 1, 0, 1, 3);
    edits_.insert(key, edit);
    problems_.insert(key, problem);
    connect(edit, &QLineEdit::textEdited, this,
            [this, key](const QString& text) { emit Edited(key, text); });
    return edit;
}

void InputPanel::Show(const Document& document) {
    for (auto it = edits_.begin(); it != edits_.end(); ++it) {
        const QString text = document.Text(it.key());
        if (it.value()->text() != text) it.value()->setText(text);
    }
    const bool material = document.Text(keys::MeltSource) == QLatin1String("material");
    const int source = material ? meltSource_->findData(document.Text(keys::Material)) : 0;
    if (source >= 0) meltSource_->setCurrentIndex(source);
    const QString model = document.Text(keys::MeltModel);
    if (!material) meltModel_->setCurrentIndex(std::max(0, meltModel_->findData(model)));
    // A material brings its own model.
    meltModel_->setEnabled(!material);
    const std::vector<QString> used =
        MeltFieldKeys(material ? meltModel_->currentData().toString() : model);
    for (const FieldSpec& spec : FieldSpecs()) {
        if (spec.Group != FieldGroup::MeltProperties) continue;
        const QString key = QString::fromLatin1(spec.Key);
        const bool shown = std::find(used.begin(), used.end(), key) != used.end();
        edits_.value(key)->setVisible(shown);
        for (QWidget* label : labels_.value(key)) label->setVisible(shown);
        edits_.value(key)->setReadOnly(material);
    }
    edits_.value(keys::Temperature)->setEnabled(material);
    if (!material) edits_.value(keys::Temperature)->setPlaceholderText(QString());

    const auto slit1 = ToVector(document.Value(keys::ProfileSlit1));
    const auto radius = ToVector(document.Value(keys::ProfileRadius));
    const auto piece = ToVector(document.Value(keys::ProfilePiece));
    const auto rows = std::max({slit1.size(), radius.size(), piece.size()});
    profilesBox_->setVisible(rows > 0);
    profilesTable_->setRowCount(static_cast<int>(rows));
    for (std::size_t i = 0; i < rows; ++i) {
        const auto cell = [](const std::vector<double>& values, std::size_t k) {
            return new QTableWidgetItem(k < values.size() ? QString::number(values[k], 'f', 4)
                                                          : tr("taper"));
        };
        profilesTable_->setItem(static_cast<int>(i), 0, cell(slit1, i));
        profilesTable_->setItem(static_cast<int>(i), 1, cell(radius, i));
        profilesTable_->setItem(static_cast<int>(i), 2, cell(piece, i));
    }
}

void InputPanel::SetMaterials(const std::vector<Material>& materials) {
    while (meltSource_->count() > 1) meltSource_->removeItem(1);
    for (const Material& material : materials) {
        const QString name = QString::fromStdString(material.Name);
        meltSource_->addItem(name, name);
        meltSource_->setItemData(meltSource_->count() - 1,
                                 QString::fromStdString(material.Description), Qt::ToolTipRole);
    }
}

void InputPanel::ShowMaterialMelt(const ProjectMelt& melt, const Material& material) {
    const auto show = [this](const char* key, double value) {
        const QString text = QString::number(value, 'g', 6);
        if (edits_.value(key)->text() != text) edits_.value(key)->setText(text);
    };
    meltModel_->setCurrentIndex(
        std::max(0, meltModel_->findData(QString::fromStdString(melt.Model))));
    const std::vector<QString> used = MeltFieldKeys(QString::fromStdString(melt.Model));
    for (const FieldSpec& spec : FieldSpecs()) {
        if (spec.Group != FieldGroup::MeltProperties) continue;
        const QString key = QString::fromLatin1(spec.Key);
        const bool shown = std::find(used.begin(), used.end(), key) != used.end();
        edits_.value(key)->setVisible(shown);
        for (QWidget* label : labels_.value(key)) label->setVisible(shown);
    }
    show("viscosity", melt.Viscosity);
    show("shearRate", melt.ShearRate);
    show("zeroShearViscosity", melt.ZeroShearViscosity);
    show("criticalStress", melt.CriticalStress);
    show("infiniteShearViscosity", melt.InfiniteShearViscosity);
    show("relaxationTime", melt.RelaxationTime);
    show("yasudaExponent", melt.YasudaExponent);
    show("flowIndex", melt.FlowIndex);
    QLineEdit* temperature = edits_.value(keys::Temperature);
    temperature->setPlaceholderText(material.ReferenceTemperature
                                        ? tr("reference %1").arg(*material.ReferenceTemperature)
                                        : tr("no temperature data"));
}

void InputPanel::ShowUnusableMaterial(const Material& material) {
    // A cross-wlf entry gives a Cross melt at a temperature.
    const QString model = !material.Model ? QStringLiteral("power-law")
                          : std::holds_alternative<CarreauYasudaMelt>(*material.Model)
                              ? QStringLiteral("carreau-yasuda")
                              : QStringLiteral("cross");
    meltModel_->setCurrentIndex(std::max(0, meltModel_->findData(model)));
    const std::vector<QString> used = MeltFieldKeys(model);
    for (const FieldSpec& spec : FieldSpecs()) {
        if (spec.Group != FieldGroup::MeltProperties) continue;
        const QString key = QString::fromLatin1(spec.Key);
        const bool shown = std::find(used.begin(), used.end(), key) != used.end();
        edits_.value(key)->setVisible(shown);
        for (QWidget* label : labels_.value(key)) label->setVisible(shown);
        edits_.value(key)->clear();
    }
}

void InputPanel::MarkProblems(const QHash<QString, QString>& problems) {
    for (auto it = problems_.begin(); it != problems_.end(); ++it) {
        const QString reason = problems.value(it.key());
        it.value()->setText(reason);
        it.value()->setVisible(!reason.isEmpty());
        QLineEdit* edit = edits_.value(it.key());
        if (edit == nullptr) continue;
        // A red frame on the field itself, the reason in words below it.
        edit->setStyleSheet(reason.isEmpty() ? QString()
                                             : QStringLiteral("border: 2px solid #d62728;"));
        edit->setToolTip(reason);
        edit->setProperty("problem", reason);
    }
}

}  // namespace corvalith
