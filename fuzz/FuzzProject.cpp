// fuzz_project: the input is the whole text of a workbench project file. A
// text that reads must pass the project's own checks, write again to a text
// that reads back to the same project, and calculate without an exception
// or a number that is not finite.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fluid/Materials.h"
#include "fuzz/FuzzSupport.h"
#include "project/Evaluation.h"
#include "project/Project.h"
#include "project/ThermalEvaluation.h"

namespace corvalith::fuzz {

namespace {

void CheckFinite(const ProblemData& pd) {
    for (std::size_t i = 1; i <= pd.DivisionCount; ++i) {
        FUZZ_CHECK(std::isfinite(pd.FlowDeviation[i]));
    }
}

}  // namespace

}  // namespace corvalith::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvalith;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Project project;
    try {
        project = ProjectFromJson(text);
    } catch (const ProjectError& error) {
        FUZZ_CHECK(std::string_view(error.what()).size() > 0);
        return 0;
    }
    CheckProject(project);
    const std::string written = ProjectToJson(project);
    FUZZ_CHECK(ProjectFromJson(written) == project);
    FUZZ_CHECK(ProjectToJson(ProjectFromJson(written)) == written);
    // A few segments keep each input quick; the size of the die does not
    // change which faults the stages can meet.
    if (project.DivisionCount <= 20) {
        Evaluation evaluation;
        Evaluate(project, evaluation);
        if (evaluation.Finished()) {
            fuzz::CheckFinite(evaluation.Before);
            for (std::size_t i = 1; i <= evaluation.After.DivisionCount; ++i) {
                FUZZ_CHECK(std::isfinite(evaluation.After.LipOpening[i]));
                FUZZ_CHECK(std::isfinite(evaluation.After.RetentionTime[i]));
            }
        }
        if (evaluation.ConvergedSettled) fuzz::CheckFinite(evaluation.Converged);
        // Die temperatures with the built-in material the project names, as the workbench runs them.
        if (project.Thermal) {
            const std::vector<Material>& materials = BuiltInMaterials();
            const Material* material = FindMaterial(materials, project.Melt.Material);
            ThermalEvaluation thermal;
            EvaluateThermal(project, material, thermal);
            if (thermal.Finished()) {
                for (const SegmentTemperatures& s : thermal.Run.Record.Thermal->End.Segments)
                    FUZZ_CHECK(std::isfinite(s.Exit[2]));
            } else {
                FUZZ_CHECK(!thermal.Problem.empty());
            }
        }
    }
    return 0;
}
