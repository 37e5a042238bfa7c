// The city view's filter and level: the messages around each change, in order with the old and the
// new record, none for the level in force, both for the filter in force; the filter's references.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "framework/messages/message_target2_unknown.h"
#include "ground/auto_ref_count.h"
#include "occupants/filters/view_occupant_filters.h"
#include "view/vx9_view3d_win.h"

namespace {

struct Heard {
    uint32 type;
    const void* old;
    const void* now;
    uint32 oldLevel, newLevel;
    cIVX9OccupantFilter *oldFilter, *newFilter;
};

class Listener final : public cJNMessageTarget2Unknown {
public:
    bool DoMessage(cIKWMessage2* message) override {
        void* face = nullptr;
        if (!message->QueryInterface(kIKWMessage2StandardIID, &face))
            return true;
        auto* standard = static_cast<cIKWMessage2Standard*>(face);
        Heard h{message->GetType(), standard->GetVoid1(), standard->GetVoid2(), 0, 0, nullptr, nullptr};
        const bool level = h.type == kVX9MsgViewLevelWillChange || h.type == kVX9MsgViewLevelDidChange;
        if (level) {
            h.oldLevel = static_cast<const cVX9ViewLevelInformation*>(h.old)->level;
            h.newLevel = static_cast<const cVX9ViewLevelInformation*>(h.now)->level;
        } else {
            h.oldFilter = static_cast<const cVX9ViewFilterInformation*>(h.old)->filter;
            h.newFilter = static_cast<const cVX9ViewFilterInformation*>(h.now)->filter;
        }
        heard.push_back(h);
        standard->Release();
        return true;
    }
    std::vector<Heard> heard;
};

class ViewFilterAndLevel : public ::testing::Test {
protected:
    ViewFilterAndLevel() {
        server = new cKWMessageServer2;
        server->AddRef();
        before = QP::spMS2;
        QP::spMS2 = server;
        listener = new Listener;
        listener->AddRef();
        for (uint32 type : {kVX9MsgViewFilterWillChange, kVX9MsgViewFilterDidChange, kVX9MsgViewLevelWillChange,
                            kVX9MsgViewLevelDidChange})
            server->AddNotification(listener, type);
        view = new cVX9View3DWin;
        view->AddRef();
    }
    ~ViewFilterAndLevel() override {
        view->Release();
        for (uint32 type : {kVX9MsgViewFilterWillChange, kVX9MsgViewFilterDidChange, kVX9MsgViewLevelWillChange,
                            kVX9MsgViewLevelDidChange})
            server->RemoveNotification(listener, type);
        listener->Release();
        QP::spMS2 = before;
        server->Release();
    }
    cKWMessageServer2* server = nullptr;
    cIKWMessageServer2* before = nullptr;
    Listener* listener = nullptr;
    cVX9View3DWin* view = nullptr;
};

TEST_F(ViewFilterAndLevel, ALevelChangeIsAnnouncedTwiceAndTheLevelInForceNotAtAll) {
    EXPECT_EQ(view->GetCurrentViewLevel(), 1u);
    EXPECT_TRUE(view->SetCurrentViewLevel(1));
    cVX9ViewLevelInformation same;
    EXPECT_TRUE(view->SetCurrentViewLevelInfo(same));
    EXPECT_TRUE(listener->heard.empty()) << "the level in force sends nothing";

    EXPECT_TRUE(view->SetCurrentViewLevel(3));
    ASSERT_EQ(listener->heard.size(), 2u);
    EXPECT_EQ(listener->heard[0].type, kVX9MsgViewLevelWillChange);
    EXPECT_EQ(listener->heard[1].type, kVX9MsgViewLevelDidChange);
    for (const Heard& h : listener->heard) {
        EXPECT_EQ(h.oldLevel, 1u);
        EXPECT_EQ(h.newLevel, 3u);
    }
    cVX9ViewLevelInformation info;
    EXPECT_TRUE(view->GetCurrentViewLevelInfo(info));
    EXPECT_EQ(info.level, 3u);
}

TEST_F(ViewFilterAndLevel, AFilterChangeIsAnnouncedTwiceEvenForTheFilterInForceAndHoldsItsFilter) {
    cJNAutoRefCount<cVX9RealisticOccupantFilter> filter(new cVX9RealisticOccupantFilter);
    cVX9ViewFilterInformation info;
    info.filter = filter.get();
    EXPECT_TRUE(view->SetCurrentViewFilterInfo(info));
    EXPECT_TRUE(view->SetCurrentViewFilterInfo(info));
    ASSERT_EQ(listener->heard.size(), 4u);
    const uint32 types[4] = {kVX9MsgViewFilterWillChange, kVX9MsgViewFilterDidChange, kVX9MsgViewFilterWillChange,
                             kVX9MsgViewFilterDidChange};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(listener->heard[i].type, types[i]) << i;
        EXPECT_EQ(listener->heard[i].newFilter, filter.get()) << i;
        EXPECT_EQ(listener->heard[i].oldFilter, i < 2 ? nullptr : filter.get()) << i;
    }
    // The view holds the filter: it outlives the caller's reference; Get adds one for the caller.
    cVX9ViewFilterInformation got;
    EXPECT_TRUE(view->GetCurrentViewFilterInfo(got));
    EXPECT_EQ(got.filter, filter.get());
    const uint32 held = filter->AddRef();
    filter->Release();
    EXPECT_EQ(held, 4u) << "this test's, the view's, the Get's and the AddRef just made";
    got.filter->Release();
    EXPECT_FALSE(view->IsOccupantInViewFilter(nullptr));
}

} // namespace
