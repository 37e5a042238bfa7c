// Sending messages between windows: a command passed up a five-deep tree by handlers that send it
// on to their parent, windows destroyed or let go of while the command is on its way, stale
// pointers after the set of live windows grew and emptied again, filters installed while a
// message travels, and a window without a manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "ground/auto_ref_count.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;

class WinDispatch : public ToolkitWorld {
protected:
    // main > a > b > c > d > e, each inside the one before; every window but `a` passes a command
    // on to its parent from its handler, as a control tells its panel.
    void BuildChain() {
        cIKWWin* parent = nullptr;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            ProbeWin* w = Add(name, {1, 1, 40, 40}, parent);
            if (parent != nullptr)
                w->onMessage = [](ProbeWin& self) { PassUp(self); };
            chain.push_back(w);
            parent = w;
        }
    }
    static void PassUp(ProbeWin& self) {
        if (self.GetParentWin() != nullptr && self.GetParentWin() != self.GetMainWindow())
            self.SendMsg(self.GetParentWin(), nKWWinMsg::kCommand, 7, 0, 0);
    }
    size_t Position(const std::string& line) const {
        return size_t(std::find(journal.begin(), journal.end(), line) - journal.begin());
    }
    std::vector<ProbeWin*> chain;
};

// A filter that takes commands and notes each one it is offered.
struct CommandTaker : cIKWWinMessageFilter, cJNRefCount {
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin*, cKWMessage& m) override {
        ++offered;
        return m.type == nKWWinMsg::kCommand;
    }
    int offered = 0;
};

TEST_F(WinDispatch, ACommandClimbsTheTreeWindowByWindow) {
    BuildChain();
    ClearJournal();
    cKWMessage m{nKWWinMsg::kCommand, 7, 0, 0};
    EXPECT_TRUE(chain.back()->DoMessage(m));
    EXPECT_EQ(journal, (WinJournal{"e command 7", "d command 7", "c command 7", "b command 7", "a command 7"}));
}

// Windows the command has passed and windows it has yet to reach are destroyed or let go of by a
// handler on the way: each stays whole until every dispatch that holds it is over, the command
// still reaches the windows above, and then they go, the first handler's window last.
TEST_F(WinDispatch, WindowsDestroyedOrReleasedWhileACommandClimbsGoWhenItIsOver) {
    BuildChain();
    ProbeWin* a = chain[0];
    ProbeWin* b = chain[1];
    ProbeWin* c = chain[2];
    ProbeWin* d = chain[3];
    ProbeWin* e = chain[4];
    std::vector<bool> wholeInHandlers;
    c->onMessage = [&](ProbeWin& self) {
        // Closes the branch from b down (b is yet to see the command; d and e are busy with it),
        // and drops d, whose parent held its only reference.
        a->ChildDelete(b);
        EXPECT_TRUE(self.ChildRemove(d));
        PassUp(self);
    };
    b->onMessage = [&](ProbeWin& self) {
        wholeInHandlers.push_back(manager->IsWindowValid(c) && manager->IsWindowValid(d) &&
                                  manager->IsWindowValid(e) && c->GetParentWin() == &self);
        PassUp(self);
    };
    a->onMessage = [&](ProbeWin&) {
        wholeInHandlers.push_back(manager->IsWindowValid(b) && b->GetChildCount() == 1);
    };
    ClearJournal();
    EXPECT_TRUE(e->SendMsg(e, nKWWinMsg::kCommand, 7, 0, 0));
    EXPECT_EQ(wholeInHandlers, (std::vector<bool>{true, true}));
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 5),
              (WinJournal{"e command 7", "d command 7", "c command 7", "b command 7", "a command 7"}));
    for (const char* name : {"b dies", "c dies", "d dies", "e dies"})
        EXPECT_TRUE(Said(name)) << name;
    EXPECT_EQ(journal.back(), "e dies") << "held by the outermost dispatch until it returned";
    EXPECT_LT(Position("a command 7"), Position("d dies")) << "d lives until its own dispatch returns";
    EXPECT_LT(Position("d dies"), Position("b dies")) << "b waits for the outermost dispatch";
    EXPECT_FALSE(Said("a dies"));
    EXPECT_EQ(a->GetChildCount(), 0u);
    EXPECT_EQ(manager->GetCondemnedCount(), 0u);

    // The pointers left behind are refused without being followed.
    for (ProbeWin* gone : {b, c, d, e})
        EXPECT_FALSE(a->SendMsg(gone, nKWWinMsg::kCommand, 8, 0, 0));
}

