#include "workbench/Document.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>

#include "fluid/Materials.h"
#include "solver/Errors.h"
#include "solver/ProblemData.h"
#include "solver/TextConversion.h"
#include "workbench/ThermalPanel.h"

namespace corvalith {

namespace {

QString Shortest(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

// The die's fields are named by the project file's keys, and the flow rate.
constexpr auto DieFields = [] {
    std::array<ProjectDieKey, std::size(ProjectDieKeys) + 1> fields{};
    std::copy(std::begin(ProjectDieKeys), std::end(ProjectDieKeys), fields.begin());
    fields.back() = {"flowRate", &Project::FlowRate};
    return fields;
}();
struct MeltField {
    const char* Key;
    double ProjectMelt::*Member;
    const char* EntryKey;  // as the melt's checks name it
};
constexpr MeltField MeltFields[] = {
    {"viscosity", &ProjectMelt::Viscosity, "viscosity"},
    {"shearRate", &ProjectMelt::ShearRate, "shear_rate"},
    {"zeroShearViscosity", &ProjectMelt::ZeroShearViscosity, "zero_shear_viscosity"},
    {"criticalStress", &ProjectMelt::CriticalStress, "critical_stress"},
    {"infiniteShearViscosity", &ProjectMelt::InfiniteShearViscosity, "infinite_shear_viscosity"},
    {"relaxationTime", &ProjectMelt::RelaxationTime, "relaxation_time"},
    {"yasudaExponent", &ProjectMelt::YasudaExponent, "yasuda_exponent"},
    {"flowIndex", &ProjectMelt::FlowIndex, "flow_index"},
};

// The melt's values from a material at the temperature: its own model's
// law when it has one, else its power law. Throws FluidError.
void TakeMaterial(const Material& material, ProjectMelt& melt) {
    if (material.Model) {
        SetMeltModel(melt, MeltOf(material, melt.Temperature));
    } else {
        melt.Model = "power-law";
        SetMeltModel(melt, FluidOf(material, melt.Temperature));
    }
}

// The number a field holds, or the reason it cannot be used.
std::optional<double> Number(const QString& text, QString& problem) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        problem = QObject::tr("Enter a number.");
        return std::nullopt;
    }
    try {
        const double value = TextToReal(trimmed.toStdString(), '.');
        if (!std::isfinite(value)) {
            problem = QObject::tr("The number is too large.");
            return std::nullopt;
        }
        return value;
    } catch (const CalculationError&) {
        problem = QObject::tr("\"%1\" is not a number.").arg(trimmed);
        // A regional comma is the likeliest slip: say what the field takes.
        if (trimmed.count(',') == 1 && !trimmed.contains('.')) {
            problem = QObject::tr("\"%1\" is not a number; the decimal separator is a point: %2.")
                          .arg(trimmed, QString(trimmed).replace(',', '.'));
        }
        return std::nullopt;
    }
}

std::optional<double> Positive(const QString& text, QString& problem) {
    const auto value = Number(text, problem);
    if (value && !(*value > 0.0)) {
        problem = QObject::tr("Must be greater than zero.");
        return std::nullopt;
    }
    return value;
}

}  // namespace

