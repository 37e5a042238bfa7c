// Message filters removed while a filter pass runs: the removal waits for the pass to end, but the
// filter removed is offered nothing more, whether or not the window is plotted again.
#include <gtest/gtest.h>

#include <functional>

#include "ground/auto_ref_count.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

class CountingFilter : public cIKWWinMessageFilter, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin*, cKWMessage& m) override {
        if (m.type == kMouseMove)
            ++moves;
        if (onMessage)
            onMessage();
        return takes;
    }
    int moves = 0;
    bool takes = false;
    std::function<void()> onMessage;
};

class FilterRemoval : public ToolkitWorld {};

TEST_F(FilterRemoval, AFilterRemovedDuringAPassIsOfferedNothingMore) {
    for (const bool hidden : {false, true}) {
        ProbeWin* w = Add("w", {0, 0, 10, 10});
        if (hidden)
            w->HideWindow();
        cJNAutoRefCount<CountingFilter> self(new CountingFilter);
        cJNAutoRefCount<CountingFilter> first(new CountingFilter);
        cJNAutoRefCount<CountingFilter> later(new CountingFilter);
        cJNAutoRefCount<CountingFilter> twice(new CountingFilter);
        w->AddMessageFilter(first);
        w->AddMessageFilter(self);
        w->AddMessageFilter(later);
        w->AddMessageFilter(twice);
        w->AddMessageFilter(twice);
        // One filter removes itself, the first removes a filter after it and one of a filter
        // added twice; a removal beyond what was added answers false.
        self->onMessage = [&] {
            EXPECT_TRUE(w->RemoveMessageFilter(self));
            EXPECT_FALSE(w->RemoveMessageFilter(self)) << hidden;
            self->onMessage = nullptr;
        };
        first->onMessage = [&] {
            EXPECT_TRUE(w->RemoveMessageFilter(later));
            EXPECT_TRUE(w->RemoveMessageFilter(twice));
            first->onMessage = nullptr;
        };
        cKWMessage move{kMouseMove, 1, 1, 0};
        w->DoMessage(move);
        EXPECT_EQ(first->moves, 1) << hidden;
        EXPECT_EQ(self->moves, 1) << hidden;
        EXPECT_EQ(later->moves, 0) << "removed before its turn came; hidden " << hidden;
        EXPECT_EQ(twice->moves, 1) << "one of its two entries is left; hidden " << hidden;
        for (int i = 0; i < 3; ++i) {
            cKWMessage again{kMouseMove, 1, 1, 0};
            w->DoMessage(again);
        }
        EXPECT_EQ(self->moves, 1) << "a filter removed itself and went on filtering; hidden " << hidden;
        EXPECT_EQ(later->moves, 0) << hidden;
        EXPECT_EQ(twice->moves, 4) << hidden;
        EXPECT_EQ(first->moves, 4) << hidden;
        manager->Plot();
        // Unlinked now (at the plot of a shown window, or at the window's end): the window keeps
        // a reference only to the filters still in place.
        Main()->ChildDelete(w);
        EXPECT_EQ(self->AddRef(), 2u) << hidden;
        self->Release();
    }
}

} // namespace
