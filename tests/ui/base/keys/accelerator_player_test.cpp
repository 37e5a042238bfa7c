// Key accelerators as a player meets them: a table whose command opens a dialog, keys pressed
// inside that dialog, and the table changed or swapped while its own command runs.
#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "ui/base/keys/jn_win_key_accelerator.h"
#include "ui/fakes/command_ear.h"
#include "ui/fakes/toolkit_world.h"

namespace {

using namespace uitest;
using namespace nKWWinMsg;

class AcceleratorPlayer : public ToolkitWorld {
protected:
    AcceleratorPlayer() {
        screen.canvas = cJNRect(0, 0, 64, 48);
        ear = new CommandEar;
    }
    ~AcceleratorPlayer() override {
        for (uint32 kind : kinds)
            messages->RemoveNotification(ear, kind);
    }
    void Listen(uint32 kind) {
        messages->AddNotification(ear, kind);
        kinds.push_back(kind);
    }
    cJNAutoRefCount<CommandEar> ear;
    std::vector<uint32> kinds;
};

// The game window's table opens a dialog; inside it the same key reaches the dialog's field, not
// the game's table, even while the game's table is on the stack; the game's table swapped for
// another during the dialog leaves the old one gone and the new one answering afterwards.
TEST_F(AcceleratorPlayer, ACommandThatOpensADialogKeepsTheDialogsKeysAndTheTableMayChangeMeanwhile) {
    ProbeWin* game = Add("game", {0, 0, 64, 48});
    game->handles = false;
    auto* first = new cJNWinKeyAccelerator;
    first->AddRef();
    first->Init();
    first->RegisterAccelerator('O' | nKWAccelKey::kControl, 0x7100);
    game->SetKeyboardAccelerator(first);
    first->Release(); // the game window holds the only reference
    Listen(0x7100);
    Listen(0x7101);
    manager->KWSetFocus(game);

    ProbeWin* dialog = Add("dialog", {10, 10, 40, 40});
    dialog->HideWindow();
    dialog->handles = false;
    uint32 code = 0;
    int opened = 0;
    ear->onMessage = [&](cKWMessage& m) {
        if (m.type != 0x7100 || opened++ != 0)
            return;
        queue.Then([&] {
            ClearJournal();
            // Inside the dialog: the same key goes to the dialog, which has no table.
            EXPECT_FALSE(Press('O', kKeyDown, kFlagControl));
            EXPECT_TRUE(Said("dialog key 79"));
            EXPECT_FALSE(Said("game key 79"));
            // The game swaps its table while the old one's command is still running.
            cJNAutoRefCount<cJNWinKeyAccelerator> second(new cJNWinKeyAccelerator);
            second->Init();
            second->RegisterAccelerator('O' | nKWAccelKey::kControl, 0x7101);
            game->SetKeyboardAccelerator(second);
            manager->EndModal(dialog, 5);
        });
        code = manager->DoModalWin(dialog);
    };
    EXPECT_TRUE(Press('O', kKeyDown, kFlagControl));
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(manager->KWGetFocus(), game);
    EXPECT_TRUE(Press('O', kKeyDown, kFlagControl));
    EXPECT_EQ(ear->heard, (std::vector<uint32>{0x7100, 0x7101}));
}

// A command that registers and removes entries of its own table, its own key among them.
TEST_F(AcceleratorPlayer, ACommandThatRewritesItsOwnTableTakesEffectFromTheNextKey) {
    ProbeWin* game = Add("game", {0, 0, 64, 48});
    game->handles = false;
    cJNAutoRefCount<cJNWinKeyAccelerator> table(new cJNWinKeyAccelerator);
    table->Init();
    table->RegisterAccelerator('M', cKWMessage{0x7200, 1, 2, 3});
    game->SetKeyboardAccelerator(table);
    Listen(0x7200);
    Listen(0x7201);
    manager->KWSetFocus(game);
    std::vector<cKWMessage> got;
    ear->onMessage = [&](cKWMessage& m) {
        got.push_back(m);
        if (m.type == 0x7200) {
            EXPECT_TRUE(table->UnregisterAccelerator('M'));
            for (uint32 k = 0; k < 200; ++k) // enough to move the map's storage
                table->RegisterAccelerator(0x1000 + k, 0x7299);
            table->RegisterAccelerator('M', cKWMessage{0x7201, 4, 5, 6});
        }
    };
    EXPECT_TRUE(Press('M'));
    EXPECT_TRUE(Press('M'));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (cKWMessage{0x7200, 1, 2, 3}));
    EXPECT_EQ(got[1], (cKWMessage{0x7201, 4, 5, 6}));
}

} // namespace
