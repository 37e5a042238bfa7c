// Feeds arbitrary bytes to the image library's shape-file module: open (directory, record chains,
// REF, DXT and YUV streams, cube maps, mipmap levels), info and read of the first frames, every
// pixel code, and small frames written back as shape files.
#include <memory>

#include "dravo_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cMemoryFile file(std::vector<uint8>(data, data + size), cIKWFile::kAccessRead);
    DRAVO_setmodule(kDravoFormatFSH);
    GINSTANCE* instance = nullptr;
    const int32 frames = DRAVO_open(&instance, &file, nullptr, 0);
    for (int32 frame = 0; frame < frames && frame < 8; ++frame) {
        GINFO* info = DRAVO_info(instance, frame);
        if (info == nullptr)
            continue;
        const int64 rowBytes = DravoRowBytes(*info);
        if (int64(info->width) * info->height <= dravofuzz::kMostPixels && rowBytes > 0) {
            std::unique_ptr<uint8[]> pixels(new uint8[size_t(rowBytes * info->height)]);
            // Encoding is slower than decoding: only small frames go back through the writer.
            if (DRAVO_read(instance, info, pixels.get(), int32(rowBytes)) != 0 &&
                int64(info->width) * info->height <= 4096)
                dravofuzz::WriteBack(kDravoFormatFSH, *info, pixels.get(), int32(rowBytes));
            DRAVO_setmodule(kDravoFormatFSH);
        }
        gfree(info);
    }
    if (instance != nullptr)
        DRAVO_close(instance);
    return 0;
}
