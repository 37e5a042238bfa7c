// The cost figure beside the pointer: its colour and opacity against the funds, the refund's
// negative text, when it is drawn again, where it stands, and its rising fade with frames of any
// length.
#include "view/vx9_cost_indicator.h"

#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/views/bitmap_window.h"
#include "ui/fakes/fixed_font.h"

namespace {

class CostIndicator : public ctltest::ControlsWorld {
protected:
    CostIndicator() : ControlsWorld(640, 480) {
        font = new uitest::FixedFont(8, 16, 12);
        font->AddRef();
        controls->SetSystemFont(cVX9CostIndicator::kFont, font);
        buffer = new cKWBuffer;
        buffer->AddRef();
        EXPECT_TRUE(buffer->Init(128, 32, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
        window = new cKWWinBMP;
        window->AddRef();
        EXPECT_TRUE(indicator.Attach(Main(), buffer, window));
        indicator.SetAnchor(300, 200);
    }
    ~CostIndicator() override {
        indicator.Detach();
        window->Release();
        buffer->Release();
        controls->SetSystemFont(cVX9CostIndicator::kFont, nullptr);
        font->Release();
    }
    uint32 Native(uint8 r, uint8 g, uint8 b) { return buffer->ConvertRGBAValueToNative(r, g, b, 255); }
    bool Visible() { return window->IsVisible(); }

    uitest::FixedFont* font = nullptr;
    cKWBuffer* buffer = nullptr;
    cKWWinBMP* window = nullptr;
    cVX9CostIndicator indicator;
};

TEST_F(CostIndicator, ColourAndOpacityFollowTheFundsAndARefundIsNegativeAndAffordable) {
    struct Case {
        const char* name;
        int64 cost, amount, funds;
        cVX9CostIndicator::Colour colour;
        uint8 alpha;
        const char* text;
        uint32 rgb;
    };
    const Case cases[] = {
        {"one short is red and opaque", 500, 500, 499, cVX9CostIndicator::kNotAffordable, 255, "500", 0xFF2828},
        {"just enough is yellow at 150", 500, 500, 500, cVX9CostIndicator::kAffordable, 150, "500", 0xFFFF28},
        {"a zero amount is never red", 500, 0, -100000, cVX9CostIndicator::kAffordable, 150, "500", 0xFFFF28},
        {"a refund shows a negative figure", -750, -750, 10, cVX9CostIndicator::kAffordable, 150, "-750", 0xFFFF28},
        {"a refund in debt is still affordable", -750, -750, -5000, cVX9CostIndicator::kAffordable, 150, "-750",
         0xFFFF28},
        {"beyond 32 bits", 5000000000LL, 5000000000LL, 4999999999LL, cVX9CostIndicator::kNotAffordable, 255,
         "5000000000", 0xFF2828},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        indicator.Clear(false);
        font->drawn.clear();
        indicator.Set(c.cost, c.amount, c.funds);
        EXPECT_EQ(indicator.GetState(), cVX9CostIndicator::kShown);
        EXPECT_EQ(indicator.GetColour(), c.colour);
        EXPECT_EQ(indicator.Alpha(), c.alpha);
        EXPECT_TRUE(Visible());
        EXPECT_STREQ(indicator.Text().ToChar(), c.text);
        // Eight outline strokes in black, then the figure in its colour, right-aligned 4 pixels
        // from the buffer's edge.
        ASSERT_EQ(font->drawn.size(), 9u);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(font->drawn[i].colour, Native(0, 0, 0)) << i;
        const auto& figure = font->drawn.back();
        EXPECT_EQ(figure.text, c.text);
        EXPECT_EQ(figure.colour, Native(uint8(c.rgb >> 16), uint8(c.rgb >> 8), uint8(c.rgb)));
        EXPECT_EQ(figure.x, 124 - int32(figure.text.size()) * 8 + 2);
        EXPECT_EQ(figure.y, 2);
    }
}

TEST_F(CostIndicator, TheFigureIsDrawnOnlyWhenCostOrColourChangeAndSitsLeftOfThePointer) {
    indicator.Set(200, 200, 1000);
    const uint32 once = indicator.Renders();
    indicator.Set(200, 200, 1000);
    indicator.Set(200, 200, 5000);
    EXPECT_EQ(indicator.Renders(), once) << "the same cost and colour draw nothing";
    indicator.Set(200, 200, 100);
    EXPECT_EQ(indicator.Renders(), once + 1) << "the colour changed";
    indicator.Set(300, 300, 100);
    EXPECT_EQ(indicator.Renders(), once + 2) << "the cost changed";

    indicator.SetAnchor(400, 300);
    cJNRect area;
    window->GetArea(area);
    EXPECT_EQ(area, cJNRect(400 - 15 - 128, 300 - 15, 400 - 15, 300 - 15 + 32));
}

TEST_F(CostIndicator, AFadeRisesTwoHundredPixelsOverOneAndAHalfSecondsWithLongFramesCapped) {
    indicator.SetAnchor(400, 300);
    indicator.Set(80, 80, 1000);
    font->drawn.clear();
    indicator.Clear(true);
    EXPECT_EQ(indicator.GetState(), cVX9CostIndicator::kFading);
    EXPECT_EQ(indicator.GetColour(), cVX9CostIndicator::kFadingWhite);
    ASSERT_EQ(font->drawn.size(), 9u) << "drawn again, white";
    EXPECT_EQ(font->drawn.back().colour, Native(255, 255, 255));

    // A quarter of the fade: a quarter of the rise, three quarters of the opacity.
    EXPECT_TRUE(indicator.Update(0.375f));
    cJNRect area;
    window->GetArea(area);
    EXPECT_EQ(area.top, 300 - 50 - 15);
    EXPECT_EQ(area.right, 400 - 15);
    EXPECT_EQ(indicator.Alpha(), uint8(255.0f * 1125.0f / 1500.0f));
    // The pointer moving does not take the rising figure with it.
    indicator.SetAnchor(10, 10);
    window->GetArea(area);
    EXPECT_EQ(area.top, 300 - 50 - 15);

    // Frames of a second count half a second each: gone on the third, not the second.
    EXPECT_TRUE(indicator.Update(1.0f));
    EXPECT_TRUE(indicator.Update(1.0f));
    EXPECT_EQ(indicator.GetState(), cVX9CostIndicator::kFading);
    EXPECT_TRUE(Visible());
    EXPECT_TRUE(indicator.Update(1.0f));
    EXPECT_EQ(indicator.GetState(), cVX9CostIndicator::kHidden);
    EXPECT_FALSE(Visible());
    EXPECT_FALSE(indicator.Update(1.0f)) << "nothing moves once hidden";

    // A new cost during a fade shows at once, opaque or at 150; a clear without fade hides at once.
    indicator.Set(80, 80, 1000);
    indicator.Clear(true);
    indicator.Update(0.2f);
    indicator.Set(90, 90, 10);
    EXPECT_EQ(indicator.GetState(), cVX9CostIndicator::kShown);
    EXPECT_EQ(indicator.Alpha(), 255);
    EXPECT_EQ(indicator.RemainingMilliseconds(), 0.0f);
    indicator.Clear(false);
    EXPECT_FALSE(Visible());
    EXPECT_EQ(indicator.GetState(), cVX9CostIndicator::kHidden);
}

TEST_F(CostIndicator, WithoutAFontTheBufferIsClearedAndWithoutAWindowNothingHappens) {
    controls->SetSystemFont(cVX9CostIndicator::kFont, nullptr);
    buffer->Fill(0xFFFFFFFFu, nullptr);
    indicator.Set(10, 10, 100);
    EXPECT_EQ(indicator.GetState(), cVX9CostIndicator::kShown);
    EXPECT_STREQ(indicator.Text().ToChar(), "10");
    EXPECT_EQ(buffer->GetPixel(64, 16), 0u) << "cleared, without text";

    cVX9CostIndicator loose;
    loose.Set(10, 10, 0);
    loose.Clear(true);
    EXPECT_FALSE(loose.Update(0.1f));
    EXPECT_EQ(loose.GetState(), cVX9CostIndicator::kHidden);
    EXPECT_FALSE(loose.Attach(Main(), nullptr, nullptr));
}

} // namespace
