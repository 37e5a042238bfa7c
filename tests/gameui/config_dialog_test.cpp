// The configuration dialog's resolution list: the display's modes at the current depth from the
// smallest to the largest, the wanted size selected (the last match), and the texts read back.
#include "gameui/vx9_config_dialog.h"

#include <gtest/gtest.h>

namespace {

// The display lists its own modes (largest first) and then the standard sizes it fits; the list
// showed them in that order, 1280 x 1024 above 800 x 600 above 1024 x 768.
TEST(ConfigDialog, ResolutionsAreTheModesOfTheCurrentDepthSmallestFirstWithTheWantedOneSelected) {
    const std::vector<tVX9DisplayMode> modes = {{1280, 1024, 32}, {1280, 960, 32}, {800, 600, 16}, {800, 600, 32},
                                                {1024, 768, 32},  {1280, 1024, 32}};
    int32 selected = 7;
    EXPECT_EQ(VX9ConfigResolutions(modes, 32, 1280, 1024, selected),
              (std::vector<std::string>{"800 x 600", "1024 x 768", "1280 x 960", "1280 x 1024", "1280 x 1024"}));
    EXPECT_EQ(selected, 4) << "the last item of the wanted size";
    EXPECT_EQ(VX9ConfigResolutions(modes, 32, 1024, 768, selected)[size_t(selected)], "1024 x 768");
    EXPECT_EQ(VX9ConfigResolutions(modes, 16, 1280, 1024, selected), (std::vector<std::string>{"800 x 600"}));
    EXPECT_EQ(selected, -1) << "nothing of the wanted size at this depth";
    EXPECT_EQ(VX9ConfigResolutions({{1280, 1024, 32}}, 32, 1280, 1024, selected),
              (std::vector<std::string>{"1280 x 1024"}));
    EXPECT_EQ(selected, 0) << "a display of one mode";
    EXPECT_TRUE(VX9ConfigResolutions({}, 32, 640, 480, selected).empty());
    EXPECT_EQ(selected, -1);
}

TEST(ConfigDialog, ResolutionTextsReadBackOnlyWhole) {
    int32 w = 0, h = 0;
    EXPECT_TRUE(VX9ParseResolution("800 x 600", w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    for (const char* bad : {"", "800", "800 x", "x 600", "800 x 600 extra", "-800 x 600", "0 x 0"}) {
        w = h = 5;
        EXPECT_FALSE(VX9ParseResolution(bad, w, h)) << bad;
        EXPECT_EQ(w, 5) << bad;
    }
}

} // namespace
