#pragma once

// What the three fuzz targets share: a check that aborts (so that libFuzzer
// keeps the input), a private temporary folder, and recorders for messages
// and report sections.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "report/ReportStore.h"
#include "solver/Calculation.h"

// Release builds drop assert(); these checks must hold in every build.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

namespace corvalith::fuzz {

// A folder of this process's own under the temporary folder, made once and
// removed at a normal exit.
inline const std::filesystem::path& WorkFolder() {
    struct Folder {
        Folder() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "corvalith-fuzz-XXXXXX").string();
            FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
            path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}

inline void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    FUZZ_CHECK(std::fclose(f) == 0);
}

// The whole file, or nothing when there is none.
inline bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    bytes.clear();
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    FUZZ_CHECK(std::ferror(f) == 0);
    std::fclose(f);
    return true;
}

class RecordingMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// Passes every section on and keeps a copy of each one written.
class RecordingStore final : public ReportStore {
public:
    explicit RecordingStore(ReportStore& inner) : inner_(inner) {}
    bool WriteSection(const std::string& fileName, std::string_view text, OpenMode mode) override {
        ++calls;
        const bool opened = inner_.WriteSection(fileName, text, mode);
        if (opened) {
            // Only the first section creates the file; every later one appends.
            FUZZ_CHECK((mode == OpenMode::Create) == sections.empty());
            sections.emplace_back(text);
        }
        return opened;
    }
    int calls = 0;
    std::vector<std::string> sections;

private:
    ReportStore& inner_;
};

}  // namespace corvalith::fuzz