// A window a dispatch has reached stays until the dispatch ends, also once its own handler has
// returned: let go of later in the dispatch, it is still whole and reachable, its destruction
// waits, and it goes when the dispatch is over, unless somebody took it up again meanwhile.
TEST_F(WinDispatch, AWindowADispatchReachedGoesWhenTheDispatchEndsOrStaysWithWhoeverTookItUp) {
    ProbeWin* sender = Add("sender", {0, 0, 10, 10});
    ProbeWin* early = Add("early", {0, 0, 4, 4});
    ProbeWin* condemned = Add("condemned", {0, 0, 4, 4});
    ProbeWin* taken = Add("taken", {0, 0, 4, 4});
    cIKWWin* takenUp = nullptr;
    std::vector<bool> meanwhile;
    sender->onMessage = [&](ProbeWin& self) {
        for (ProbeWin* w : {early, condemned, taken})
            self.SendMsg(w, nKWWinMsg::kCommand, 1, 0, 0); // their handlers are over after this
        EXPECT_TRUE(Main()->ChildRemove(early));            // its parent held the only reference
        Main()->ChildDelete(condemned);
        EXPECT_TRUE(Main()->ChildRemove(taken));
        taken->AddRef();
        takenUp = taken;
        meanwhile.push_back(manager->IsWindowValid(early) && !Said("early dies"));
        meanwhile.push_back(manager->GetCondemnedCount() == 1 && manager->IsWindowValid(condemned));
        meanwhile.push_back(self.SendMsg(early, nKWWinMsg::kCommand, 2, 0, 0));
    };
    ClearJournal();
    EXPECT_TRUE(sender->SendMsg(sender, nKWWinMsg::kCommand, 9, 0, 0));
    EXPECT_EQ(meanwhile, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(Said("early dies"));
    EXPECT_TRUE(Said("condemned dies"));
    EXPECT_LT(Position("early command 2"), Position("early dies"));
    EXPECT_FALSE(Said("taken dies")) << "somebody took it up again";
    EXPECT_TRUE(manager->IsWindowValid(taken));
    EXPECT_FALSE(sender->SendMsg(early, nKWWinMsg::kCommand, 3, 0, 0));
    EXPECT_EQ(manager->GetCondemnedCount(), 0u);
    takenUp->Release();
    EXPECT_TRUE(Said("taken dies")) << "outside a dispatch the last release destroys at once";
}

// Two windows let go of in a dispatch, the second then taken up by the first as its child: when the
// dispatch ends the first goes and takes the second with it, which must leave the list of windows
// still waiting to go (it had stayed there, and that list was read again after it was freed).
TEST_F(WinDispatch, AWindowWhoseReleaseWaitedGoesWithTheWindowThatTookItUpWhenTheDispatchEnds) {
    ProbeWin* sender = Add("sender", {0, 0, 10, 10});
    ProbeWin* box = Add("box", {0, 0, 8, 8});
    ProbeWin* item = Add("item", {0, 0, 4, 4});
    sender->onMessage = [&](ProbeWin& self) {
        for (ProbeWin* w : {box, item})
            self.SendMsg(w, nKWWinMsg::kCommand, 1, 0, 0);
        EXPECT_TRUE(Main()->ChildRemove(box)); // both waiting to go, box first
        EXPECT_TRUE(Main()->ChildRemove(item));
        EXPECT_TRUE(box->ChildAdd(item)); // item is box's again
    };
    ClearJournal();
    EXPECT_TRUE(sender->SendMsg(sender, nKWWinMsg::kCommand, 9, 0, 0));
    EXPECT_TRUE(Said("box dies"));
    EXPECT_TRUE(Said("item dies"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "item dies"), 1);
    EXPECT_EQ(Main()->GetChildCount(), 1u);
    EXPECT_TRUE(manager->IsWindowValid(sender));
}

// A window nobody owns (this one lives on the stack) that a dispatch reaches is never destroyed by
// it, also when its handler takes up a reference to it and lets go again.
TEST_F(WinDispatch, AWindowNobodyOwnsIsNotDestroyedByTheDispatchesThatReachIt) {
    ProbeWin* sender = Add("sender", {0, 0, 10, 10});
    ProbeWin loose(journal, "loose");
    loose.onMessage = [](ProbeWin& self) {
        self.AddRef();
        self.Release();
    };
    sender->onMessage = [&](ProbeWin& self) { EXPECT_TRUE(self.SendMsg(&loose, nKWWinMsg::kCommand, 1, 0, 0)); };
    ClearJournal();
    EXPECT_TRUE(sender->SendMsg(sender, nKWWinMsg::kCommand, 2, 0, 0));
    cKWMessage m{nKWWinMsg::kCommand, 3, 0, 0};
    EXPECT_TRUE(loose.DoMessage(m)) << "the first window of a dispatch";
    EXPECT_EQ(journal, (WinJournal{"sender command 2", "loose command 1", "loose command 3"}));
    EXPECT_TRUE(manager->IsWindowValid(&loose));
}

// Most windows keep the window's own DoMessage, and commands and moves reach their handlers
// without it; a window with a DoMessage of its own sees every one of them there.
TEST_F(WinDispatch, AWindowWithADoMessageOfItsOwnSeesEveryCommandAndMoveInIt) {
    ProbeWin* a = Add("a", {0, 0, 40, 40});
    auto* b = Add<PreviewProbeWin>("b", {1, 1, 30, 30}, a);
    ProbeWin* c = Add("c", {1, 1, 20, 20}, b);
    auto* d = Add<PreviewProbeWin>("d", {1, 1, 10, 10}, c);
    for (ProbeWin* w : std::vector<ProbeWin*>{b, c, d})
        w->onMessage = [](ProbeWin& self) { PassUp(self); };
    ClearJournal();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(d->SendMsg(d, nKWWinMsg::kCommand, 7, 0, 0));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a command 7"), 3);
    EXPECT_EQ(b->messagesThroughDoMessage, 3);
    EXPECT_EQ(d->messagesThroughDoMessage, 3);
    // Moves at the same point after the first go straight down the way it found.
    d->onMessage = nullptr;
    const auto move = [this] {
        cKWMessage m{nKWWinMsg::kMouseMove, 5, 5, 0};
        manager->ProcessMouseMessage(m);
    };
    move();
    const int before = d->messagesThroughDoMessage;
    move();
    move();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "d move 2,2"), 3);
    EXPECT_EQ(d->messagesThroughDoMessage, before + 2);
}

