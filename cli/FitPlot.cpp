#include "cli/FitPlot.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli/PlotProgram.h"
#include "fluid/FitFigure.h"

namespace corvalith {

std::string FitPlotJson(const std::vector<ViscosityPoint>& rows, const Material& entry,
                        bool shiftsWithTemperature, const std::string& title) {
    return FitFigureJson(FitFigureOf(rows, entry, shiftsWithTemperature, title));
}

bool DrawFitPlot(const std::string& json, const std::string& plot, std::string& problem) {
    std::string name =
        (std::filesystem::temp_directory_path() / "corvalith-fit-XXXXXX.json").string();
    const int fd = ::mkstemps(name.data(), 5);
    if (fd < 0) {
        problem = "no temporary file for the chart's data";
        return false;
    }
    ::close(fd);
    bool drawn = false;
    {
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        file << json;
        file.close();
        if (file) {
            drawn = RunPlotProgramWith({"--fit", name, std::filesystem::absolute(plot).string()},
                                       problem);
        } else {
            problem = "the chart's data could not be written to " + name;
        }
    }
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    return drawn;
}

}  // namespace corvalith