const std::vector<FieldSpec>& FieldSpecs() {
    static const std::vector<FieldSpec> specs = {
        {"dieLength", "Die length", "cm", FieldGroup::Geometry},
        {"slit1Height", "Slit(1) height", "cm", FieldGroup::Geometry},
        {"slit2Height", "Slit(2) height", "cm", FieldGroup::Geometry},
        {"initialLipHeight", "Lip opening", "cm", FieldGroup::Geometry},
        {"slit1LengthInlet", "Slit(1) length at inlet", "cm", FieldGroup::Geometry},
        {"slit1LengthEnd", "Slit(1) length at end", "cm", FieldGroup::Geometry},
        {"slit2LengthInlet", "Slit(2) length at inlet", "cm", FieldGroup::Geometry},
        {"slit2LengthEnd", "Slit(2) length at end", "cm", FieldGroup::Geometry},
        {"lipLength", "Lip length", "cm", FieldGroup::Geometry},
        {"manifoldRadiusInlet", "Manifold radius at inlet", "cm", FieldGroup::Geometry},
        {"manifoldRadiusEnd", "Manifold radius at end", "cm", FieldGroup::Geometry},
        {"divisionCount", "Number of segments", "", FieldGroup::Geometry},
        {"viscosity", "Standard viscosity", "Pa\u00b7s", FieldGroup::MeltProperties},
        {"shearRate", "Standard shear rate", "1/s", FieldGroup::MeltProperties},
        {"zeroShearViscosity", "Zero-shear viscosity", "Pa\u00b7s", FieldGroup::MeltProperties},
        {"criticalStress", "Critical stress \u03c4*", "Pa", FieldGroup::MeltProperties},
        {"infiniteShearViscosity", "Infinite-shear viscosity", "Pa\u00b7s",
         FieldGroup::MeltProperties},
        {"relaxationTime", "Relaxation time \u03bb", "s", FieldGroup::MeltProperties},
        {"yasudaExponent", "Yasuda exponent a", "", FieldGroup::MeltProperties},
        {"flowIndex", "Flow index", "", FieldGroup::MeltProperties},
        {"flowRate", "Flow rate", "cm\u00b3/s", FieldGroup::Operation},
    };
    return specs;
}

std::vector<QString> MeltFieldKeys(const QString& model) {
    if (model == QLatin1String("cross"))
        return {"zeroShearViscosity", "criticalStress", "flowIndex"};
    if (model == QLatin1String("carreau-yasuda")) {
        return {"zeroShearViscosity", "infiniteShearViscosity", "relaxationTime", "yasudaExponent",
                "flowIndex"};
    }
    return {"viscosity", "shearRate", "flowIndex"};
}

QString FieldLabel(const QString& key) {
    for (const FieldSpec& spec : FieldSpecs()) {
        if (key == QLatin1String(spec.Key)) return QObject::tr(spec.Label);
    }
    static const struct {
        const char* Key;
        const char* Label;
    } others[] = {
        {keys::MeltSource, QT_TR_NOOP("Melt from")},
        {keys::Material, QT_TR_NOOP("Material")},
        {keys::MeltModel, QT_TR_NOOP("Melt model")},
        {keys::Temperature, QT_TR_NOOP("Temperature")},
        {keys::DesignManifold, QT_TR_NOOP("Design manifold")},
        {keys::DesignPath, QT_TR_NOOP("Design path")},
        {keys::DesignSlit1End, QT_TR_NOOP("Design slit(1) length at the end")},
        {keys::ThermalOn, QT_TR_NOOP("Die temperatures")},
        {keys::ThermalWalls, QT_TR_NOOP("Walls")},
        {keys::WallTemperature, QT_TR_NOOP("Wall temperature")},
        {keys::Density, QT_TR_NOOP("Melt density")},
        {keys::HeatCapacity, QT_TR_NOOP("Melt heat capacity")},
        {keys::Conductivity, QT_TR_NOOP("Melt conductivity")},
        {keys::ManifoldEdges, QT_TR_NOOP("Manifold zones")},
        {keys::ManifoldSetPoints, QT_TR_NOOP("Manifold set points")},
        {keys::LipEdges, QT_TR_NOOP("Lip zones")},
        {keys::LipSetPoints, QT_TR_NOOP("Lip set points")},
    };
    for (const auto& other : others) {
        if (key == QLatin1String(other.Key)) return QObject::tr(other.Label);
    }
    return key;
}

Document::Document(QObject* parent) : QObject(parent), values_(ValuesOf(Project{})) {}

void Document::SetMaterials(std::vector<Material> materials) {
    materials_ = std::move(materials);
    emit Changed({keys::Material});
}

const Material* Document::CurrentMaterial() const {
    if (Text(keys::MeltSource) != QLatin1String("material")) return nullptr;
    return FindMaterial(materials_, Text(keys::Material).toStdString());
}