// A window whose class adds it to a tree while the window is still being made is told apart once
// it is whole: a DoMessage of its own, which the part that added it lacks, sees its commands.
TEST_F(WinDispatch, AWindowThatJoinedATreeWhileBeingMadeTakesMessagesThroughItsOwnDoMessage) {
    struct Joiner : cKWWin {
        explicit Joiner(cIKWWin* parent) { parent->ChildAdd(this); }
    };
    struct Counted : Joiner {
        using Joiner::Joiner;
        bool DoMessage(cKWMessage& m) override {
            ++seen;
            return cKWWin::DoMessage(m);
        }
        int seen = 0;
    };
    ProbeWin* sender = Add("sender", {0, 0, 10, 10});
    auto* counted = new Counted(Main());
    sender->onMessage = [&](ProbeWin& self) { self.SendMsg(counted, nKWWinMsg::kCommand, 1, 0, 0); };
    EXPECT_TRUE(sender->SendMsg(sender, nKWWinMsg::kCommand, 2, 0, 0));
    EXPECT_EQ(counted->seen, 1);
}

TEST_F(WinDispatch, StalePointersAreRefusedAfterTheLiveSetGrewAndEmptiedAgain) {
    // Enough windows to make the live set grow several times, then most of them destroyed again,
    // which leaves long runs in the table; the survivors stay reachable, the rest are refused.
    std::vector<ProbeWin*> windows;
    for (int i = 0; i < 300; ++i)
        windows.push_back(Add("w" + std::to_string(i), {0, 0, 4, 4}));
    std::vector<cIKWWin*> gone;
    std::vector<ProbeWin*> kept;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (i % 7 == 3) {
            kept.push_back(windows[i]);
        } else {
            gone.push_back(windows[i]);
            Main()->ChildDelete(windows[i]);
        }
    }
    ASSERT_EQ(Main()->GetChildCount(), kept.size());
    ProbeWin* sender = kept.front();
    ClearJournal();
    for (cIKWWin* stale : gone)
        EXPECT_FALSE(sender->SendMsg(stale, nKWWinMsg::kCommand, 1, 0, 0));
    EXPECT_TRUE(journal.empty());
    for (ProbeWin* live : kept)
        EXPECT_TRUE(sender->SendMsg(live, nKWWinMsg::kCommand, 2, 0, 0)) << live->name;
    EXPECT_EQ(journal.size(), kept.size());
    EXPECT_FALSE(sender->SendMsg(nullptr, nKWWinMsg::kCommand, 3, 0, 0));
}

