// A fresh folder under the test framework's temporary directory, removed with everything in it when
// the object goes away; it also serves as the user data directory, so temporary files made by the
// code under test land inside it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ground/types.h"
#include "util/io/jn_temp_name.h"
#include "util/text/jn_string.h"

class PersistTestFolder {
public:
    PersistTestFolder() {
        std::string pattern = testing::TempDir();
        if (pattern.empty() || pattern.back() != '/')
            pattern.push_back('/');
        pattern += "dbpf_XXXXXX";
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "cannot make a test folder from " << pattern;
        mPath = pattern + "/";
        sCurrent = this;
        JNSetUserDataDirectorySource(&UserDataDirectory);
    }
    ~PersistTestFolder() {
        JNSetUserDataDirectorySource(nullptr);
        sCurrent = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    PersistTestFolder(const PersistTestFolder&) = delete;
    PersistTestFolder& operator=(const PersistTestFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + name; }

    // Files directly in the folder, the "temp/" folder not included.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mPath))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        return names;
    }
    // Every name in the folder, files and folders alike, in order: what a step that must leave
    // nothing behind is compared by.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mPath))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Files in the temporary folder of the user data directory.
    size_t TempFileCount() const {
        std::error_code ignored;
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(mPath + "temp/", ignored)) {
            (void)entry;
            ++n;
        }
        return n;
    }

private:
    static void UserDataDirectory(cIKWString& out, bool create) {
        if (sCurrent == nullptr) {
            out.FromChar("");
            return;
        }
        if (create)
            std::filesystem::create_directories(sCurrent->mPath);
        out.FromChar(sCurrent->mPath.c_str());
    }

    static inline PersistTestFolder* sCurrent = nullptr;
    std::string mPath;
};

inline std::vector<uint8> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
