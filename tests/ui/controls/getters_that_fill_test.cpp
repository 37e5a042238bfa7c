// Getters that fill an out-parameter answer true and hand back what the matching setter stored,
// the same value the returning form of the getter gives: the line input's outline type and
// highlight alpha, the button's and the static text's font style, the slider's direction.
#include <gtest/gtest.h>

#include <algorithm>

#include "controls_world.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/slider.h"
#include "ui/controls/text/line_input.h"
#include "ui/controls/text/static_text.h"

namespace {

using namespace ctltest;

class GettersThatFill : public ControlsWorld {};

TEST_F(GettersThatFill, EachHandsBackWhatItsSetterStored) {
    cIKWWinLineInputControl* input = Add(new cKWWinLineInput, cJNRect(0, 0, 100, 20));
    cIKWWinBtnControl* button = Add(new cKWWinBtn, cJNRect(0, 30, 100, 50));
    cIKWWinTextControl* text = Add(new cKWWinText, cJNRect(0, 60, 100, 80));
    cIKWWinSliderControl* slider = Add(new cKWWinSlider, cJNRect(0, 90, 100, 110));

    for (const uint32 type : {2u, 0u, 3u}) {
        ASSERT_TRUE(input->SetOutlineType(type));
        uint32 got = 99;
        EXPECT_TRUE(input->GetOutlineType(got));
        EXPECT_EQ(got, type);
        EXPECT_EQ(got, input->GetOutlineType());
    }
    for (const float alpha : {0.25f, 7.0f}) {
        ASSERT_TRUE(input->SetHighlightFillAlpha(alpha));
        float got = -1.0f;
        EXPECT_TRUE(input->GetHighlightFillAlpha(got));
        EXPECT_EQ(got, std::min(alpha, 1.0f)) << "the stored value, clamped";
        EXPECT_EQ(got, input->GetHighlightFillAlpha());
    }
    for (const uint32 style : {0x1234u, 0u}) {
        button->SetFontStyle(style);
        text->SetFontStyle(style);
        uint32 fromButton = 99, fromText = 99;
        EXPECT_TRUE(button->GetFontStyle(fromButton));
        EXPECT_TRUE(text->GetFontStyle(fromText));
        EXPECT_EQ(fromButton, style);
        EXPECT_EQ(fromText, style);
    }
    for (const uint32 direction : {cKWWinSlider::kDirectionHorizontal, cKWWinSlider::kDirectionVertical}) {
        ASSERT_TRUE(slider->SetDirection(direction));
        cIKWWinSlider::tSliderWindowDirection got = 99;
        EXPECT_TRUE(slider->GetDirection(got));
        EXPECT_EQ(got, direction);
    }
}

} // namespace
