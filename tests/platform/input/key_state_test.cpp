#include "os/key_state.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "at_scope_end.h"
#include "platform/desktop/desktop_hooks.h"

namespace {

constexpr int32 kHeld = static_cast<int32>(0xFFFF8000u);

TEST(KeyState, MapsVirtualKeysToTheInputThatHoldsThem) {
    struct Case {
        int key;
        bool platform::InputState::*field;
        int32 whenSet;
    };
    const Case cases[] = {
        {1, &platform::InputState::leftButton, kHeld},   {2, &platform::InputState::rightButton, kHeld},
        {4, &platform::InputState::middleButton, kHeld}, {16, &platform::InputState::shift, kHeld},
        {17, &platform::InputState::control, kHeld},     {18, &platform::InputState::alt, kHeld},
        {20, &platform::InputState::capsLock, 1},        {144, &platform::InputState::numLock, 1},
    };
    for (const Case& c : cases) {
        platform::InputState only;
        only.*c.field = true;
        EXPECT_EQ(platform::KeyStateFromInput(c.key, only), c.whenSet) << "key " << c.key;
        EXPECT_EQ(platform::KeyStateFromInput(c.key, platform::InputState{}), 0) << "key " << c.key;
        // Every other listed key stays clear when only this input is set.
        for (const Case& other : cases) {
            if (other.key != c.key) {
                EXPECT_EQ(platform::KeyStateFromInput(other.key, only), 0) << c.key << " vs " << other.key;
            }
        }
    }

    platform::InputState all;
    all.shift = all.control = all.alt = all.capsLock = all.numLock = true;
    all.leftButton = all.rightButton = all.middleButton = true;
    for (const int key : {0, 3, 5, 15, 19, 65, 145, 255, 256, -1})
        EXPECT_EQ(platform::KeyStateFromInput(key, all), 0) << "unlisted key " << key;
}

TEST(KeyState, EventStateIsTheRecordedOneAndAsyncStateIsLive) {
    platform::InputState recorded;
    recorded.shift = true;
    recorded.numLock = true;
    const platform::InputState before = platform::EventInputState();
    platform::SetEventInputState(recorded);
    SDL_SetModState(static_cast<SDL_Keymod>(KMOD_LCTRL | KMOD_CAPS));

    EXPECT_EQ(GetKeyState(16), kHeld);
    EXPECT_EQ(GetKeyState(144), 1);
    EXPECT_EQ(GetKeyState(17), 0) << "the live control key is not part of the recorded event";
    EXPECT_EQ(GetKeyState(20), 0);

    EXPECT_EQ(GetAsyncKeyState(17), kHeld);
    EXPECT_EQ(GetAsyncKeyState(20), 1);
    EXPECT_EQ(GetAsyncKeyState(16), 0);
    EXPECT_EQ(GetAsyncKeyState(144), 0);

    SDL_SetModState(KMOD_NONE);
    platform::SetEventInputState(before);
}

// The live state below the platform comes from the reader the platform installs: nothing is held
// without one, and the installed reader's answer is what GetAsyncKeyState reports.
TEST(KeyState, TheLiveStateIsTheInstalledReaders) {
    const AtScopeEnd restoreReader([] { platform::InstallDesktopHooks(); });
    platform::SetLiveInputSource([] {
        platform::InputState held;
        held.shift = held.capsLock = true;
        return held;
    });
    EXPECT_EQ(GetAsyncKeyState(16), kHeld);
    EXPECT_EQ(GetAsyncKeyState(20), 1);
    EXPECT_EQ(GetAsyncKeyState(17), 0);
    platform::SetLiveInputSource(nullptr);
    EXPECT_EQ(GetAsyncKeyState(16), 0);
    EXPECT_EQ(GetAsyncKeyState(20), 0);
}

// The desktop's reader of the live state is SDL's: its modifiers as they are this moment, the lock
// keys as on (1) and the others as held.
TEST(KeyState, TheDesktopsReaderIsSdlsStateOfThisMoment) {
    platform::InstallDesktopHooks();
    const AtScopeEnd noModifiers([] { SDL_SetModState(KMOD_NONE); });
    SDL_SetModState(static_cast<SDL_Keymod>(KMOD_LCTRL | KMOD_CAPS));
    EXPECT_TRUE(platform::SdlLiveInputState().control);
    EXPECT_EQ(GetAsyncKeyState(17), kHeld);
    EXPECT_EQ(GetAsyncKeyState(20), 1);
    EXPECT_EQ(GetAsyncKeyState(16), 0);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(GetAsyncKeyState(17), 0);
}

} // namespace
