// The preferences saved with one allocation after another failing (the game saves them on its way
// out, memory or not): a save that cannot be made leaves the player's file holding the preferences
// it held, whole, and nothing beside it; one that can holds the new ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "app/game_folder.h"
#include "app/settings/preferences_file.h"
#include "app_interface/vx9_preferences.h"
#include "at_scope_end.h"
#include "persist/packed/dbpf_store.h"
#include "util/text/jn_string.h"

using namespace allocfail;

namespace {

// The block the file holds, as the game reads it; empty when it cannot be read.
std::vector<uint8> BlockIn(const cJNString& path) {
    VX9Preferences prefs;
    std::string why;
    if (!ReadPreferencesFile(path, prefs, why))
        return {};
    std::vector<uint8> block(kVX9PreferencesBlockSize);
    EncodePreferencesBlock(prefs, std::span<uint8, kVX9PreferencesBlockSize>(block.data(), block.size()));
    return block;
}

std::vector<uint8> BlockOf(const VX9Preferences& prefs) {
    std::vector<uint8> block(kVX9PreferencesBlockSize);
    EncodePreferencesBlock(prefs, std::span<uint8, kVX9PreferencesBlockSize>(block.data(), block.size()));
    return block;
}

TEST(PreferencesFileUnderFailingAllocations, AFailedSaveKeepsTheOldFileWholeAndLeavesNothingBeside) {
    cKWDBPFStore::SetClock([]() -> uint32 { return 1234567; });
    const AtScopeEnd clockBack([] { cKWDBPFStore::SetClock(nullptr); });
    GameFolder folder;
    const std::string where = folder.root / "";
    const cJNString path((where + "Veldrane 4.cfg").c_str());
    VX9Preferences old, changed;
    old.app.inputMethodEnabled = 1;
    changed.app.inputMethodEnabled = 0;
    ASSERT_NE(BlockOf(old), BlockOf(changed));
    ASSERT_TRUE(WritePreferencesFile(path, old));
    const auto leftovers = [&] {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(where, error))
            if (entry.path().filename() != "Veldrane 4.cfg")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = leftovers();
    // Its last two allocations come after the new file is renamed into place, for the folder's
    // sync: a save that fails there says so with the new preferences in the file (walked apart).
    // A save does not always make the same number of allocations (what handing the folder's sync to
    // the background jobs takes varies), so the walk keeps clear of the last four of the fewest a
    // save was seen to make.
    uint64 total = ~uint64{0};
    for (int round = 0; round < 3; ++round) {
        const CountedAllocations counted;
        ASSERT_TRUE(WritePreferencesFile(path, changed));
        total = std::min<uint64>(total, counted.Count());
    }
    ASSERT_TRUE(WritePreferencesFile(path, old));
    ASSERT_GT(total, 10u);
    const Tally tally = WalkAllocations(
        [&] { return WritePreferencesFile(path, changed); },
        [&](Outcome outcome) {
            EXPECT_EQ(BlockIn(path), outcome == Outcome::kSucceeded ? BlockOf(changed) : BlockOf(old));
            EXPECT_EQ(leftovers(), before) << "a file left beside the preferences";
            ASSERT_TRUE(WritePreferencesFile(path, old));
        },
        200, [] {}, total - 4);
    std::printf("preferences: %s\n", ::testing::PrintToString(tally).c_str());
    EXPECT_GT(tally.tried, 0u);
}

} // namespace