// A filter takes effect with the next message the window receives, also when it is installed by
// a handler while a command climbs the tree; removed, it lets messages through again.
TEST_F(WinDispatch, AFilterInstalledWhileACommandClimbsStopsItAtItsWindow) {
    BuildChain();
    cJNAutoRefCount<CommandTaker> taker(new CommandTaker);
    ProbeWin* b = chain[1];
    ProbeWin* d = chain[3];
    d->onMessage = [&](ProbeWin& self) {
        b->AddMessageFilter(taker); // above: the command meets it on this climb
        self.AddMessageFilter(taker); // this window's own: the next message meets it
        PassUp(self);
    };
    ClearJournal();
    EXPECT_TRUE(chain.back()->SendMsg(chain.back(), nKWWinMsg::kCommand, 7, 0, 0));
    EXPECT_EQ(journal, (WinJournal{"e command 7", "d command 7", "c command 7"}));
    EXPECT_EQ(taker->offered, 1);

    d->onMessage = [](ProbeWin& self) { PassUp(self); };
    ClearJournal();
    EXPECT_TRUE(chain.back()->SendMsg(chain.back(), nKWWinMsg::kCommand, 7, 0, 0));
    EXPECT_EQ(journal, (WinJournal{"e command 7"})) << "d's own filter takes it now";
    EXPECT_EQ(taker->offered, 2);

    EXPECT_TRUE(d->RemoveMessageFilter(taker));
    EXPECT_TRUE(b->RemoveMessageFilter(taker));
    ClearJournal();
    EXPECT_TRUE(chain.back()->SendMsg(chain.back(), nKWWinMsg::kCommand, 7, 0, 0));
    EXPECT_EQ(journal, (WinJournal{"e command 7", "d command 7", "c command 7", "b command 7", "a command 7"}));
    EXPECT_EQ(taker->offered, 2);
}

