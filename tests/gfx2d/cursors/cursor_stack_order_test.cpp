#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gfx2d/cursors/cursor_manager.h"
#include "gfx2d/cursors/jn_cursor.h"
#include "ground/auto_ref_count.h"

namespace {

TEST(CursorStack, CallsBeforeInitAndANullCursorChangeNothing) {
    cJNAutoRefCount<cJNCursorManager> manager(new cJNCursorManager);
    cJNAutoRefCount<cJNCursor> mine(new cJNCursor);
    ASSERT_TRUE(manager->AddCursor(mine, 40));
    // Nothing is shown yet, so there is nothing to come back to.
    EXPECT_FALSE(manager->PushAutoCursor(40));
    EXPECT_EQ(manager->GetCursor(), nullptr);
    EXPECT_FALSE(manager->PopAutoCursor());
    EXPECT_EQ(manager->AutoCursorDepth(), 0u);
    ASSERT_TRUE(manager->Init());
    EXPECT_EQ(manager->GetCursor(), manager->GetCursor(1));
    EXPECT_EQ(manager->GetCursor(40), mine.get());

    EXPECT_FALSE(manager->SetCursor(static_cast<cIKWCursor*>(nullptr)));
    EXPECT_EQ(manager->GetCursor(), manager->GetCursor(1)) << "a null cursor leaves the one shown";
    manager->Shutdown();
}

TEST(CursorStack, CursorsRemovedOrReplacedWhileStackedComeBackWhenPopped) {
    cJNAutoRefCount<cJNCursorManager> manager(new cJNCursorManager);
    ASSERT_TRUE(manager->Init());
    cIKWCursor* arrow = manager->GetCursor(1);
    cIKWCursor* watch = manager->GetCursor(15);

    ASSERT_TRUE(manager->PushAutoCursor(15));
    EXPECT_TRUE(manager->RemoveCursor(15)) << "the cursor on screen";
    EXPECT_EQ(manager->GetCursor(15), nullptr);
    EXPECT_EQ(manager->GetCursor(), watch);
    // The arrow waiting on the stack is replaced in the map.
    cJNAutoRefCount<cJNCursor> newArrow(new cJNCursor);
    ASSERT_TRUE(manager->AddCursor(newArrow, 1));
    ASSERT_TRUE(manager->PushAutoCursor(3));
    EXPECT_FALSE(manager->PushAutoCursor(15)) << "no longer in the map";
    EXPECT_EQ(manager->AutoCursorDepth(), 2u);

    ASSERT_TRUE(manager->PopAutoCursor());
    EXPECT_EQ(manager->GetCursor(), watch) << "kept alive by the stack";
    EXPECT_TRUE(watch->IsLoaded());
    ASSERT_TRUE(manager->PopAutoCursor());
    EXPECT_EQ(manager->GetCursor(), arrow) << "the cursor that was shown, not the id's new one";
    EXPECT_TRUE(arrow->IsLoaded());
    EXPECT_FALSE(manager->PopAutoCursor());
    manager->Shutdown();
}

TEST(CursorStack, GuardsEndingOutOfOrderOrAfterTheManagerStillBalance) {
    {
        cJNAutoRefCount<cJNCursorManager> manager(new cJNCursorManager);
        ASSERT_TRUE(manager->Init());
        cIKWCursor* arrow = manager->GetCursor(1);
        auto outer = std::make_unique<cJNAutoCursor>(15);
        auto inner = std::make_unique<cJNAutoCursor>(3);
        ASSERT_TRUE(outer->Pushed());
        ASSERT_TRUE(inner->Pushed());
        outer.reset(); // the first guard ends first
        EXPECT_EQ(manager->AutoCursorDepth(), 1u);
        inner.reset();
        EXPECT_EQ(manager->AutoCursorDepth(), 0u);
        EXPECT_EQ(manager->GetCursor(), arrow);

        // A guard alive when the manager shuts down and its cursors go.
        auto late = std::make_unique<cJNAutoCursor>(17);
        ASSERT_TRUE(late->Pushed());
        manager->Shutdown();
        EXPECT_EQ(manager->GetCursor(), nullptr);
        late.reset(); // finds no manager and pops nothing
        EXPECT_EQ(GetActiveCursorManager(), nullptr);
        // The manager is released here with a cursor still stacked.
    }
    {
        // Released while started, without a shutdown: no guard reaches it afterwards.
        auto* manager = new cJNCursorManager;
        manager->AddRef();
        ASSERT_TRUE(manager->Init());
        ASSERT_TRUE(manager->PushAutoCursor(15));
        manager->Release();
        EXPECT_EQ(GetActiveCursorManager(), nullptr);
        cJNAutoCursor guard;
        EXPECT_FALSE(guard.Pushed());
    }
}

TEST(CursorStack, AManagerReleasedWithoutAStartOrAfterItsShutdownLetsGoOfItsCursors) {
    // The test keeps one reference to each cursor; once the manager is gone it must be the only one.
    const auto onlyOurs = [](cJNCursor* c) {
        const uint32 count = c->AddRef();
        c->Release();
        return count == 2;
    };
    auto* early = new cJNCursor;
    early->AddRef();
    auto* late = new cJNCursor;
    late->AddRef();
    {
        // Cursors added before the start, and the manager released unstarted.
        cJNAutoRefCount<cJNCursorManager> manager(new cJNCursorManager);
        ASSERT_TRUE(manager->AddCursor(early, 40));
        ASSERT_TRUE(manager->SetCursor(static_cast<cIKWCursor*>(early)));
    }
    EXPECT_TRUE(onlyOurs(early));
    {
        // A cursor added and shown after the shutdown, then the manager released.
        cJNAutoRefCount<cJNCursorManager> manager(new cJNCursorManager);
        ASSERT_TRUE(manager->Init());
        manager->Shutdown();
        ASSERT_TRUE(manager->AddCursor(late, 41));
        ASSERT_TRUE(manager->SetCursor(41u));
    }
    EXPECT_TRUE(onlyOurs(late));
    early->Release();
    late->Release();
}

} // namespace

