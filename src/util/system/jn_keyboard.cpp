#include "util/system/jn_keyboard.h"

#include <cstring>

#include "os/key_state.h"

void cJNKeyboard::ClearKeyboard() {
    std::memset(mDown, 0, sizeof(mDown));
}

bool cJNKeyboard::IsKeyDown(uint32 key, uint32 modifiers) {
    // Through the interface, so that a derived keyboard's answers are used.
    cIKWKeyboard& self = *this;
    return self.IsKeyDown(key) && self.GetCurrentModifierState() == modifiers;
}

uint32 cJNKeyboard::GetCurrentModifierState() {
    cIKWKeyboard& self = *this;
    uint32 state = 0;
    if (self.IsKeyDown(16))
        state |= kJNModifierShift;
    if (self.IsKeyDown(17))
        state |= kJNModifierControl;
    if (self.IsKeyDown(18))
        state |= kJNModifierAlt;
    return state;
}

void cJNKeyboard::ProcessKeyDown(uint32 key) {
    if (key < kKeyCount)
        mDown[key] = 1;
}

void cJNKeyboard::ProcessKeyUp(uint32 key) {
    if (key < kKeyCount)
        mDown[key] = 0;
}

bool cJNKeyboard::IsKeyDownNowStatic(uint32 key) {
    if (key > 0x7FFFFFFF)
        return false;
    return (GetAsyncKeyState(static_cast<int>(key)) & 0x8000) != 0;
}

bool cJNKeyboard::IsToggleKeySetStatic(uint32 key) {
    if (key > 0x7FFFFFFF)
        return false;
    return (GetKeyState(static_cast<int>(key)) & 1) != 0;
}
