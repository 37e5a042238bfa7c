#include "gfx2d/blit/alpha_surface_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"
#include "os/file_status.h"
#include "util/io/jn_regular_file.h"

namespace gfx2d {

namespace {

constexpr size_t kInfoHeaderAt = 14;
constexpr size_t kRowsAt = 14 + 40 + 1024;
constexpr uint32 kMaxSide = 16384;
// The largest file the readers take: header and the rows of a largest picture.
constexpr uint64 kMaxFileBytes = kRowsAt + uint64(kMaxSide) * kMaxSide;

int32 LoadSigned32(const uint8* p) {
    return int32(uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24);
}

bool ReadWholeFile(const char* path, std::vector<uint8>& bytes) {
    if (path == nullptr)
        return false;
    // Only a regular file, and without waiting: a named pipe of that name would hold the game.
    std::FILE* file = JNOpenRegularFileToRead(path);
    if (file == nullptr)
        return false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(file, &std::fclose);
    platform::cFileStatus status;
    if (!platform::StatusOfDescriptor(::fileno(file), status) || status.size > kMaxFileBytes)
        return false;
    const size_t size = size_t(status.size);
    bytes.resize(size);
    return std::fread(bytes.data(), 1, size, file) == size;
}

cIKWBuffer* SurfaceFromFile(const char* path, uint32 levels) {
    std::vector<uint8> bytes;
    if (!ReadWholeFile(path, bytes))
        return nullptr;
    cEightBitBitmap bitmap;
    std::string error;
    if (!ParseEightBitBitmap(bytes.data(), bytes.size(), bitmap, error))
        return nullptr;
    if (levels) {
        const uint32 step = 256 / levels;
        for (uint8& b : bitmap.rows)
            b = uint8(b / step);
    }
    cJNAutoRefCount<cKWBuffer> buffer(new cKWBuffer);
    if (!buffer->Init(bitmap.width, bitmap.height, cKWBufferColorType(cKWBufferColorType::kColorType8Bit, 8)))
        return nullptr;
    if (buffer->Lock(0x8040)) {
        for (uint32 r = 0; r < bitmap.height; ++r)
            std::memcpy(buffer->GetColorSurfaceBits() + intptr_t(buffer->GetColorSurfaceStride()) * r,
                        bitmap.rows.data() + size_t(r) * bitmap.width, bitmap.width);
        buffer->Unlock(0x8040);
    }
    cKWBuffer* out = buffer;
    out->AddRef();
    return out;
}

} // namespace

bool ParseEightBitBitmap(const uint8* data, size_t size, cEightBitBitmap& bitmap, std::string& error) {
    if (data == nullptr || size < kRowsAt) {
        error = "shorter than the bitmap headers and colour table";
        return false;
    }
    const int32 width = LoadSigned32(data + kInfoHeaderAt + 4);
    const int32 height = LoadSigned32(data + kInfoHeaderAt + 8);
    if (width < 1 || height < 1 || uint32(width) > kMaxSide || uint32(height) > kMaxSide) {
        error = "width or height outside 1 to 16384";
        return false;
    }
    const uint64 stride = (uint64(width) + 3) & ~uint64(3);
    if (stride * uint64(height) > size - kRowsAt) {
        error = "shorter than the pixel rows it declares";
        return false;
    }
    bitmap.width = uint32(width);
    bitmap.height = uint32(height);
    bitmap.rows.resize(size_t(width) * size_t(height));
    // The file's last row is the picture's top row.
    for (uint32 r = 0; r < bitmap.height; ++r)
        std::memcpy(bitmap.rows.data() + size_t(r) * bitmap.width,
                    data + kRowsAt + size_t(stride) * (bitmap.height - 1 - r), bitmap.width);
    return true;
}

cIKWBuffer* AlphaSurfaceFromFile(const char* path, uint32 levels) {
    if (levels < 1 || levels > 256)
        return nullptr;
    return SurfaceFromFile(path, levels);
}

cIKWBuffer* MaskSurfaceFromFile(const char* path) {
    return SurfaceFromFile(path, 0);
}

} // namespace gfx2d
