// A canvas that writes down every platform input call it receives, one short text per call.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "gfx2d/canvas_platform_input.h"

class RecordingCanvas : public cIKWCanvasPlatformInput {
public:
    RecordingCanvas() { gfx2d::SetCanvasPlatformInput(this); }
    ~RecordingCanvas() { gfx2d::SetCanvasPlatformInput(nullptr); }

    void OnLButtonDown(void*, uint32, int32 x, int32 y, uint32 m) override { Add("LDown", x, y, m); }
    void OnRButtonDown(void*, uint32, int32 x, int32 y, uint32 m) override { Add("RDown", x, y, m); }
    void OnLButtonUp(void*, int32 x, int32 y, uint32 m) override { Add("LUp", x, y, m); }
    void OnRButtonUp(void*, int32 x, int32 y, uint32 m) override { Add("RUp", x, y, m); }
    void OnMouseMove(void*, int32 x, int32 y, uint32 m) override { Add("Move", x, y, m); }
    void OnMouseWheel(void*, int32 x, int32 y, uint32 wheel) override { Add("Wheel", x, y, wheel); }
    void OnKeyDown(void*, uint32 key, uint32, uint32 m) override { Add("KeyDown", key, m); }
    void OnKeyUp(void*, uint32 key, uint32, uint32 m) override { Add("KeyUp", key, m); }
    void OnUnicodeChar(void*, uint32 c, uint32, uint32 m) override { Add("Char", c, m); }
    void OnActivate(void*, uint32 state, void*, uint32) override { Add("Activate", state); }
    void OnPaint(void*, void*) override { calls.push_back("Paint"); }
    void SetLastCursorPosition(int32 x, int32 y) override {
        lastX = x;
        lastY = y;
    }
    bool IsHardwareCursorSet() const override { return hardwareCursor; }

    std::vector<std::string> calls;
    int32 lastX = -1;
    int32 lastY = -1;
    bool hardwareCursor = false;

private:
    void Add(const char* what, int64 a, int64 b = -1, int64 c = -1) {
        char text[96];
        if (c >= 0)
            std::snprintf(text, sizeof text, "%s %lld,%lld %llx", what, (long long)a, (long long)b, (long long)c);
        else if (b >= 0)
            std::snprintf(text, sizeof text, "%s %llx %llx", what, (long long)a, (long long)b);
        else
            std::snprintf(text, sizeof text, "%s %lld", what, (long long)a);
        calls.push_back(text);
    }
};