namespace {

// A cursor added again under its own id while the map holds the only reference to it, and the
// stack pushed and popped by hundreds with cursors removed from the map between.
TEST(CursorStack, ACursorAddedAgainUnderItsIdAndHundredsOfPushesKeepTheirCursors) {
    cJNAutoRefCount<cJNCursorManager> manager(new cJNCursorManager);
    ASSERT_TRUE(manager->Init());
    auto* mine = new cJNCursor;
    mine->AddRef();
    ASSERT_TRUE(manager->AddCursor(mine, 40));
    mine->Release(); // the map's reference is the only one
    ASSERT_TRUE(manager->AddCursor(manager->GetCursor(40), 40));
    ASSERT_EQ(manager->GetCursor(40), mine);
    EXPECT_FALSE(mine->IsLoaded()); // still a live cursor
    ASSERT_TRUE(manager->SetCursor(40u));
    ASSERT_TRUE(manager->AddCursor(manager->GetCursor(), 40)) << "the cursor on screen, by itself";
    EXPECT_EQ(manager->GetCursor(), mine);

    cIKWCursor* arrow = manager->GetCursor(1);
    ASSERT_TRUE(manager->SetCursor(1u));
    const uint32 ids[] = {15, 3, 17, 40, 16};
    std::vector<cIKWCursor*> shown{arrow};
    for (uint32 i = 0; i < 500; ++i) {
        ASSERT_TRUE(manager->PushAutoCursor(ids[i % 5])) << i;
        shown.push_back(manager->GetCursor());
    }
    EXPECT_EQ(manager->AutoCursorDepth(), 500u);
    for (uint32 id : {15u, 3u, 40u})
        EXPECT_TRUE(manager->RemoveCursor(id));
    for (uint32 i = 500; i > 0; --i) {
        ASSERT_TRUE(manager->PopAutoCursor()) << i;
        ASSERT_EQ(manager->GetCursor(), shown[i - 1]) << i;
    }
    EXPECT_FALSE(manager->PopAutoCursor());
    EXPECT_EQ(manager->GetCursor(), arrow);
    manager->Shutdown();
}

} // namespace
