#include "cli/PlotProgram.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace corvalith {

namespace {

std::string ExecutableFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

}  // namespace

bool IsPlotFileName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string suffix = path.substr(path.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return suffix == ".svg" || suffix == ".png";
}

bool RunPlotProgram(const std::string& reportPath, const std::string& plotPath,
                    std::string& problem) {
    return RunPlotProgramWith({reportPath, plotPath}, problem);
}

bool RunPlotProgramWith(const std::vector<std::string>& arguments, std::string& problem) {
    const std::string program = ExecutableFolder() + "/" + PlotProgramName;
    if (::access(program.c_str(), X_OK) != 0) {
        problem = std::string(PlotProgramName) + " was not found beside the command line (" +
                  program + "); it is built with the window (CORVALITH_BUILD_GUI)";
        return false;
    }
    std::vector<std::string> texts{PlotProgramName};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        problem = program + ": " + std::strerror(error);
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            problem = std::string("waiting for ") + PlotProgramName + ": " + std::strerror(errno);
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    problem = std::string(PlotProgramName) + " failed" +
              (WIFEXITED(status) ? " with exit code " + std::to_string(WEXITSTATUS(status))
                                 : std::string(" (killed by a signal)"));
    return false;
}

bool RunPlotProgramOnJson(const std::string& mode, const std::string& json,
                          const std::vector<std::string>& rest, std::string& problem) {
    std::string name = (std::filesystem::temp_directory_path() /
                        ("corvalith-" + mode.substr(mode.find_first_not_of('-')) + "-XXXXXX.json"))
                           .string();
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
            std::vector<std::string> arguments{mode, name};
            arguments.insert(arguments.end(), rest.begin(), rest.end());
            drawn = RunPlotProgramWith(arguments, problem);
        } else {
            problem = "the chart's data could not be written to " + name;
        }
    }
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    return drawn;
}

}  // namespace corvalith
