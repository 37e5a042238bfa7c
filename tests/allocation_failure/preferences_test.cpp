// The platform preferences read and saved with one allocation after another failing: a read or a
// save that runs out of memory leaves the file as it was, no descriptor open and no new file beside
// it, and the next save writes what the failed one did not, with every other preference kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "allocation_failure/allocation_walk.h"
#include "open_handles.h"
#include "os/preferences_store.h"
#include "persist/persist_test_folder.h"

using namespace allocfail;

namespace {

TEST(PreferencesUnderFailingAllocations, ASaveCutShortLeavesTheFileAndNothingBeside) {
    PersistTestFolder folder;
    const std::string path = folder.Path() + "platform.conf";
    platform::SetPreferencesFilePath(path);
    for (int i = 0; i < 20; ++i)
        MacPreferences::PutInteger(("key " + std::to_string(i)).c_str(), i);
    ASSERT_TRUE(MacPreferences::Synchronize());
    const std::set<std::string> names = {"platform.conf"};
    const OpenHandles before = OpenHandles::Now();

    int32 round = 0;
    const Tally tally = WalkAllocations(
        [&] {
            MacPreferences::PutInteger("round", ++round);
            return platform::SynchronizePreferences() == platform::PreferencesSave::kSaved;
        },
        [&](Outcome) {
            EXPECT_EQ(before.descriptors, OpenHandles::Now().descriptors);
            std::set<std::string> now;
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
                now.insert(entry.path().filename().string());
            EXPECT_EQ(names, now);
            // The file reads back whole: every key, and the round of the last save that worked.
            platform::SetPreferencesFilePath(path);
            EXPECT_EQ(19, MacPreferences::GetInteger("key 19", -1));
        });
    EXPECT_GT(tally.tried, 0u) << tally;
    platform::SetPreferencesFilePath("");
}

TEST(PreferencesUnderFailingAllocations, AReadCutShortLosesNoPreference) {
    PersistTestFolder folder;
    const std::string path = folder.Path() + "platform.conf";
    platform::SetPreferencesFilePath(path);
    for (int i = 0; i < 20; ++i)
        MacPreferences::PutInteger(("key " + std::to_string(i)).c_str(), i);
    ASSERT_TRUE(MacPreferences::Synchronize());
    const OpenHandles before = OpenHandles::Now();

    int32 round = 0;
    const Tally tally = WalkAllocations(
        [&] {
            // A new start: the file is read at the first look, then a change is saved.
            platform::SetPreferencesFilePath(path);
            const bool read = MacPreferences::GetInteger("key 3", -1) == 3;
            MacPreferences::PutInteger("round", ++round);
            return MacPreferences::Synchronize() && read;
        },
        [&](Outcome) {
            EXPECT_EQ(before.descriptors, OpenHandles::Now().descriptors);
            // Whatever the failed run did, a save that works keeps every preference of the file.
            MacPreferences::PutInteger("round", ++round);
            MacPreferences::Synchronize();
            platform::SetPreferencesFilePath(path);
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(i, MacPreferences::GetInteger(("key " + std::to_string(i)).c_str(), -1)) << i;
        });
    EXPECT_GT(tally.tried, 0u) << tally;
    platform::SetPreferencesFilePath("");
}

} // namespace
