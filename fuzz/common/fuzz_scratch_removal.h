// The scratch files and folders a fuzz target makes go when its process ends: libFuzzer ends a
// replay or a timed run through exit(), so the handler runs, and a run leaves nothing in the temp
// folder behind it (every run of the test script made two files or folders per target, for good).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fuzzfile {

inline std::vector<std::string>& ScratchMade() {
    static std::vector<std::string> made;
    return made;
}

// `path` (a file, or a folder with all it holds) is removed at exit.
inline void RemoveAtExit(const std::string& path) {
    // The list is made before the handler is registered, so that it still stands when the handler
    // runs (both go in the reverse order of their making).
    static const bool registered = [] {
        ScratchMade();
        std::atexit([] {
            std::error_code ignored;
            for (const std::string& made : ScratchMade())
                std::filesystem::remove_all(made, ignored);
        });
        return true;
    }();
    (void)registered;
    ScratchMade().push_back(path);
}

} // namespace fuzzfile