TEST_F(WinDispatch, AWindowWithoutAManagerHasNoMainWindowAndReachesNoOther) {
    ProbeWin* other = Add("other", {0, 0, 4, 4});
    {
        ProbeWin alone(nullptr, nullptr, journal, "alone");
        EXPECT_EQ(alone.GetMainWindow(), nullptr);
        EXPECT_EQ(alone.GetCursorManager(), nullptr);
        EXPECT_FALSE(alone.IsWindowValid(other));
        EXPECT_FALSE(alone.SendMsg(other, nKWWinMsg::kCommand, 1, 0, 0));
        EXPECT_FALSE(alone.SendMsg(&alone, nKWWinMsg::kCommand, 1, 0, 0));
        ClearJournal();
        cKWMessage m{nKWWinMsg::kCommand, 2, 0, 0};
        EXPECT_TRUE(alone.DoMessage(m));
        EXPECT_EQ(journal, (WinJournal{"alone command 2"}));
        // Given a manager later, it reads that manager's state.
        alone.SetWindowManager(manager);
        EXPECT_EQ(alone.GetMainWindow(), Main());
        EXPECT_TRUE(alone.SendMsg(other, nKWWinMsg::kCommand, 3, 0, 0));
        alone.SetWindowManager(nullptr);
        EXPECT_FALSE(alone.SendMsg(other, nKWWinMsg::kCommand, 4, 0, 0));
        EXPECT_EQ(alone.GetMainWindow(), nullptr);
    }
    EXPECT_TRUE(manager->IsWindowValid(other));
}

} // namespace

namespace {

// A filter that lets every message through and counts them.
struct PassingFilter : cIKWWinMessageFilter, cJNRefCount {
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWWin*, cKWMessage&) override {
        ++offered;
        return false;
    }
    int offered = 0;
};

// A window with a filter that lets go of its last owner in its own handler stays whole until its
// handler and its filter pass are over, then goes: whether it opened the dispatch or a climb
// reached it. One nobody owns is never destroyed that way.
TEST_F(WinDispatch, AFilteredWindowLetGoOfInItsOwnHandlerGoesWhenItsMessageIsOver) {
    cJNAutoRefCount<PassingFilter> filter(new PassingFilter);
    for (bool opens : {true, false}) {
        ProbeWin* panel = Add("panel", {0, 0, 20, 20});
        ProbeWin* lone = Add("lone", {1, 1, 10, 10}, panel);
        lone->AddMessageFilter(filter);
        bool wholeAfterRemove = false;
        lone->onMessage = [&](ProbeWin& self) {
            EXPECT_TRUE(panel->ChildRemove(&self)); // the parent held the only reference
            wholeAfterRemove = manager->IsWindowValid(&self) && !Said("lone dies");
            if (!opens)
                PassUp(self);
        };
        ClearJournal();
        cKWMessage m{nKWWinMsg::kCommand, 4, 0, 0};
        if (opens)
            EXPECT_TRUE(lone->DoMessage(m));
        else
            EXPECT_TRUE(panel->SendMsg(lone, nKWWinMsg::kCommand, 4, 0, 0));
        EXPECT_TRUE(wholeAfterRemove) << opens;
        EXPECT_TRUE(Said("lone dies")) << opens;
        EXPECT_LT(Position("lone command 4"), Position("lone dies")) << opens;
        EXPECT_FALSE(manager->IsWindowValid(lone)) << opens;
        Main()->ChildDelete(panel);
    }
    EXPECT_EQ(filter->offered, 2);

    ProbeWin loose(journal, "loose");
    loose.AddMessageFilter(filter);
    loose.onMessage = [](ProbeWin& self) {
        self.AddRef();
        self.Release();
    };
    cKWMessage m{nKWWinMsg::kCommand, 5, 0, 0};
    EXPECT_TRUE(loose.DoMessage(m));
    EXPECT_TRUE(manager->IsWindowValid(&loose));
    EXPECT_EQ(filter->offered, 3);
    EXPECT_TRUE(loose.RemoveMessageFilter(filter));
}

} // namespace
