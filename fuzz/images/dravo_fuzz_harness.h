// The body of the image decoders' fuzz targets: arbitrary bytes go through one module's open, info
// and read for its first frames, each frame into a block of exactly the size the frame description
// gives, so that any write or read outside it is caught; each frame read is written back with the
// same module. A decoder must refuse or decode, never crash, hang or overrun.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/memory_file.h"

namespace dravofuzz {

// Frames past this many pixels take the same paths as small ones; skipping their reads keeps runs
// fast (the size checks themselves are still made by info).
constexpr int64 kMostPixels = int64(1) << 20;
constexpr int32 kMostFrames = 4;

inline void WriteBack(int32 format, const GINFO& info, const uint8* pixels, int32 rowBytes) {
    cMemoryFile out({}, cIKWFile::kAccessWrite);
    DRAVO_setmodule(format);
    GINSTANCE* writer = nullptr;
    if (DRAVO_wopen(&writer, &out, nullptr, 1) == 0)
        return;
    DRAVO_write(writer, &info, pixels, rowBytes);
    DRAVO_wclose(writer);
}

inline int Decode(int32 format, const uint8_t* data, size_t size) {
    cMemoryFile file(std::vector<uint8>(data, data + size), cIKWFile::kAccessRead);
    DRAVO_setmodule(format);
    GINSTANCE* instance = nullptr;
    const int32 frames = DRAVO_open(&instance, &file, nullptr, 1);
    for (int32 frame = 0; frame < frames && frame < kMostFrames; ++frame) {
        DRAVO_setmodule(format);
        GINFO* info = DRAVO_info(instance, frame);
        if (info == nullptr)
            continue;
        const int64 rowBytes = DravoRowBytes(*info);
        if (int64(info->width) * info->height <= kMostPixels && rowBytes > 0) {
            std::unique_ptr<uint8[]> pixels(new uint8[size_t(rowBytes * info->height)]);
            if (DRAVO_read(instance, info, pixels.get(), int32(rowBytes)) != 0)
                WriteBack(format, *info, pixels.get(), int32(rowBytes));
        }
        gfree(info);
    }
    if (instance != nullptr) {
        DRAVO_setmodule(format);
        DRAVO_close(instance);
    }
    return 0;
}

} // namespace dravofuzz
