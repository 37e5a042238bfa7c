#include "imagelib/core/dravo_host.h"

#include <new>

#include "util/io/jn_file.h"

namespace {

// The largest piece handed to the 32-bit file interface in one call.
constexpr int64 kHostTransferPiece = 0x40000000;
constexpr int64 kHostMaxPosition = 0xFFFFFFFEll;

} // namespace

void* galloc(int64 size) {
    if (size <= 0 || uint64(size) > SIZE_MAX)
        return nullptr;
    return new (std::nothrow) uint8[size_t(size)];
}

int32 gfree(void* pointer) {
    delete[] static_cast<uint8*>(pointer);
    return 1;
}

GSTREAM gopen(const char*) {
    return nullptr;
}

int32 gclose(GSTREAM stream) {
    return stream != nullptr && stream->Close() ? 1 : 0;
}

int64 gread(GSTREAM stream, void* buffer, int64 count) {
    if (stream == nullptr || buffer == nullptr || count <= 0)
        return 0;
    auto* out = static_cast<uint8*>(buffer);
    int64 done = 0;
    while (done < count) {
        uint32 piece = uint32(count - done < kHostTransferPiece ? count - done : kHostTransferPiece);
        const uint32 asked = piece;
        if (!stream->ReadWithCount(out + done, piece))
            break;
        done += piece;
        if (piece < asked)
            break;
    }
    return done;
}

int64 gwrite(GSTREAM stream, const void* buffer, int64 count) {
    if (stream == nullptr || buffer == nullptr || count <= 0)
        return 0;
    const auto* in = static_cast<const uint8*>(buffer);
    int64 done = 0;
    while (done < count) {
        uint32 piece = uint32(count - done < kHostTransferPiece ? count - done : kHostTransferPiece);
        const uint32 asked = piece;
        const bool ok = stream->WriteWithCount(in + done, piece);
        done += piece;
        if (!ok || piece < asked)
            break;
    }
    return done;
}

int32 gseek(GSTREAM stream, int64 position) {
    if (stream == nullptr || position < 0 || position > kHostMaxPosition)
        return 0;
    return stream->SeekToPosition(uint32(position)) == uint32(position) ? 1 : 0;
}

int64 glen(GSTREAM stream) {
    if (stream == nullptr)
        return -1;
    const uint32 length = stream->Length();
    return length == kJNInvalidSize ? -1 : int64(length);
}

int64 gtell(GSTREAM stream) {
    if (stream == nullptr)
        return -1;
    const uint32 position = stream->SeekToRelativePosition(0);
    return position == kJNInvalidSize ? -1 : int64(position);
}
