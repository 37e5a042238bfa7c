// Folders the game makes: each new one is synced into the folder that holds it, and a folder made
// whose name the disk would not confirm is still used where the game keeps the player's files, so
// that one run does not keep them somewhere else than the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "durable_io/call_log.h"
#include "os/folders.h"
#include "util/io/io_test_folder.h"

namespace {

namespace fs = std::filesystem;

class NewFolders : public ::testing::Test {
protected:
    const TestFolder scratch{"new_folders"};
    std::string folder = scratch.Canonical();
};

// Sets an environment variable for the test's scope and puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : mName(name) {
        if (const char* old = std::getenv(name))
            mOld = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (mOld)
            ::setenv(mName, mOld->c_str(), 1);
        else
            ::unsetenv(mName);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* mName;
    std::optional<std::string> mOld;
};

TEST_F(NewFolders, EachNewFolderIsSyncedIntoItsParent) {
    const std::string made = folder + "/a/b/c";
    std::vector<durable::Call> calls;
    {
        const durable::CallLog log(folder);
        ASSERT_TRUE(platform::MakeDirectories(made, 0755));
        calls = log.Calls();
    }
    EXPECT_TRUE(fs::is_directory(made));
    for (const std::string& parent : {folder, folder + "/a", folder + "/a/b"}) {
        bool synced = false;
        for (const durable::Call& call : calls)
            synced = synced ||
                     (call.op == durable::Op::kSync && call.folder && call.path == parent && !call.failed);
        EXPECT_TRUE(synced) << parent << " is not synced:\n" << durable::Describe(calls);
    }
}

TEST_F(NewFolders, AFolderMadeButNotConfirmedIsStillWhereThePlayersFilesGo) {
    const ScopedVariable config("XDG_CONFIG_HOME", folder + "/config");
    const ScopedVariable documents("XDG_DOCUMENTS_DIR", folder + "/documents");
    fs::create_directories(folder + "/documents");
    const uint64_t refused = durable::CallLog::SyncsRefused();
    std::string preferences, user;
    {
        const durable::CallLog log(folder, durable::SyncFault::kFolders);
        // The folder itself is there, so a caller that only needs it may use it, but the disk
        // did not confirm its name: MakeDirectories says so.
        EXPECT_FALSE(platform::MakeDirectories(folder + "/plain/new", 0755));
        EXPECT_TRUE(fs::is_directory(folder + "/plain/new"));
        preferences = platform::PreferencesDirectory(true);
        user = platform::UserDataDirectory(true);
    }
    EXPECT_GT(durable::CallLog::SyncsRefused(), refused) << "no folder sync was refused";
    EXPECT_EQ(preferences.rfind(folder + "/config/", 0), 0u) << preferences;
    EXPECT_TRUE(fs::is_directory(preferences)) << preferences;
    EXPECT_EQ(user.rfind(folder + "/documents/", 0), 0u) << user;
    EXPECT_TRUE(fs::is_directory(user)) << user;
    // A later run, with the disk well again, finds the same folders.
    EXPECT_EQ(platform::PreferencesDirectory(true), preferences);
    EXPECT_EQ(platform::UserDataDirectory(true), user);
}

} // namespace
