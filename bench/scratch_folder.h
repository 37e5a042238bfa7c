// A folder of the bench run's own under $TMPDIR (else /tmp), made on first use and removed with all
// it holds when the run ends. Benches write their pictures, shape files and preferences there: a
// fixed name in the shared folder could be another user's file, and would be left behind.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace benchscratch {

class Folder {
public:
    Folder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/veldrane_bench_XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            mPath = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Without a trailing '/'; empty when no folder could be made.
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

// `name` inside the run's folder, or inside the current folder when none could be made.
inline std::string PathOf(const std::string& name) {
    static Folder folder;
    return folder.Path().empty() ? name : folder.Path() + "/" + name;
}

} // namespace benchscratch
