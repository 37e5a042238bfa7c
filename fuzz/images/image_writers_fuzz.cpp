// Feeds arbitrary frame descriptions and pixels to the image library's writers: every field a
// caller or a decoded file can hand a writer (depths, channel bits, packing, flags, palette,
// positions, hot spots, animation, names and comments), one to three frames of small sizes with rows
// of their exact length or longer, through each module's wopen, write and wclose. What a writer
// accepts is read back by the same module into a block of exactly the frame's size. A writer must
// refuse or write a file, never crash, hang or overrun what it was given.
#include <algorithm>
#include <memory>
#include <vector>

#include "common/fuzz_byte_reader.h"
#include "dravo_fuzz_harness.h"
#include "imagelib/shapes/shape_format.h"

namespace {

struct tFuzzFrame {
    FSHINFO shape{}; // the standard record first; the shape description's own fields behind it
    std::vector<uint8> pixels;
    int32 rowBytes = 0;
};

void FillText(fuzzbytes::Reader& in, char* text, size_t room) {
    const size_t length = std::min<size_t>(in.Get<uint8_t>() % 24, room - 1);
    for (size_t i = 0; i < length; ++i)
        text[i] = char(in.Get<uint8_t>() | 0x20);
}

tFuzzFrame MakeFrame(fuzzbytes::Reader& in) {
    tFuzzFrame f;
    FSHINFO& shape = f.shape;
    GINFO& info = shape.base;
    const uint8_t kind = in.Get<uint8_t>();
    // The standard record or the shape description (whose own fields are behind it), with or
    // without the shape module's code.
    info.size = (kind & 0x80) != 0 ? kShapeInfoSize : kDravoInfoSize;
    if ((kind & 0x40) != 0)
        std::memcpy(info.code, "SHPI", 4);
    info.version = kDravoVersion;
    info.width = 1 + in.Get<uint8_t>() % 40;
    info.height = 1 + in.Get<uint8_t>() % 40;
    info.bitsPerPixel = (kind & 1) != 0 ? 8 : 32;
    info.storedBits = in.Get<int8_t>();
    info.firstPalette = in.Get<int8_t>();
    info.paletteCount = in.Get<int16_t>() % 300;
    info.formatFlags = in.Get<uint32_t>();
    info.packing = in.Get<int8_t>() % 8;
    info.quality = in.Get<int8_t>();
    info.storedSize = in.Get<int32_t>();
    info.alphaBits = in.Get<int8_t>() % 12;
    info.redBits = in.Get<int8_t>() % 12;
    info.greenBits = in.Get<int8_t>() % 12;
    info.blueBits = in.Get<int8_t>() % 12;
    info.centerX = in.Get<int16_t>();
    info.centerY = in.Get<int16_t>();
    info.xPosition = in.Get<int16_t>();
    info.yPosition = in.Get<int16_t>();
    info.hotSpotCount = in.Get<int16_t>() % 1100;
    for (int32 i = 0; i < 4; ++i) {
        info.hotSpots[i][0] = in.Get<int32_t>();
        info.hotSpots[i][1] = in.Get<int32_t>();
    }
    FillText(in, info.name, sizeof info.name);
    FillText(in, info.comment, sizeof info.comment);
    info.dotsPerInch = float(in.Get<int16_t>());
    info.framesPerSecond = float(in.Get<int8_t>());
    shape.animationCount = in.Get<int8_t>() % 40;
    for (int32 i = 0; i < 4; ++i)
        for (int32 k = 0; k < 4; ++k)
            shape.animation[i][k] = in.Get<int16_t>();
    shape.alignment = in.Get<int8_t>();
    // The entries a palette of that count holds, then the rest of the palette left as it came.
    for (int32 i = 0; i < std::clamp(info.paletteCount, 0, kDravoMaxPalette); ++i) {
        const uint32 v = in.Get<uint32_t>();
        std::memcpy(&info.palette[i], &v, 4);
    }
    const int32 bytes = info.bitsPerPixel / 8;
    f.rowBytes = info.width * bytes + (in.Get<uint8_t>() % 3) * 4;
    f.pixels.resize(size_t(f.rowBytes) * size_t(info.height));
    for (uint8& p : f.pixels)
        p = in.Get<uint8_t>();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzbytes::Reader in{data, size};
    const uint8_t head = in.Get<uint8_t>();
    const int32 format = 1 + head % 6;
    const int32 count = 1 + (head >> 4) % 3;
    std::vector<tFuzzFrame> frames;
    for (int32 i = 0; i < count; ++i)
        frames.push_back(MakeFrame(in));

    cMemoryFile out({}, cIKWFile::kAccessWrite);
    DRAVO_setmodule(format);
    GINSTANCE* writer = nullptr;
    if (DRAVO_wopen(&writer, &out, nullptr, count) == 0)
        return 0;
    bool ok = true;
    for (const tFuzzFrame& f : frames) {
        DRAVO_setmodule(format);
        ok = DRAVO_write(writer, &f.shape.base, f.pixels.data(), f.rowBytes) != 0 && ok;
    }
    DRAVO_setmodule(format);
    ok = DRAVO_wclose(writer) != 0 && ok;
    if (ok) {
        const std::vector<uint8>& bytes = out.Bytes();
        dravofuzz::Decode(format, bytes.data(), bytes.size());
    }
    return 0;
}
