#include "util/io/jn_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

bool GameData(cJNString& out) {
    out = "/games/v4/data/";
    return true;
}

bool NoData(cJNString&) {
    return false;
}

// Puts the resolver of a test in place and the previous one back.
class ResolverScope {
public:
    explicit ResolverScope(tJNDataDirectoryResolver resolver) : mOld(JNGetDataDirectoryResolver()) {
        JNSetDataDirectoryResolver(resolver);
    }
    ~ResolverScope() { JNSetDataDirectoryResolver(mOld); }

private:
    tJNDataDirectoryResolver mOld;
};

TEST(PathObject, ARelativePathLiesInTheDataDirectory) {
    ResolverScope scope(&GameData);
    cJNPath path(cJNString("x.dat"));
    EXPECT_EQ(path.GetPath().str(), "/games/v4/data/x.dat");
    EXPECT_EQ(path.GetExtension().str(), ".dat");
    EXPECT_TRUE(path.SetExtension("bmp", false));
    EXPECT_EQ(path.GetPath().str(), "/games/v4/data/x.bmp");
    EXPECT_TRUE(path.SetExtension("name.tga", true));
    EXPECT_EQ(path.GetFileNameAndExtension().str(), "x.tga");
    EXPECT_TRUE(path.SetFileName("sub/other.png", true));
    EXPECT_EQ(path.GetFileNameAndExtension().str(), "other.tga");
    EXPECT_TRUE(path.SetFileName("plain", false));
    EXPECT_EQ(path.GetPath().str(), "/games/v4/data/plain.tga");
    EXPECT_EQ(path.GetDriveAndDirectory().str(), "/games/v4/data/");
    EXPECT_EQ(path.GetDrive().str(), "");
}

TEST(PathObject, ResolvesDotsBackslashesAndFullPaths) {
    ResolverScope scope(&GameData);
    struct Case {
        const char* in;
        const char* out;
        const char* name;
        const char* extension;
    };
    const Case cases[] = {
        {"..\\ui\\Menu.Win", "/games/v4/ui/Menu.Win", "Menu", ".Win"},
        {"/abs/./a/../b.txt", "/abs/./a/../b.txt", "b", ".txt"}, // a full path is kept as given
        {"noext", "/games/v4/data/noext", "noext", ""},
        {"dir/", "/games/v4/data/dir/", "", ""},
    };
    for (const Case& c : cases) {
        cJNPath path(cJNString(c.in));
        EXPECT_EQ(path.GetPath().str(), c.out) << c.in;
        EXPECT_EQ(path.FileName().str(), c.name) << c.in;
        EXPECT_EQ(path.GetExtension().str(), c.extension) << c.in;
    }
}

TEST(PathObject, WithoutADataDirectoryUsesTheWorkingDirectory) {
    ResolverScope scope(&NoData);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string expected(cwd);
    if (expected.back() != '/')
        expected.push_back('/');
    cJNPath path(cJNString("f.txt"));
    EXPECT_EQ(path.GetPath().str(), expected + "f.txt");
    // A path that climbs above the start of a relative result cannot be resolved.
    JNSetDataDirectoryResolver([](cJNString& out) {
        out = "rel/";
        return true;
    });
    cJNPath bad;
    EXPECT_FALSE(bad.SetPath(cJNString("../../x")));
    EXPECT_EQ(bad.GetPath().str(), "");
}

} // namespace
