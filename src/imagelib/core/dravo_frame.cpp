#include "imagelib/core/dravo_frame.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "imagelib/core/dravo_host.h"

namespace {

thread_local char tDravoLastError[160] = "";

} // namespace

const char* DRAVO_lasterror() {
    return tDravoLastError;
}

void DravoClearError() {
    tDravoLastError[0] = '\0';
}

int32 DravoFail(const char* module, const char* text) {
    std::snprintf(tDravoLastError, sizeof tDravoLastError, "%s: %s", module, text);
    return 0;
}

int32 DravoFail(const char* module, const char* text, int64 value) {
    std::snprintf(tDravoLastError, sizeof tDravoLastError, "%s: %s (%lld)", module, text,
                  static_cast<long long>(value));
    return 0;
}

bool DravoCheckFrameSize(const char* module, int64 width, int64 height) {
    if (width < 1 || height < 1) {
        std::snprintf(tDravoLastError, sizeof tDravoLastError, "%s: the picture has no pixels (%lld x %lld)",
                      module, static_cast<long long>(width), static_cast<long long>(height));
        return false;
    }
    if (width > kDravoMaxSide || height > kDravoMaxSide) {
        std::snprintf(tDravoLastError, sizeof tDravoLastError,
                      "%s: a picture of %lld x %lld pixels is over %lld pixels a side", module,
                      static_cast<long long>(width), static_cast<long long>(height),
                      static_cast<long long>(kDravoMaxSide));
        return false;
    }
    if (width * height * 4 > kDravoMaxDecodedBytes) {
        std::snprintf(tDravoLastError, sizeof tDravoLastError,
                      "%s: a picture of %lld x %lld pixels is over %lld MiB decoded", module,
                      static_cast<long long>(width), static_cast<long long>(height),
                      static_cast<long long>(kDravoMaxDecodedBytes >> 20));
        return false;
    }
    return true;
}

GINFO* DravoNewInfo(const char (&code)[4]) {
    auto* info = static_cast<GINFO*>(galloc(sizeof(GINFO)));
    if (info == nullptr)
        return nullptr;
    std::memset(info, 0, sizeof(GINFO));
    std::memcpy(info->code, code, 4);
    info->size = kDravoInfoSize;
    info->version = kDravoVersion;
    return info;
}

void DravoBlackPalette(GINFO& info) {
    for (ARGB& entry : info.palette)
        entry = ARGB{255, 0, 0, 0};
}

GINSTANCE* DravoNewInstance(const char (&code)[4], GSTREAM stream, int32 frames, int32 state) {
    auto* instance = static_cast<GINSTANCE*>(galloc(sizeof(GINSTANCE)));
    if (instance == nullptr)
        return nullptr;
    std::memset(instance, 0, sizeof(GINSTANCE));
    std::memcpy(instance->code, code, 4);
    instance->size = kDravoInstanceRecordSize;
    instance->frames = frames;
    instance->state = state;
    instance->stream = stream;
    return instance;
}

GINSTANCE* DravoNewWriteInstance(GSTREAM stream, int32 state) {
    auto* instance = static_cast<GINSTANCE*>(galloc(sizeof(GINSTANCE)));
    if (instance == nullptr)
        return nullptr;
    std::memset(instance, 0, sizeof(GINSTANCE));
    instance->state = state;
    instance->stream = stream;
    return instance;
}

int32 DravoFreeInstance(GINSTANCE* instance) {
    return gfree(instance);
}

int32 DravoOpenPlainWriteInstance(GINSTANCE** instance, GSTREAM stream, const char*, int32) {
    *instance = DravoNewWriteInstance(stream, 0);
    return *instance != nullptr ? 1 : 0;
}

int32 DravoWriteOnlyFrame(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes,
                          const char* module, const char* text, tDravoFrameWriter writeFrame) {
    if (instance->state != 0)
        return DravoFail(module, text);
    const int32 written = writeFrame(instance, info, pixels, rowBytes);
    if (written != 0)
        ++instance->state;
    return written;
}

int32 DravoCloseOnePictureWriteInstance(GINSTANCE* instance) {
    const bool written = instance->state > 0;
    gfree(instance);
    if (written)
        return 1;
    if (tDravoLastError[0] == '\0')
        DravoFail("image library", "no picture was written");
    return 0;
}

bool DravoFrameMatches(const char* module, const GINFO* info, int32 width, int32 height, int32 bitsPerPixel) {
    if (info == nullptr)
        return DravoFail(module, "no frame description") != 0;
    if (info->width != width || info->height != height || info->bitsPerPixel != bitsPerPixel) {
        std::snprintf(tDravoLastError, sizeof tDravoLastError,
                      "%s: the frame description (%d x %d, %d bits) does not match the picture (%d x %d, %d bits)",
                      module, info->width, info->height, info->bitsPerPixel, width, height, bitsPerPixel);
        return false;
    }
    return true;
}

int64 DravoLeastStoredBytes(const GINFO& info) {
    const bool unpacked = info.packing == 0 && (std::memcmp(info.code, kDravoCodeBMP, 4) == 0 ||
                                                std::memcmp(info.code, kDravoCodeTGA, 4) == 0);
    if (!unpacked || info.width < 1 || info.height < 1 || info.storedBits < 1)
        return 0;
    // Rows of whole bytes; padding and headers only add to this.
    return (int64(info.width) * info.storedBits + 7) / 8 * info.height;
}

bool DravoStreamCanHoldFrame(const char* module, GSTREAM stream, const GINFO& info) {
    const int64 needed = DravoLeastStoredBytes(info);
    const int64 length = glen(stream);
    if (needed == 0 || length < 0 || needed <= length)
        return true;
    std::snprintf(tDravoLastError, sizeof tDravoLastError,
                  "%s: the file of %lld bytes cannot hold the %d x %d picture's %lld bytes of pixels", module,
                  static_cast<long long>(length), info.width, info.height, static_cast<long long>(needed));
    return false;
}

bool DravoPaletteIsGrey(const GINFO& info, int32 count) {
    if (count > kDravoMaxPalette)
        count = kDravoMaxPalette;
    for (int32 i = 0; i < count; ++i) {
        const ARGB& e = info.palette[i];
        if (e.r != e.g || e.g != e.b)
            return false;
    }
    return true;
}

int64 DravoClampedInt(double value, int64 low, int64 high) {
    if (std::isnan(value) || value <= double(low))
        return low;
    if (value >= double(high))
        return high;
    return int64(value);
}
