#include "app/vx9_feature_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/started_app.h"
#include "framework/core/qp_pointers.h"

namespace {

// Starts the game with the given pack ini resources (pack number to ini text) and asks its feature
// manager.
struct tAnswers {
    int32 currentPack = -1;
    bool installed[34] = {};
    std::map<uint32, bool> features;
};

tAnswers StartWithPacks(const std::map<uint32, std::string>& packs,
                        std::initializer_list<uint32> featureIds) {
    GameFolder folder;
    std::map<cKWPersistResourceKey, std::string> records{{cKWPersistResourceKey(1, 1, 1), "base"}};
    for (const auto& [pack, ini] : packs)
        records[cKWPersistResourceKey(0, kVX9PackIniGroup, kVX9PackIniInstanceBase + pack)] = ini;
    WritePacked(folder.DataDirectory() + "packs.dat", records);
    folder.AddPackedFile("b.dat", cKWPersistResourceKey(1, 1, 2), "b");
    folder.AddPackedFile("c.dat", cKWPersistResourceKey(1, 1, 3), "c");

    tAnswers answers;
    StartedApp game(folder);
    EXPECT_TRUE(game.started);
    cIVX9FeatureManager* features = game.app->GetFeatureManager();
    EXPECT_NE(features, nullptr);
    if (features == nullptr)
        return answers;
    EXPECT_EQ(QP::spFeatureManager, features);
    answers.currentPack = features->GetCurrentExpansionPack();
    for (int32 pack = 0; pack < 34; ++pack)
        answers.installed[pack] = features->IsExpansionPackInstalled(pack);
    for (uint32 id : featureIds)
        answers.features[id] = features->IsFeatureEnabled(id);
    return answers;
}

} // namespace

TEST(FeatureManager, NoPackMeansNothingInstalledOrEnabled) {
    const tAnswers answers = StartWithPacks({}, {0xabcd, 1});
    EXPECT_EQ(answers.currentPack, 0);
    for (int32 pack = 0; pack < 34; ++pack)
        EXPECT_FALSE(answers.installed[pack]) << pack;
    EXPECT_FALSE(answers.features.at(0xabcd));
}

TEST(FeatureManager, InstalledPacksAndTheHighestIsCurrent) {
    const tAnswers one = StartWithPacks({{1, "[Other]\nx=1\n"}}, {});
    EXPECT_EQ(one.currentPack, 1);
    EXPECT_TRUE(one.installed[1]);
    EXPECT_FALSE(one.installed[2]);

    const tAnswers two = StartWithPacks({{1, ""}, {3, ""}, {32, "[Features]\n"}}, {});
    EXPECT_EQ(two.currentPack, 32);
    EXPECT_TRUE(two.installed[3]);
    EXPECT_TRUE(two.installed[32]);
    EXPECT_FALSE(two.installed[0]);
    EXPECT_FALSE(two.installed[33]);
}

TEST(FeatureManager, LaterPacksOverrideEarlierFeatures) {
    const tAnswers answers = StartWithPacks({{1, "[Features]\n0x0000abcd=on\nff=on\n12=yes\n0x20=on\n0x30=off\n"},
                                             {2, "[features]\n0x0000ABCD=OFF\n0x20=maybe\n0x30=on\n"}},
                                            {0xabcd, 43981, 0xff, 12, 0x20, 0x12, 0x30});
    EXPECT_FALSE(answers.features.at(0xabcd));
    EXPECT_FALSE(answers.features.at(43981)) << "the same feature in decimal";
    EXPECT_TRUE(answers.features.at(0xff)) << "letters a-f make the key hexadecimal";
    EXPECT_TRUE(answers.features.at(12)) << "digits alone are decimal";
    EXPECT_FALSE(answers.features.at(0x12));
    EXPECT_TRUE(answers.features.at(0x20)) << "any value but off turns a feature on";
    EXPECT_TRUE(answers.features.at(0x30)) << "a later pack turns on what an earlier one turned off";
}
