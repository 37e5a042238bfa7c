// A key accelerator held by a window: every combination of shift, control and alt picks its own
// entry, and a command that closes the window holding the table (and drops the table) while the key
// is being handled leaves nothing behind that the next key could reach.
#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "ui/base/keys/jn_win_key_accelerator.h"
#include "ui/fakes/command_ear.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;

class WindowAccelerator : public ToolkitWorld {
protected:
    WindowAccelerator() {
        accelerator = new cJNWinKeyAccelerator;
        accelerator->Init();
        listener = new CommandEar;
    }
    ~WindowAccelerator() override {
        for (uint32 kind : kinds)
            messages->RemoveNotification(listener, kind);
    }
    void Listen(uint32 kind) {
        messages->AddNotification(listener, kind);
        kinds.push_back(kind);
    }
    bool Press(uint32 kind, uint32 key, uint32 flags) {
        cKWMessage m{kind, key, flags, 1};
        return manager->ProcessKeyboardMessage(m);
    }

    cJNAutoRefCount<cJNWinKeyAccelerator> accelerator;
    cJNAutoRefCount<CommandEar> listener;
    std::vector<uint32> kinds;
};

TEST_F(WindowAccelerator, EachCombinationOfModifiersPicksItsOwnEntryWhateverButtonsAreHeld) {
    using namespace nKWAccelKey;
    // Entry for each of the eight combinations, on press (0x100 + flags) and on release (0x200 + flags).
    for (uint32 flags = 0; flags < 8; ++flags) {
        const uint32 key = 'K' | ((flags & 1) ? kShift : 0) | ((flags & 2) ? kControl : 0) | ((flags & 4) ? kAlt : 0);
        accelerator->RegisterAccelerator(key, 0x100 + flags);
        accelerator->RegisterAccelerator(key | kRelease, 0x200 + flags);
    }
    for (uint32 flags = 0; flags < 8; ++flags) {
        for (uint32 extra : {0x0u, 0x10u, 0x20u, 0x40u, 0x70u, 0xffff0000u}) {
            SCOPED_TRACE(::testing::Message() << "flags " << flags << " extra " << std::hex << extra);
            uint32 id = 0;
            ASSERT_TRUE(accelerator->TestForAccelerator('K', flags | extra, true, id));
            EXPECT_EQ(id, 0x100 + flags);
            ASSERT_TRUE(accelerator->TestForAccelerator('K', flags | extra, false, id));
            EXPECT_EQ(id, 0x200 + flags);
        }
        uint32 keys[4] = {};
        uint32 count = 4;
        EXPECT_EQ(accelerator->GetKeysForAccelerator(0x100 + flags, keys, count), 1u);
    }
    uint32 id = 0;
    EXPECT_FALSE(accelerator->TestForAccelerator('K', 0x8, true, id)) << "an unknown flag is no modifier";
    EXPECT_FALSE(accelerator->TestForAccelerator('L', 0x7, true, id));
}

TEST_F(WindowAccelerator, ACommandThatClosesTheWindowHoldingTheTableEndsTheKeyCleanly) {
    ProbeWin* panel = Add("panel", {0, 0, 40, 30});
    panel->handles = false; // keys go on to the panel's table
    panel->SetKeyboardAccelerator(accelerator);
    accelerator->RegisterAccelerator('W' | nKWAccelKey::kControl, 0x5e1);
    Listen(0x5e1);
    manager->KWSetFocus(panel);
    listener->onMessage = [&](cKWMessage&) {
        // The command closes the panel: its table goes with it.
        cIKWWin* target = manager->KWGetFocus();
        ASSERT_TRUE(manager->IsWindowValid(target));
        target->SetKeyboardAccelerator(nullptr);
        manager->DestroyWindow(target);
    };
    cJNAutoRefCount<cJNWinKeyAccelerator> held = accelerator.get();
    accelerator = nullptr; // the panel and this test hold the table
    held = nullptr;        // now only the panel does

    EXPECT_TRUE(Press(nKWWinMsg::kKeyDown, 'W', 0x2));
    EXPECT_EQ(listener->heard, (std::vector<uint32>{0x5e1}));
    EXPECT_FALSE(manager->IsWindowValid(panel));
    EXPECT_NE(std::find(journal.begin(), journal.end(), "panel dies"), journal.end());

    listener->heard.clear();
    EXPECT_FALSE(Press(nKWWinMsg::kKeyDown, 'W', 0x2)) << "nobody holds the table any more";
    EXPECT_TRUE(listener->heard.empty());
}

} // namespace
