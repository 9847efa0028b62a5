#pragma once

#include <QHash>
#include <QWidget>

#include "workbench/Document.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace corvalith {

// The inputs on the left: geometry, melt and operation, each field with its
// unit and, below it, the reason when its value cannot be used.
class InputPanel final : public QWidget {
    Q_OBJECT

public:
    explicit InputPanel(QWidget* parent = nullptr);

    // Shows the document's values; fields being typed in keep their cursor.
    void Show(const Document& document);
    void MarkProblems(const QHash<QString, QString>& problems);
    // The materials offered besides typed values.
    void SetMaterials(const std::vector<Material>& materials);
    // With a melt from the materials: its three values (shifted to the
    // temperature), shown but not editable.
    void ShowMaterialMelt(const ProjectMelt& melt, const Material& material);
    // A material whose melt cannot be had (no temperature, say): its own
    // model's fields, empty, rather than the values of the melt before.
    void ShowUnusableMaterial(const Material& material);

    QLineEdit* Edit(const QString& key) const { return edits_.value(key); }
    QLabel* Problem(const QString& key) const { return problems_.value(key); }
    QComboBox* MeltSource() const { return meltSource_; }
    QComboBox* MeltModel() const { return meltModel_; }
    QTableWidget* ProfilesTable() const { return profilesTable_; }
    QGroupBox* ProfilesBox() const { return profilesBox_; }

signals:
    // One typed change of a value (field texts, the melt's source).
    void Edited(const QString& key, const QVariant& value);
    void StraightTapersRequested();
    // Typed values (empty name) or a material.
    void MeltChosen(const QString& material);

private:
    QLineEdit* AddField(QGridLayout* grid, int row, const QString& key, const QString& label,
                        const QString& unit);

    QHash<QString, QLineEdit*> edits_;
    QHash<QString, QLabel*> problems_;
    // A field's caption and unit, hidden with it when the model does not take it.
    QHash<QString, QList<QWidget*>> labels_;
    QComboBox* meltSource_ = nullptr;
    QComboBox* meltModel_ = nullptr;
    QGroupBox* profilesBox_ = nullptr;
    QTableWidget* profilesTable_ = nullptr;
};

}  // namespace corvalith
