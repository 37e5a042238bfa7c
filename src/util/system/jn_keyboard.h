// Which keys are down: as tracked from the key messages the window manager has processed, and as
// the platform reports them right now. Keys are virtual-key codes: 16 shift, 17 control, 18 alt,
// 20 caps lock, 144 num lock, 145 scroll lock; 1, 2 and 4 the left, right and middle mouse buttons.
#pragma once

#include "ground/types.h"

// Modifier bits of GetCurrentModifierState.
inline constexpr uint32 kJNModifierShift = 1;
inline constexpr uint32 kJNModifierControl = 2;
inline constexpr uint32 kJNModifierAlt = 4;

class cIKWKeyboard {
public:
    virtual void ClearKeyboard() = 0;
    virtual bool IsKeyDown(uint32 key) = 0;
    // Down, and the tracked modifiers are exactly `modifiers`.
    virtual bool IsKeyDown(uint32 key, uint32 modifiers) = 0;
    virtual bool IsKeyDownNow(uint32 key) = 0;
    virtual bool CharIsModifier(uint32 key) = 0;
    virtual uint32 GetCurrentModifierState() = 0;
    virtual bool IsToggleKeySet(uint32 key) = 0;
    virtual void ProcessKeyDown(uint32 key) = 0;
    virtual void ProcessKeyUp(uint32 key) = 0;

protected:
    ~cIKWKeyboard() = default;
};

class cJNKeyboard : public cIKWKeyboard {
public:
    cJNKeyboard() { ClearKeyboard(); }

    void ClearKeyboard() override;
    // Codes from 256 up are never tracked: they read as up and their messages are ignored.
    bool IsKeyDown(uint32 key) override { return key < kKeyCount && mDown[key] != 0; }
    bool IsKeyDown(uint32 key, uint32 modifiers) override;
    bool IsKeyDownNow(uint32 key) override { return IsKeyDownNowStatic(key); }
    bool CharIsModifier(uint32 key) override { return key == 16 || key == 17 || key == 18; }
    uint32 GetCurrentModifierState() override;
    bool IsToggleKeySet(uint32 key) override { return IsToggleKeySetStatic(key); }
    void ProcessKeyDown(uint32 key) override;
    void ProcessKeyUp(uint32 key) override;

    // The platform's live state of a key (bit 15 of its asynchronous key state).
    static bool IsKeyDownNowStatic(uint32 key);
    // Whether caps lock (20) or num lock (144) is on as of the event being processed.
    static bool IsToggleKeySetStatic(uint32 key);

private:
    static constexpr uint32 kKeyCount = 256;
    uint8 mDown[kKeyCount];
};
