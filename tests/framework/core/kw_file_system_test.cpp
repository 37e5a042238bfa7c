#include "framework/core/kw_file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "../../util/io/io_test_folder.h"
#include "os/folders.h"

namespace {

// A file-system service whose program lives in a test folder.
class TestFileSystem : public cKWFileSystem {
public:
    explicit TestFileSystem(std::string applicationPath) : mApplicationPath(std::move(applicationPath)) {}
    int pathRequests = 0;

protected:
    cJNString ApplicationPath() override {
        ++pathRequests;
        return cJNString(mApplicationPath);
    }

private:
    std::string mApplicationPath;
};

class FileSystemTest : public ::testing::Test {
protected:
    FileSystemTest() : fs(new TestFileSystem(app.Path() + "Veldrane 4")) { fs->AddRef(); }
    ~FileSystemTest() override { fs->Release(); }

    void WriteIni(const std::string& content) { app.WriteFile("Veldrane 4.ini", content); }

    TestFolder app;
    TestFileSystem* fs;
};

TEST_F(FileSystemTest, SplitsTheApplicationPathOnce) {
    EXPECT_STREQ(fs->AppDrive(), "");
    EXPECT_EQ(fs->AppDirectory(), app.Path());
    EXPECT_STREQ(fs->AppName(), "Veldrane 4");
    EXPECT_STREQ(fs->AppExtension(), "");
    EXPECT_EQ(fs->pathRequests, 1);
}

TEST_F(FileSystemTest, AnInstallPathLongerThan256BytesIsSplitWhole) {
    const std::string deep = app.Path() + std::string(200, 'd') + "/" + std::string(200, 'e') + "/";
    app.MakeFolder(std::string(200, 'd') + "/" + std::string(200, 'e'));
    auto* longFs = new TestFileSystem(deep + "Veldrane 4");
    longFs->AddRef();
    EXPECT_EQ(longFs->AppDirectory(), deep);
    EXPECT_STREQ(longFs->AppName(), "Veldrane 4");
    EXPECT_EQ(longFs->DataDirectory(), deep);
    longFs->Release();
}

TEST_F(FileSystemTest, WithoutAnIniTheFoldersLieBesideTheProgram) {
    EXPECT_EQ(fs->DataDirectory(), app.Path());
    EXPECT_EQ(fs->PlugInDirectory(), app.Path() + "Plugins/");
}

TEST_F(FileSystemTest, ReadsTheFoldersFromTheApplicationIni) {
    WriteIni("[Directories]\r\nData = ..\\shared\\data\r\nPlugIn = mods\r\n");
    // "Data" is made absolute against the program's folder; "PlugIn" is used as written.
    const std::string parent = app.Path().substr(0, app.Path().rfind('/', app.Path().size() - 2) + 1);
    EXPECT_EQ(fs->DataDirectory(), parent + "shared/data/");
    EXPECT_STREQ(fs->PlugInDirectory(), "mods/");

    // An absolute "Data" stays as it is.
    auto* other = new TestFileSystem(app.Path() + "Veldrane 4");
    other->AddRef();
    WriteIni("[directories]\ndata=/srv/game/\n");
    EXPECT_STREQ(other->DataDirectory(), "/srv/game/");
    other->Release();
}

TEST_F(FileSystemTest, ThePlugInFolderNameCountsOnlyBeforeTheFolderIsWorkedOut) {
    fs->SetPluginDirectoryName(cJNString("Extras"));
    cJNString name;
    fs->GetPluginDirectoryName(name);
    EXPECT_EQ(name.str(), "Extras");
    EXPECT_EQ(fs->PlugInDirectory(), app.Path() + "Extras/");
    fs->SetPluginDirectoryName(cJNString("Later"));
    EXPECT_EQ(fs->PlugInDirectory(), app.Path() + "Extras/");
}

TEST_F(FileSystemTest, SetFoldersAreUsedOnlyWhenTheyExist) {
    WriteIni("[Directories]\nData = fromini\nPlugIn = /plugins/fromini/\n");
    app.MakeFolder("chosen");
    EXPECT_TRUE(fs->SetDataDirectory(cJNString((app / "chosen/").c_str())));
    EXPECT_EQ(fs->DataDirectory(), app / "chosen/");

    // A folder that does not exist is not used, even after a good one was set.
    EXPECT_FALSE(fs->SetDataDirectory(cJNString((app / "missing/").c_str())));
    EXPECT_EQ(fs->DataDirectory(), app / "fromini/");

    EXPECT_FALSE(fs->SetPluginDirectory(cJNString((app / "nope/").c_str())));
    EXPECT_STREQ(fs->PlugInDirectory(), "/plugins/fromini/");
    EXPECT_TRUE(fs->SetPluginDirectory(cJNString(app.Path().c_str())));
    EXPECT_EQ(fs->PlugInDirectory(), app.Path());
}

// Callers add file names to the folders the service hands out, so a folder set without its closing
// '/' gets one. An empty text names no folder, though the existence test would take it for the root.
TEST_F(FileSystemTest, SetFoldersEndInASlashAndAnEmptyTextIsNoFolder) {
    app.MakeFolder("chosen");
    app.WriteFile("plain.txt", "a file");
    EXPECT_TRUE(fs->SetDataDirectory(cJNString((app / "chosen").c_str())));
    EXPECT_EQ(fs->DataDirectory(), app / "chosen/");
    EXPECT_TRUE(fs->SetPluginDirectory(cJNString((app / "chosen").c_str())));
    EXPECT_EQ(fs->PlugInDirectory(), app / "chosen/");

    for (const std::string& refused : {std::string(), app / "plain.txt"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(fs->SetDataDirectory(cJNString(refused.c_str())));
        EXPECT_EQ(fs->DataDirectory(), app.Path()) << "worked out again without an ini";
        EXPECT_FALSE(fs->SetPluginDirectory(cJNString(refused.c_str())));
        EXPECT_EQ(fs->PlugInDirectory(), app.Path() + "Plugins/");
    }
}

// Folders that cannot be opened (links that loop, names longer than the system takes) are refused
// and the defaults come back; a folder whose name is not valid UTF-8 is kept byte for byte.
TEST_F(FileSystemTest, FoldersThatCannotBeOpenedAreRefusedAndOddNamesKeptAsTheyAre) {
    ASSERT_EQ(symlink((app / "loop").c_str(), (app / "loop").c_str()), 0);
    ASSERT_EQ(symlink((app / "pong").c_str(), (app / "ping").c_str()), 0);
    ASSERT_EQ(symlink((app / "ping").c_str(), (app / "pong").c_str()), 0);
    const std::string refusedFolders[] = {
        app / "loop",
        app / "ping",
        app / std::string(4096, 'x'),
        app / (std::string(255, 'y') + "/" + std::string(4000, 'z')),
        "\xff\xfe/\x80",
    };
    for (const std::string& refused : refusedFolders) {
        SCOPED_TRACE(refused.size());
        EXPECT_FALSE(fs->SetDataDirectory(cJNString(refused.c_str())));
        EXPECT_EQ(fs->DataDirectory(), app.Path());
        EXPECT_FALSE(fs->SetPluginDirectory(cJNString(refused.c_str())));
        EXPECT_EQ(fs->PlugInDirectory(), app.Path() + "Plugins/");
    }

    const std::string odd = "\xff\xfe"
                            "bad\x80name";
    app.MakeFolder(odd);
    EXPECT_TRUE(fs->SetDataDirectory(cJNString((app / odd).c_str())));
    EXPECT_EQ(fs->DataDirectory(), app / odd + "/");
}

TEST_F(FileSystemTest, AnswersItsInterfacesAndIsAFirstBandService) {
    void* out = nullptr;
    ASSERT_TRUE(fs->QueryInterface(kIKWFileSystemIID, &out));
    EXPECT_EQ(out, static_cast<cIKWFileSystem*>(fs));
    fs->Release();
    ASSERT_TRUE(fs->QueryInterface(kIKWSystemServiceIID, &out));
    EXPECT_EQ(out, static_cast<cIKWSystemService*>(fs));
    fs->Release();
    EXPECT_FALSE(fs->QueryInterface(0x12345678, &out));
    EXPECT_EQ(fs->GetServiceID(), 0x2073215du);
    EXPECT_EQ(fs->GetServicePriority(), 2000000);
}

TEST(FileSystemApplicationPath, NamesTheApplicationNotTheExecutable) {
    auto* fs = new cKWFileSystem;
    fs->AddRef();
    // The ini beside the program is "<application name>.ini", whatever the executable is called.
    EXPECT_STREQ(fs->AppName(), platform::ApplicationName());
    EXPECT_STREQ(fs->AppName(), "Veldrane 4");
    EXPECT_EQ(fs->AppDirectory(), platform::ExecutableDirectory());
    fs->Release();
}

} // namespace