std::optional<ProjectMelt> Document::MaterialMelt() const {
    QHash<QString, QString> problems;
    const auto project = ToProject(problems);
    if (project) return project->Melt;
    const Material* material = CurrentMaterial();
    if (material == nullptr || problems.contains(keys::Temperature)) return std::nullopt;
    ProjectMelt melt;
    if (!Text(keys::Temperature).trimmed().isEmpty()) {
        QString problem;
        melt.Temperature = Number(Text(keys::Temperature), problem);
    }
    try {
        TakeMaterial(*material, melt);
        return melt;
    } catch (const FluidError&) {
        return std::nullopt;
    }
}

void Document::SetValues(const QHash<QString, QVariant>& values) {
    QStringList changed;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (values_.value(it.key()) != it.value()) {
            values_[it.key()] = it.value();
            changed << it.key();
        }
    }
    if (!changed.isEmpty()) emit Changed(changed);
}

std::optional<Project> Document::ToProject(QHash<QString, QString>& problems) const {
    Project project;
    QString problem;
    for (const auto& [key, member] : DieFields) {
        if (const auto value = Positive(Text(key), problem)) {
            project.*member = *value;
        } else {
            problems.insert(key, problem);
        }
    }
    project.Melt.Source =
        Text(keys::MeltSource) == "material" ? MeltSource::Material : MeltSource::Typed;
    project.Melt.Material = Text(keys::Material).toStdString();
    if (!Text(keys::Temperature).trimmed().isEmpty()) {
        if (const auto value = Number(Text(keys::Temperature), problem)) {
            project.Melt.Temperature = *value;
        } else {
            problems.insert(keys::Temperature, problem);
        }
    }
    if (project.Melt.Source == MeltSource::Material) {
        const Material* material = CurrentMaterial();
        if (material == nullptr) {
            problems.insert(keys::MeltSource,
                            tr("\"%1\" is not among the materials.").arg(Text(keys::Material)));
        } else if (!problems.contains(keys::Temperature)) {
            try {
                TakeMaterial(*material, project.Melt);
            } catch (const FluidError& error) {
                problems.insert(keys::Temperature, QString::fromStdString(error.what()));
            }
        }
    } else {
        const QString model = Text(keys::MeltModel);
        project.Melt.Model = model.toStdString();
        const std::vector<QString> used = MeltFieldKeys(model);
        // The fields of the other models keep their values in the project
        // when they can be read, so that switching back finds them.
        for (const auto& [key, member, entryKey] : MeltFields) {
            const bool zeroAllowed = key == std::string_view("infiniteShearViscosity");
            QString reason;
            const auto value =
                zeroAllowed ? Number(Text(key), reason) : Positive(Text(key), reason);
            if (value && !(zeroAllowed && *value < 0.0)) {
                project.Melt.*member = *value;
            } else if (std::find(used.begin(), used.end(), key) != used.end()) {
                problems.insert(key, value ? tr("Must be zero or greater.") : reason);
            }
        }
        if (const auto melt = GeneralizedMeltOf(project.Melt)) {
            const std::string wrong = MeltProblem(*melt);
            if (!wrong.empty()) {
                QString key = QStringLiteral("flowIndex");
                for (const auto& field : MeltFields) {
                    if (wrong.starts_with(std::string("\"") + field.EntryKey + "\""))
                        key = field.Key;
                }
                if (!problems.contains(key)) {
                    problems.insert(key, key == QLatin1String("flowIndex")
                                             ? tr("This model takes a flow index above 0 and up "
                                                  "to 1.")
                                             : QString::fromStdString(wrong));
                }
            }
        } else if (!problems.contains("flowIndex") && project.Melt.FlowIndex > 1.5) {
            problems.insert("flowIndex",
                            tr("A power-law melt has a flow index above 0 and up to 1.5."));
        }
    }
    const auto count = TextToInteger(Text("divisionCount").trimmed().toStdString());
    if (!count || *count < MinDivisionCount || *count > MaxDivisionCount) {
        problems.insert(
            "divisionCount",
            tr("Enter a whole number from %1 to %2.").arg(MinDivisionCount).arg(MaxDivisionCount));
    } else {
        project.DivisionCount = *count;
    }
    project.Profiles.Slit1Length = ToVector(Value(keys::ProfileSlit1));
    project.Profiles.ManifoldRadius = ToVector(Value(keys::ProfileRadius));
    project.Profiles.ManifoldPieceLength = ToVector(Value(keys::ProfilePiece));
    const auto profileSize =
        std::max(project.Profiles.Slit1Length.size(), project.Profiles.ManifoldRadius.size());
    if (profileSize > 0 && count && profileSize != static_cast<std::size_t>(*count)) {
        problems.insert("divisionCount",
                        tr("The die's profiles have %1 segments; go back to straight tapers to "
                           "change the number.")
                            .arg(profileSize));
    }
    project.Design.Manifold = Text(keys::DesignManifold).toStdString();
    project.Design.Path = Text(keys::DesignPath).toStdString();
    if (!Text(keys::DesignSlit1End).trimmed().isEmpty()) {
        if (const auto value = Positive(Text(keys::DesignSlit1End), problem)) {
            project.Design.Slit1End = *value;
        } else {
            problems.insert(keys::DesignSlit1End, problem);
        }
    }
    project.Thermal = ThermalOfValues(*this, problems);
    if (!problems.isEmpty()) return std::nullopt;
    return project;
}

