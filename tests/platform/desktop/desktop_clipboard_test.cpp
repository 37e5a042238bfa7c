#include "platform/desktop/desktop_clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "os/test_env.h"

namespace {

void ExpectNotAvailable() {
    EXPECT_FALSE(platform::DesktopClipboardAvailable());
    EXPECT_FALSE(platform::DesktopClipboardHasText());
    EXPECT_FALSE(platform::SetDesktopClipboardText("copied"));
    std::string out = "untouched";
    EXPECT_FALSE(platform::GetDesktopClipboardText(out, 1024));
    EXPECT_EQ(platform::ReadDesktopClipboardText(out, 1024), platform::DesktopClipboardRead::kUnavailable)
        << "told from a clipboard that holds no text, which empties the game's";
    EXPECT_EQ(out, "untouched");
}

TEST(DesktopClipboard, NotAvailableWithoutAVideoSubsystem) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    ExpectNotAvailable();
}

// The dummy driver keeps a clipboard inside SDL; it is no desktop, so it is not offered as one.
TEST(DesktopClipboard, NotAvailableOnTheDummyDriver) {
    ScopedEnvironment env;
    env.Set("SDL_VIDEODRIVER", "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ExpectNotAvailable();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
