// A fresh folder under the test framework's temporary directory, removed with everything in it when
// the object goes away.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TestFolder {
public:
    TestFolder() {
        std::string pattern = testing::TempDir();
        if (pattern.empty() || pattern.back() != '/')
            pattern.push_back('/');
        pattern += "jnio_XXXXXX";
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "cannot make a test folder from " << pattern;
        mPath = pattern + "/";
    }
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // The folder, ending in '/'.
    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + name; }

    void WriteFile(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(mPath + name).parent_path());
        std::ofstream(mPath + name, std::ios::binary) << content;
    }
    void MakeFolder(const std::string& name) const { std::filesystem::create_directories(mPath + name); }

private:
    std::string mPath;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}
