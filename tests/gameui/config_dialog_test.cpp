// The configuration dialog's resolution list: the display's modes at the current depth in the
// display's order, the wanted size selected (the last match), and the texts read back.
#include "gameui/vx9_config_dialog.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigDialog, ResolutionsAreTheModesOfTheCurrentDepthWithTheWantedOneSelected) {
    const std::vector<tVX9DisplayMode> modes = {
        {1280, 1024, 32}, {800, 600, 16}, {800, 600, 32}, {1024, 768, 32}, {1280, 1024, 32}};
    int32 selected = 7;
    EXPECT_EQ(VX9ConfigResolutions(modes, 32, 1280, 1024, selected),
              (std::vector<std::string>{"1280 x 1024", "800 x 600", "1024 x 768", "1280 x 1024"}));
    EXPECT_EQ(selected, 3) << "the last item of the wanted size";
    EXPECT_EQ(VX9ConfigResolutions(modes, 16, 1280, 1024, selected), (std::vector<std::string>{"800 x 600"}));
    EXPECT_EQ(selected, -1) << "nothing of the wanted size at this depth";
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
