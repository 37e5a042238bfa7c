// The game's screen while the graphic system, which is to own it, is not part of the program: the
// 3D driver made through the object model, its video mode chosen from the player's video
// preferences (size, window or full screen), and a cleared frame presented now and then from the
// frame loop. Without a window and OpenGL context start-up fails with a message naming what is
// missing.
#pragma once

#include <chrono>
#include <string>

class cIKWGDriver;

class cVX9PlatformScreen {
public:
    cVX9PlatformScreen() = default;
    ~cVX9PlatformScreen();
    cVX9PlatformScreen(const cVX9PlatformScreen&) = delete;
    cVX9PlatformScreen& operator=(const cVX9PlatformScreen&) = delete;

    // Makes the driver and opens its mode; false with what is missing in `missing`.
    bool Open(std::string& missing);
    // Presents a frame when one is due: at once after opening, then a few times a second.
    void Tick();
    // Back to the desktop; the driver is released.
    void Close();

private:
    cIKWGDriver* mDriver = nullptr;
    std::chrono::steady_clock::time_point mNextFrame{};
};
