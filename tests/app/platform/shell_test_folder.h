// A temporary folder for the shell's tests, removed when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class ShellTestFolder {
public:
    ShellTestFolder() {
        std::string pattern = testing::TempDir() + "vd_shell_XXXXXX";
        if (::mkdtemp(pattern.data()))
            mPath = pattern;
        EXPECT_FALSE(mPath.empty()) << "cannot make a temporary folder";
    }
    ~ShellTestFolder() {
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    ShellTestFolder(const ShellTestFolder&) = delete;
    ShellTestFolder& operator=(const ShellTestFolder&) = delete;

    // The folder's path, ending in '/'.
    std::string path() const { return mPath + "/"; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    void Write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(*this / name).parent_path());
        std::ofstream(*this / name, std::ios::binary) << text;
    }

private:
    std::string mPath;
};
