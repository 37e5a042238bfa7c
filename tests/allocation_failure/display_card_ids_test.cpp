// The display card's ids, read from the system's folder of cards (as the graphics rules and the
// driver's description read them at start), with one allocation after another failing: each read
// gives the ids of the first card that names them, or fails with no ids, and lets nothing out (the
// library's directory listing ended the program when it ran out of memory).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "allocation_failure/allocation_walk.h"
#include "at_scope_end.h"
#include "gdriver/gl/d3d7_types.h"
#include "gdriver/gl/gl_surface.h"
#include "props/rules/display_adapter_ids.h"

using namespace allocfail;

namespace {

// Two cards and a connector; the second card is the first that names both its ids.
class CardIdsUnderFailingAllocations : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir();
        if (pattern.empty() || pattern.back() != '/')
            pattern.push_back('/');
        pattern += "drm_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        Write("card0/device/vendor", "0x8086\n");
        Write("card0-DP-1/device/vendor", "0x1111\n");
        Write("card0-DP-1/device/device", "0x2222\n");
        Write("card1/device/vendor", "0x10de\n");
        Write("card1/device/device", "0x2184\n");
        Write("card1/device/subsystem_device", "0x3fff\n");
        Write("card2/device/vendor", "0x1002\n");
        Write("card2/device/device", "0x5159\n");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void Write(const std::string& name, const std::string& text) const {
        const std::filesystem::path path = std::filesystem::path(root) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    std::string root;
};

TEST_F(CardIdsUnderFailingAllocations, TheGraphicsRulesReadTheIdsOrNone) {
    uint32 vendor = 0, device = 0;
    const Tally tally =
        WalkAllocations([&] { return VX9ReadDisplayAdapterIds(vendor, device, root.c_str()); },
                        [&](Outcome outcome) {
                            EXPECT_NE(outcome, Outcome::kThrew) << "the read let the failure out";
                            if (outcome == Outcome::kSucceeded) {
                                EXPECT_EQ(vendor, 0x10deu);
                                EXPECT_EQ(device, 0x2184u);
                            } else {
                                EXPECT_EQ(vendor, 0u);
                                EXPECT_EQ(device, 0u);
                            }
                        });
    EXPECT_GT(tally.failed, 0u);
    std::printf("rules' card ids: %s\n", ::testing::PrintToString(tally).c_str());
}

TEST_F(CardIdsUnderFailingAllocations, TheDriverDescribesTheCardOrSaysItHasNoMemory) {
    CDirectDraw7::SetDrmRoot(root);
    const AtScopeEnd undoDrmRoot([] { CDirectDraw7::SetDrmRoot(""); });
    CDirectDraw7* dd = new CDirectDraw7();
    const AtScopeEnd release([dd] { dd->Release(); });
    sDDDeviceIdentifier2 id;
    uint32 answer = kD3DOk;
    const Tally tally = WalkAllocations(
        [&] {
            answer = dd->GetDeviceIdentifier(&id, 0);
            return answer == kD3DOk;
        },
        [&](Outcome outcome) {
            EXPECT_NE(outcome, Outcome::kThrew) << "the description let the failure out";
            if (outcome == Outcome::kSucceeded) {
                EXPECT_EQ(id.vendorId, 0x10deu);
                EXPECT_EQ(id.deviceId, 0x2184u);
                EXPECT_EQ(id.subSysId, 0x3fffu);
            } else if (outcome == Outcome::kFailed) {
                EXPECT_EQ(answer, kEOutOfMemory);
                EXPECT_EQ(id.vendorId, 0u) << "a description that failed names a card";
            }
        });
    EXPECT_GT(tally.failed, 0u);
    std::printf("driver's card ids: %s\n", ::testing::PrintToString(tally).c_str());
}

} // namespace