QHash<QString, QVariant> Document::ValuesOf(const Project& project) {
    QHash<QString, QVariant> values;
    for (const auto& [key, member] : DieFields) values.insert(key, Shortest(project.*member));
    for (const auto& field : MeltFields)
        values.insert(field.Key, Shortest(project.Melt.*(field.Member)));
    values.insert(keys::MeltModel, QString::fromStdString(project.Melt.Model));
    values.insert("divisionCount", QString::number(project.DivisionCount));
    values.insert(keys::MeltSource, project.Melt.Source == MeltSource::Material
                                        ? QStringLiteral("material")
                                        : QStringLiteral("typed"));
    values.insert(keys::Material, QString::fromStdString(project.Melt.Material));
    values.insert(keys::Temperature,
                  project.Melt.Temperature ? Shortest(*project.Melt.Temperature) : QString());
    values.insert(keys::ProfileSlit1, QVariant::fromValue(ToList(project.Profiles.Slit1Length)));
    values.insert(keys::ProfileRadius,
                  QVariant::fromValue(ToList(project.Profiles.ManifoldRadius)));
    values.insert(keys::ProfilePiece,
                  QVariant::fromValue(ToList(project.Profiles.ManifoldPieceLength)));
    values.insert(keys::DesignManifold, QString::fromStdString(project.Design.Manifold));
    values.insert(keys::DesignPath, QString::fromStdString(project.Design.Path));
    values.insert(keys::DesignSlit1End,
                  project.Design.Slit1End ? Shortest(*project.Design.Slit1End) : QString());
    AddThermalValues(project, values);
    return values;
}

SetValuesCommand::SetValuesCommand(Document& document, const QHash<QString, QVariant>& values,
                                   const QString& text, bool mergeable)
    : document_(document), after_(values), mergeable_(mergeable) {
    setText(text);
    for (auto it = values.begin(); it != values.end(); ++it) {
        before_.insert(it.key(), document.Value(it.key()));
    }
}

void SetValuesCommand::undo() { document_.SetValues(before_); }
void SetValuesCommand::redo() { document_.SetValues(after_); }

bool SetValuesCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const SetValuesCommand*>(other);
    if (ended_ || !next->mergeable_ || next->after_.size() != 1 || after_.size() != 1 ||
        next->after_.begin().key() != after_.begin().key()) {
        return false;
    }
    after_ = next->after_;
    return true;
}

QList<double> ToList(const std::vector<double>& values) {
    return QList<double>(values.begin(), values.end());
}

std::vector<double> ToVector(const QVariant& list) {
    const auto values = list.value<QList<double>>();
    return std::vector<double>(values.begin(), values.end());
}

}  // namespace corvalith
