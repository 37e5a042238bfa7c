// Helpers shared by the command-language tests: a parser made and initialised, a way to run lines
// and catch the error text, a scratch folder for files, and render properties with a few names.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "props/rules/command_parser.h"
#include "props/rules/parse_error.h"
#include "props/rules/vx9_name_only_render_properties.h"

namespace rulestest {

// Runs the lines in order; returns the first error's text, or "" when none was raised.
inline std::string Run(nVXRes::cICommandParser& parser, const std::vector<std::string>& lines,
                       uint32* code = nullptr) {
    try {
        for (const std::string& line : lines)
            parser.ParseCommand(line.c_str());
    } catch (const nVXRes::cParseError& error) {
        if (code)
            *code = error.Code();
        return error.What();
    }
    return "";
}

inline std::string Var(const nVXRes::cICommandParser& parser, const char* name) {
    const char* v = parser.Variable(name);
    return v ? v : "<none>";
}

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = testing::TempDir();
        if (pattern.empty() || pattern.back() != '/')
            pattern.push_back('/');
        pattern += "rules_XXXXXX";
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "cannot make a test folder from " << pattern;
        mPath = pattern + "/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + name; }
    void Write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(mPath + name).parent_path());
        std::ofstream(mPath + name, std::ios::binary) << text;
    }

private:
    std::string mPath;
};

// Render properties that know the booleans "shadows", "fog", the integers "textureDetail",
// "antiAlias" and the float "lodBias".
class FakeRenderProperties : public cVX9NameOnlyRenderProperties {
public:
    int BoolPropertyIDFromName(const char* name) override { return Index(name, {"shadows", "fog"}); }
    int IntPropertyIDFromName(const char* name) override { return Index(name, {"textureDetail", "antiAlias"}); }
    int FloatPropertyIDFromName(const char* name) override { return Index(name, {"lodBias"}); }
    uint32 NumBoolProperties() const override { return 2; }
    uint32 NumIntProperties() const override { return 2; }
    uint32 NumFloatProperties() const override { return 1; }

private:
    static int Index(const char* name, std::initializer_list<const char*> names) {
        int i = 0;
        for (const char* n : names) {
            if (std::string(n) == name)
                return i;
            ++i;
        }
        return -1;
    }
};

} // namespace rulestest
