#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUndoCommand>
#include <QVariant>
#include <optional>
#include <vector>

#include "fluid/Fluid.h"
#include "project/Project.h"

namespace corvalith {

// Groups of the input panel.
enum class FieldGroup { Geometry, MeltProperties, Operation };

// One input field: a text the user types, its label and unit.
struct FieldSpec {
    const char* Key;
    const char* Label;
    const char* Unit;
    FieldGroup Group;
};

const std::vector<FieldSpec>& FieldSpecs();

// The melt fields a model takes, in panel order.
std::vector<QString> MeltFieldKeys(const QString& model);

// The words a user reads for a value's key (a field's label).
QString FieldLabel(const QString& key);

// Keys of the values that are not typed fields.
namespace keys {
inline constexpr const char* MeltSource = "melt.source";  // "typed" | "material"
inline constexpr const char* Material = "melt.material";  // name
inline constexpr const char* MeltModel = "melt.model";  // "power-law" | "cross" | "carreau-yasuda"
inline constexpr const char* Temperature = "melt.temperature";       // text, degC; empty: reference
inline constexpr const char* ProfileSlit1 = "profiles.slit1Length";  // QList<double>
inline constexpr const char* ProfileRadius = "profiles.manifoldRadius";      // QList<double>
inline constexpr const char* ProfilePiece = "profiles.manifoldPieceLength";  // QList<double>
inline constexpr const char* DesignManifold = "design.manifold";
inline constexpr const char* DesignPath = "design.path";
inline constexpr const char* DesignSlit1End = "design.slit1End";  // text; empty: none
}  // namespace keys

// What the workbench edits: every input as a named value, the field texts
// exactly as typed. Every change goes through SetValues, so that one undo
// command type serves every edit.
class Document : public QObject {
    Q_OBJECT

public:
    explicit Document(QObject* parent = nullptr);

    // The materials a melt can come from (the built-in ones and the user's).
    void SetMaterials(std::vector<Material> materials);
    const std::vector<Material>& Materials() const { return materials_; }
    // The material the values choose, or nullptr for typed values or a name
    // not among the materials.
    const Material* CurrentMaterial() const;
    // The melt of the current material at the typed temperature, whatever
    // the other fields hold; nothing for typed values or an unusable one.
    std::optional<ProjectMelt> MaterialMelt() const;

    QVariant Value(const QString& key) const { return values_.value(key); }
    QString Text(const QString& key) const { return values_.value(key).toString(); }
    void SetValues(const QHash<QString, QVariant>& values);

    // The project the values describe, or nothing; `problems` then maps each
    // unusable field's key to the reason in words.
    std::optional<Project> ToProject(QHash<QString, QString>& problems) const;
    // The values of a project, as texts in their shortest exact form.
    static QHash<QString, QVariant> ValuesOf(const Project& project);

signals:
    void Changed(const QStringList& keys);

private:
    QHash<QString, QVariant> values_;
    std::vector<Material> materials_;
};

// One undoable change of any number of values (a typed character, a loaded
// file, applied profiles). Typing in one field merges into one step.
class SetValuesCommand final : public QUndoCommand {
public:
    SetValuesCommand(Document& document, const QHash<QString, QVariant>& values,
                     const QString& text, bool mergeable);
    void undo() override;
    void redo() override;
    int id() const override { return mergeable_ ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override;
    // The typing it holds is over (its field lost the focus): the next
    // keystroke, even in the same field, is a step of its own.
    void EndTyping() { ended_ = true; }

private:
    Document& document_;
    QHash<QString, QVariant> before_;
    QHash<QString, QVariant> after_;
    bool mergeable_;
    bool ended_ = false;
};

QList<double> ToList(const std::vector<double>& values);
std::vector<double> ToVector(const QVariant& list);

}  // namespace corvalith
