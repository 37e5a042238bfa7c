#include "platform/desktop/cursors.h"

#include <SDL.h>

#include "platform/desktop/gl_window.h"

namespace platform {

namespace {

bool VideoRunning() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

SDL_Cursor* gSystemCursors[6] = {};

} // namespace

CursorHandle CreateColorCursor(const uint32* argb, int32 width, int32 height, int32 hotX, int32 hotY) {
    if (!VideoRunning() || argb == nullptr || width <= 0 || height <= 0 || width > 256 || height > 256)
        return nullptr;
    // SDL copies the pixels into its cursor; the surface only wraps the caller's memory.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32*>(argb), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr)
        return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    return cursor;
}

void FreeCursor(CursorHandle cursor) {
    if (cursor && VideoRunning())
        SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
}

CursorHandle GetSystemCursor(SystemCursor kind) {
    if (!VideoRunning())
        return nullptr;
    SDL_Cursor** made = gSystemCursors;
    const int i = int(kind);
    if (i < 0 || i >= 6)
        return nullptr;
    if (made[i] == nullptr) {
        static constexpr SDL_SystemCursor kKinds[6] = {SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_IBEAM,
                                                       SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_WAIT,
                                                       SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO};
        made[i] = SDL_CreateSystemCursor(kKinds[i]);
    }
    return made[i];
}

void ReleaseSystemCursors() {
    for (SDL_Cursor*& cursor : gSystemCursors) {
        if (cursor && VideoRunning())
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
}

bool SetCursor(CursorHandle cursor) {
    if (cursor == nullptr || !VideoRunning())
        return false;
    SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
    return true;
}

void SetDefaultCursor() {
    if (VideoRunning())
        if (SDL_Cursor* arrow = SDL_GetDefaultCursor())
            SDL_SetCursor(arrow);
}

bool GetMousePosition(int32& x, int32& y) {
    if (!VideoRunning())
        return false;
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    x = mx;
    y = my;
    // On the picture of the main window, as the mouse events place it.
    int32 top = 0, width = 0, height = 0;
    SDL_Window* focus = SDL_GetMouseFocus();
    if (focus && GetMainWindowPicture(SDL_GetWindowID(focus), top, width, height))
        y -= top;
    return true;
}

} // namespace platform
