#pragma once

// Shared by the bad-input tests: private folders, whole-file reads and writes,
// and runs of the command line binary (as another user when the tests run as
// root, so that missing permissions really are missing).

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "solver/Calculation.h"

namespace corvalith::test {

namespace fs = std::filesystem;

// Root reads and writes whatever the permission bits say; such tests run the
// code under this user instead.
inline constexpr uid_t OtherUser = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

// A fresh folder, open to every user for reading, removed with its content.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "corvalith-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    }
    ~TempFolder() {
        std::error_code ignored;
        // Folders made read-only by a test must be writable again to be emptied.
        for (auto it = fs::recursive_directory_iterator(path_, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) std::abort();
}

inline std::optional<std::string> ReadFileIfAny(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class RecordingMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    // The child could not become the other user or start the binary.
    bool notStarted = false;
    std::string FirstErrorLine() const { return err.substr(0, err.find('\n')); }
};

struct CliOptions {
    fs::path workDir;
    bool asOtherUser = false;
    // Bytes a file may grow to (RLIMIT_FSIZE); a write beyond fails with EFBIG.
    std::optional<rlim_t> fileSizeLimit;
};

// Runs corvalith-cli with `args` in `workDir` and collects its exit code and
// output.
inline CliRun RunCli(const std::vector<std::string>& args, const CliOptions& options) {
    TempFolder capture;
    const fs::path outPath = capture.Path() / "stdout";
    const fs::path errPath = capture.Path() / "stderr";
    std::vector<std::string> all = {CORVALITH_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    constexpr int NotStarted = 125;
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(NotStarted);
        if (::chdir(options.workDir.c_str()) != 0) ::_exit(NotStarted);
        if (options.asOtherUser && (::setgroups(0, nullptr) != 0 || ::setgid(OtherUser) != 0 ||
                                    ::setuid(OtherUser) != 0)) {
            ::_exit(NotStarted);
        }
        if (options.fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);  // a failed write instead of a killed process
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(NotStarted);
        }
        ::execv(argv[0], argv.data());
        ::_exit(NotStarted);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    CliRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.notStarted = run.exitCode == NotStarted;
    run.out = ReadFileIfAny(outPath).value_or("");
    run.err = ReadFileIfAny(errPath).value_or("");
    return run;
}

}  // namespace corvalith::test
