#include "gfx2d/cursors/jn_cursor.h"

#include <cstdio>
#include <vector>

#include "framework/core/kw_framework_interface.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/cursors/cursor_file.h"
#include "gfx2d/cursors/platform_cursor_flag.h"
#include "gfx2d/hardware/graphics_services.h"
#include "gfx2d/system/kw_graphic_system_interface.h"
#include "platform/desktop/display.h"
#include "util/io/jn_regular_file.h"
#include "util/text/jn_string.h"

namespace {

// Cursor files are a few kilobytes; anything much larger is no cursor.
constexpr long kMaxCursorFile = 1 << 20;

uint32 gCursorsLoaded = 0;

cJNAutoRefCount<cIKWGraphicSystem> FindGraphicSystem() {
    cJNAutoRefCount<cIKWGraphicSystem> found;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->GetSystemService(kKWGraphicSystemServiceID, kIKWGraphicSystemIID, found.AsPPVoidParam());
    return found;
}

} // namespace

cJNCursor::cJNCursor(const cIKWString& path) {
    LoadCursorA(path);
}

cJNCursor::~cJNCursor() {
    mThemeHandle = 0;
    ReleasePicture();
}

void cJNCursor::ReleasePicture() {
    if (mpBuffer) {
        mpBuffer->Release();
        mpBuffer = nullptr;
    }
    if (mPlatformCursor) {
        platform::FreeCursor(mPlatformCursor);
        mPlatformCursor = nullptr;
    }
}

bool cJNCursor::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWUnknownIID && iid != kIKWCursorIID))
        return false;
    *out = static_cast<cIKWCursor*>(this);
    AddRef();
    return true;
}

uint32 cJNCursor::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJNCursor::GetCursorHotSpot(int32& x, int32& y) {
    x = mClickX;
    y = mClickY;
    return true;
}

bool cJNCursor::SetCursorHotSpot(int32 x, int32 y) {
    mClickX = int16(x);
    mClickY = int16(y);
    return true;
}

bool cJNCursor::SetCursorHandle(uint32 handle) {
    mThemeHandle = handle;
    return true;
}

bool cJNCursor::SetCursorBuffer(cIKWBuffer* buffer) {
    if (buffer == mpBuffer)
        return true;
    if (buffer)
        buffer->AddRef();
    if (mpBuffer)
        mpBuffer->Release();
    mpBuffer = buffer;
    return true;
}

bool cJNCursor::ShowCursor(bool show) {
    platform::SetSystemCursorVisible(show);
    return true;
}

bool cJNCursor::LoadCursorA(const cIKWString& path) {
    // Only a regular file, and without waiting: a named pipe of that name would hold the start.
    FILE* file = JNOpenRegularFileToRead(path.ToChar());
    if (file == nullptr) {
        ++gCursorsLoaded;
        mLoadError = "the file does not open";
        return mpBuffer != nullptr;
    }
    std::vector<uint8> bytes;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size >= 0 && size <= kMaxCursorFile && std::fseek(file, 0, SEEK_SET) == 0) {
        bytes.resize(size_t(size));
        if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            bytes.clear();
    }
    std::fclose(file);
    return LoadFromMemory(bytes.data(), bytes.size());
}

bool cJNCursor::LoadFromMemory(const uint8* data, size_t size) {
    char name[32];
    std::snprintf(name, sizeof name, "%u-VX9", ++gCursorsLoaded);
    mName = name;
    mThemeHandle = 0;

    gfx2d::tCursorImage image;
    if (!gfx2d::ReadCursorFile(data, size, image, mLoadError))
        return mpBuffer != nullptr;

    // The picture: a 32-bit buffer of the graphic system (a plain one without it), keyed magenta.
    cIKWBuffer* buffer = nullptr;
    if (auto gs = FindGraphicSystem(); !gs || !gs->CreateBuffer(&buffer))
        buffer = nullptr;
    if (buffer == nullptr) {
        buffer = new cKWBuffer;
        buffer->AddRef();
    }
    if (!buffer->Init(gfx2d::kCursorSide, gfx2d::kCursorSide,
                      cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32))) {
        buffer->Release();
        mLoadError = "no buffer for the picture";
        return mpBuffer != nullptr;
    }
    ReleasePicture();
    mpBuffer = buffer;
    mClickX = image.clickX;
    mClickY = image.clickY;
    const uint32 key = gfx2d::kCursorKeyColor;
    buffer->SetTransparency(key);
    // Pixels of the key colour (those of the mask, and any the picture itself holds) are
    // transparent: alpha 0.
    for (uint32& p : image.pixels)
        if ((p & 0x00FFFFFF) == (key & 0x00FFFFFF))
            p &= 0x00FFFFFF;
    for (uint32 y = 0; y < gfx2d::kCursorSide; ++y)
        for (uint32 x = 0; x < gfx2d::kCursorSide; ++x)
            buffer->SetPixel(int32(x), int32(y), image.pixels[y * gfx2d::kCursorSide + x]);

    // The platform's colour cursor, when it can make one; otherwise the graphic system draws it.
    mPlatformCursor =
        platform::CreateColorCursor(image.pixels, gfx2d::kCursorSide, gfx2d::kCursorSide, mClickX, mClickY);
    return true;
}

bool cJNCursor::ThemeToSystemCursor(uint32 theme, platform::SystemCursor& out) {
    switch (theme) {
    case 0:
        out = platform::SystemCursor::kArrow;
        return true;
    case 4:
        out = platform::SystemCursor::kIBeam;
        return true;
    case 5:
        out = platform::SystemCursor::kCrosshair;
        return true;
    case 7:
        out = platform::SystemCursor::kWait;
        return true;
    case 10:
        out = platform::SystemCursor::kHand;
        return true;
    case 18:
        out = platform::SystemCursor::kNo;
        return true;
    default:
        return false;
    }
}

bool cJNCursor::SetCursor(bool show) {
    if (!show)
        return true;
    bool platformShows = false;
    if (mPlatformCursor)
        platformShows = platform::SetCursor(mPlatformCursor);
    platform::SystemCursor kind;
    if (!platformShows && mThemeHandle != 0 && ThemeToSystemCursor(mThemeHandle - 1, kind))
        platformShows = platform::SetCursor(platform::GetSystemCursor(kind));
    auto gs = FindGraphicSystem();
    if (!platformShows) {
        if (gs && mpBuffer) {
            gs->SetCursorBuffer(mpBuffer, uint32(uint16(mClickX)), uint32(uint16(mClickY)));
        } else {
            // Nothing to draw it from: the platform's arrow.
            platform::SetDefaultCursor();
            platformShows = true;
        }
    }
    gfx2d::SetPlatformCursorShown(platformShows);
    if (platformShows && gs)
        gs->SetCursorBuffer(nullptr, 0, 0);
    return true;
}

// ---- System cursors ----

uint32 cJNSystemCursorW95::ThemeHandleOf(uint32 standardCursor) {
    switch (standardCursor) {
    case 1:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 16:
        return 0 + 1;
    case 2:
        return 5 + 1;
    case 3:
        return 4 + 1;
    case 5:
        return 18 + 1;
    case 15:
        return 7 + 1;
    case 17:
        return 10 + 1;
    default:
        return 0;
    }
}

cJNSystemCursorW95::cJNSystemCursorW95(uint32 standardCursor) {
    mThemeHandle = ThemeHandleOf(standardCursor);
}

cJNSystemCursorW95::~cJNSystemCursorW95() {
    mThemeHandle = 0;
}

cIKWUnknown* KWCOM_CreatecJNCursor() {
    return static_cast<cIKWCursor*>(new cJNCursor);
}
