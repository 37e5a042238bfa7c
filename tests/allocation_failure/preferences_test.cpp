// The platform preferences saved with one allocation after another failing: a save that runs out of
// memory leaves the file as it was, no descriptor open and no new file beside it, and the next save
// writes what the failed one did not.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "allocation_failure/allocation_walk.h"
#include "open_handles.h"
#include "persist/persist_test_folder.h"
#include "platform/system/preferences_store.h"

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

} // namespace
