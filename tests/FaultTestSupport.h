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

#include <cerrno>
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
    // Standard input: this file, or a pipe that gets these bytes and is
    // closed, or a pipe that stays open and empty while the program runs.
    std::optional<fs::path> stdinFile;
    std::optional<std::string> stdinBytes;
    bool stdinPipeStaysEmpty = false;
    // Standard output into a pipe instead of a file.
    bool stdoutPipe = false;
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
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    const bool pipeIn = options.stdinBytes || options.stdinPipeStaysEmpty;
    if ((pipeIn && ::pipe(inPipe) != 0) || (options.stdoutPipe && ::pipe(outPipe) != 0))
        std::abort();
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        const int out = options.stdoutPipe
                            ? outPipe[1]
                            : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(NotStarted);
        const int in = pipeIn              ? inPipe[0]
                       : options.stdinFile ? ::open(options.stdinFile->c_str(), O_RDONLY)
                                           : 0;
        if (in < 0 || (in != 0 && ::dup2(in, 0) < 0)) ::_exit(NotStarted);
        for (const int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1]})
            if (fd > 2) ::close(fd);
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
    CliRun run;
    if (pipeIn) {
        ::close(inPipe[0]);
        const std::string bytes = options.stdinBytes.value_or("");
        // Small enough for the pipe's buffer: no wait for the reader.
        if (::write(inPipe[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        if (!options.stdinPipeStaysEmpty) ::close(inPipe[1]);
    }
    if (options.stdoutPipe) {
        ::close(outPipe[1]);
        char chunk[4096];
        ssize_t n = 0;
        while ((n = ::read(outPipe[0], chunk, sizeof chunk)) != 0) {
            if (n > 0) run.out.append(chunk, static_cast<std::size_t>(n));
            if (n < 0 && errno != EINTR) break;
        }
        ::close(outPipe[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (options.stdinPipeStaysEmpty) ::close(inPipe[1]);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.notStarted = run.exitCode == NotStarted;
    if (!options.stdoutPipe) run.out = ReadFileIfAny(outPath).value_or("");
    run.err = ReadFileIfAny(errPath).value_or("");
    return run;
}

}  // namespace corvalith::test
