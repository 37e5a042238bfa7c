// A scroll of the running city view: its start and end are announced on message server 2, and
// where the renderer keeps no partial copies of its picture the view draws less while it moves and
// gives every render property back once it stops, also when it slows to a stop by itself.
#include <gtest/gtest.h>

#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "app/unowned_target2.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message2.h"
#include "props/rules/vx9_render_properties.h"
#include "render/properties/vx9_render_property_ids.h"
#include "view/vx9_view3d_win.h"

namespace cityviewscroll {

constexpr uint32 kMsgScrollBegin = 0xCAD61E00;
constexpr uint32 kMsgScrollEnd = 0xEAD61E16;

class ScrollEar final : public UnownedTarget2 {
public:
    bool DoMessage(cIKWMessage2* message) override {
        heard.push_back(message->GetType());
        return true;
    }
    std::vector<uint32> heard;
};

class CityViewScrollDetail : public citylife::CityAppTest {
protected:
    void TearDown() override {
        if (QP::spMS2 != nullptr)
            for (uint32 type : {kMsgScrollBegin, kMsgScrollEnd})
                QP::spMS2->RemoveNotification(&ear, type);
        citylife::CityAppTest::TearDown();
    }
    ScrollEar ear;
};

TEST_F(CityViewScrollDetail, AScrollIsAnnouncedAndDrawsLessUntilItStops) {
    ASSERT_NE(MakeCity(), nullptr);
    Run(2);
    auto* view = static_cast<cVX9View3DWin*>(QP::spView3D);
    ASSERT_NE(view, nullptr) << "the city view did not start";
    cIVX9RenderProperties* properties = QP::spRenderProperties;
    ASSERT_NE(properties, nullptr);
    for (uint32 type : {kMsgScrollBegin, kMsgScrollEnd})
        ASSERT_TRUE(QP::spMS2->AddNotification(&ear, type));
    properties->SetBoolValue(kRPNoPartialBackingStoreCopies, true);
    properties->SetBoolValue(kRPRenderShadows, true);
    properties->SetBoolValue(kRPRenderDecals, true);
    properties->SetFloatValue(kRPRenderModelThreshold, 6.0f);
    properties->SetFloatValue(kRPRenderModelThresholdScroll, 20.0f);

    view->SetScrolling(true, 0.0f, 0.5f);
    EXPECT_TRUE(view->IsDetailReduced());
    EXPECT_FALSE(properties->BoolValue(kRPRenderShadows));
    EXPECT_FALSE(properties->BoolValue(kRPRenderDecals));
    EXPECT_FLOAT_EQ(properties->FloatValue(kRPRenderModelThreshold), 20.0f);
    view->SetScrolling(true, 1.0f, 0.7f);
    view->SetScrolling(false, 0.0f, 0.0f);
    EXPECT_FALSE(view->IsDetailReduced());
    EXPECT_TRUE(properties->BoolValue(kRPRenderShadows));
    EXPECT_TRUE(properties->BoolValue(kRPRenderDecals));
    EXPECT_FLOAT_EQ(properties->FloatValue(kRPRenderModelThreshold), 6.0f);
    Run(1);
    EXPECT_EQ(ear.heard, (std::vector<uint32>{kMsgScrollBegin, kMsgScrollEnd})) << "one start, one end";

    // A scroll left to slow down ends in a frame of its own, and gives the properties back there.
    ear.heard.clear();
    view->SetScrolling(true, 0.0f, 0.5f);
    view->ScrollStop();
    for (int i = 0; i < 20 && view->Scrolling().IsScrolling(); ++i)
        Run(1);
    EXPECT_FALSE(view->Scrolling().IsScrolling());
    EXPECT_FALSE(view->IsDetailReduced());
    EXPECT_TRUE(properties->BoolValue(kRPRenderShadows));
    Run(1);
    EXPECT_EQ(ear.heard, (std::vector<uint32>{kMsgScrollBegin, kMsgScrollEnd}));

    // Without the property a scroll is announced but draws as much as ever.
    properties->SetBoolValue(kRPNoPartialBackingStoreCopies, false);
    view->SetScrolling(true, 0.0f, 0.5f);
    EXPECT_FALSE(view->IsDetailReduced());
    EXPECT_TRUE(properties->BoolValue(kRPRenderShadows));
    view->SetScrolling(false, 0.0f, 0.0f);
}

} // namespace cityviewscroll
