// A fresh folder of a test's own, removed with everything in it when the object goes away: made
// under the tests' scratch folder (VELDRANE_TEST_TMP, which CTest and the scratch folder default
// give every program), or the test framework's temporary directory without it. Its name is unique
// (the given stem and a random tail), so tests that run side by side, in one program or in several,
// never share or remove each other's files.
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
    explicit TestFolder(const std::string& stem = "jnio") {
        const char* scratch = std::getenv("VELDRANE_TEST_TMP");
        std::string pattern = scratch != nullptr && *scratch != '\0' ? scratch : testing::TempDir();
        if (pattern.empty() || pattern.back() != '/')
            pattern.push_back('/');
        std::error_code ignored;
        std::filesystem::create_directories(pattern, ignored);
        pattern += stem + "_XXXXXX";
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
    // The folder without the '/' at its end, its links resolved (as a file's path is compared
    // with what the code under test made of it).
    std::string Canonical() const { return std::filesystem::canonical(mPath).string(); }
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
