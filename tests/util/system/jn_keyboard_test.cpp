#include <gtest/gtest.h>

#include "at_scope_end.h"
#include "os/key_state.h"
#include "util/system/jn_keyboard.h"

TEST(Keyboard, TrackedStateAndModifiers) {
    cJNKeyboard kb;
    kb.ProcessKeyDown(65);
    kb.ProcessKeyDown(65);
    kb.ProcessKeyUp(65);
    EXPECT_FALSE(kb.IsKeyDown(65)) << "a repeated key-down does not need two key-ups";

    kb.ProcessKeyDown(16);
    kb.ProcessKeyDown(17);
    kb.ProcessKeyDown(65);
    EXPECT_EQ(kb.GetCurrentModifierState(), 3u);
    EXPECT_TRUE(kb.IsKeyDown(65, 3));
    EXPECT_FALSE(kb.IsKeyDown(65, 1)) << "modifiers must match exactly";
    kb.ProcessKeyDown(18);
    EXPECT_EQ(kb.GetCurrentModifierState(), 7u);

    kb.ClearKeyboard();
    for (uint32 key = 0; key < 300; ++key)
        EXPECT_FALSE(kb.IsKeyDown(key)) << key;
}

TEST(Keyboard, ModifierCodesAndOutOfRangeKeys) {
    cJNKeyboard kb;
    for (uint32 key : {16u, 17u, 18u})
        EXPECT_TRUE(kb.CharIsModifier(key));
    for (uint32 key : {15u, 19u, 20u, 65u})
        EXPECT_FALSE(kb.CharIsModifier(key));
    kb.ProcessKeyDown(256);
    kb.ProcessKeyDown(0xFFFFFFFF);
    EXPECT_FALSE(kb.IsKeyDown(256));
    EXPECT_FALSE(kb.IsKeyDown(0xFFFFFFFF));
}

TEST(Keyboard, ToggleKeysFollowTheEventBeingProcessed) {
    const platform::InputState saved = platform::EventInputState();
    platform::InputState input;
    input.capsLock = true;
    platform::SetEventInputState(input);
    EXPECT_TRUE(cJNKeyboard::IsToggleKeySetStatic(20));
    EXPECT_FALSE(cJNKeyboard::IsToggleKeySetStatic(144));
    EXPECT_FALSE(cJNKeyboard::IsToggleKeySetStatic(145)) << "scroll lock is never reported";
    input.capsLock = false;
    input.numLock = true;
    platform::SetEventInputState(input);
    cJNKeyboard kb;
    EXPECT_FALSE(kb.IsToggleKeySet(20));
    EXPECT_TRUE(kb.IsToggleKeySet(144));
    platform::SetEventInputState(saved);
}

// A derived keyboard's answers are used by the modifier-aware query.
TEST(Keyboard, ModifierQueryGoesThroughTheInterface) {
    struct AlwaysShift : cJNKeyboard {
        uint32 GetCurrentModifierState() override { return 1; }
    } kb;
    kb.ProcessKeyDown(65);
    EXPECT_TRUE(kb.IsKeyDown(65, 1));
}

// The live query reads whether a key is held now (as the platform's reader of the keyboard, here a
// stand-in, says), not what the key messages said, and a lock key that is merely on does not count
// as held.
platform::InputState gKeyboardTestLiveInput;

TEST(Keyboard, LiveStateIsTheHeldKeysOfThisMoment) {
    const AtScopeEnd noReader([] { platform::SetLiveInputSource(nullptr); });
    platform::SetLiveInputSource([] { return gKeyboardTestLiveInput; });
    gKeyboardTestLiveInput = {};
    gKeyboardTestLiveInput.control = gKeyboardTestLiveInput.capsLock = true;
    cJNKeyboard kb;
    kb.ProcessKeyDown(16);
    EXPECT_TRUE(kb.IsKeyDownNow(17)) << "held now, though no key-down was processed";
    EXPECT_TRUE(cJNKeyboard::IsKeyDownNowStatic(17));
    EXPECT_FALSE(kb.IsKeyDownNow(16)) << "tracked down, but not held now";
    EXPECT_FALSE(cJNKeyboard::IsKeyDownNowStatic(20)) << "caps lock is on, not held";
    EXPECT_FALSE(cJNKeyboard::IsKeyDownNowStatic(65));
    gKeyboardTestLiveInput = {};
    EXPECT_FALSE(cJNKeyboard::IsKeyDownNowStatic(17));
}
