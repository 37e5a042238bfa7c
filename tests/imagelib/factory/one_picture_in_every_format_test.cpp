// One picture stored in every lossless format the game reads, palettised where the format has a
// palette and in 32 bits where it has those, loaded through the image factory into a buffer of
// every colour type: each file gives the same buffer, pixel for pixel. (ARGB4444 is compared among
// files of one depth only: 32-bit frames reach it through the error diffusion, palettes through
// their colours' top four bits.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"
#include "imagelib/dravo_test_support.h"
#include "imagelib/factory/kw_dravo_factory.h"

namespace onepictureineveryformat {

using dravotest::Frame;

// The palettised picture in 32 bits.
Frame Expanded(const Frame& flat) {
    Frame deep;
    deep.info = dravotest::MakeInfo(flat.info.width, flat.info.height, 32, flat.info.alphaBits);
    deep.rowBytes = flat.info.width * 4;
    deep.pixels.resize(size_t(deep.rowBytes) * size_t(flat.info.height));
    for (int32 y = 0; y < flat.info.height; ++y)
        for (int32 x = 0; x < flat.info.width; ++x)
            reinterpret_cast<ARGB*>(deep.pixels.data() + size_t(y) * size_t(deep.rowBytes))[x] =
                flat.Colour(x, y);
    return deep;
}

struct Stored {
    std::string name;
    std::vector<uint8> bytes;
    int32 format;
    bool palette;
};

class OnePictureInEveryFormat : public testing::Test {
protected:
    OnePictureInEveryFormat() : factory(new cKWDravoFactory) { factory->AddRef(); }
    ~OnePictureInEveryFormat() override { factory->Release(); }

    cJNAutoRefCount<cKWBuffer> Load(const Stored& file, int32 type) {
        cJNAutoRefCount<cKWBuffer> buffer(new cKWBuffer);
        cMemoryFile in(file.bytes, cIKWFile::kAccessRead);
        EXPECT_TRUE(factory->LoadFromFile(&in, uint32(file.format), buffer, type))
            << file.name << " into type " << type << ": " << DRAVO_lasterror();
        return buffer;
    }

    // Every file loads into every type as the first one does (into ARGB4444, as the first one of
    // its depth does).
    void ExpectTheSameBuffers(const std::vector<Stored>& files) {
        for (const int32 type : {4, 5, 6, 7, 8, 9}) {
            for (size_t i = 1; i < files.size(); ++i) {
                size_t f = 0;
                while (type == 7 && files[f].palette != files[i].palette)
                    ++f;
                if (f == i)
                    continue;
                const cJNAutoRefCount<cKWBuffer> first = Load(files[f], type);
                const cJNAutoRefCount<cKWBuffer> other = Load(files[i], type);
                ASSERT_EQ(other->Width(), first->Width());
                ASSERT_EQ(other->Height(), first->Height());
                int differences = 0;
                for (int32 y = 0; y < int32(first->Height()); ++y)
                    for (int32 x = 0; x < int32(first->Width()); ++x)
                        if (other->GetPixel(x, y) != first->GetPixel(x, y) && ++differences <= 3)
                            ADD_FAILURE() << files[i].name << " into type " << type << " at " << x << ", "
                                          << y << std::hex << ": " << other->GetPixel(x, y) << ", "
                                          << first->GetPixel(x, y) << " (" << files[f].name << ")";
            }
        }
    }

    static Stored Store(const char* name, int32 format, const Frame& frame) {
        std::string why;
        Stored s{name, dravotest::Encode(format, frame, &why), format, frame.info.bitsPerPixel == 8};
        EXPECT_FALSE(s.bytes.empty()) << name << ": " << why;
        return s;
    }

    cKWDravoFactory* factory;
};

TEST_F(OnePictureInEveryFormat, AnOpaquePictureLoadsAlikeFromEveryFile) {
    const Frame flat = dravotest::Pattern8(19, 11, 40);
    const Frame deep = Expanded(flat);
    ExpectTheSameBuffers({Store("PNG", kDravoFormatPNG, deep), Store("PNG palette", kDravoFormatPNG, flat),
                          Store("BMP", kDravoFormatBMP, deep), Store("BMP palette", kDravoFormatBMP, flat),
                          Store("TGA", kDravoFormatTGA, deep), Store("TGA palette", kDravoFormatTGA, flat),
                          Store("GIF", kDravoFormatGIF, flat), Store("FSH", kDravoFormatFSH, deep),
                          Store("FSH palette", kDravoFormatFSH, flat)});
}

TEST_F(OnePictureInEveryFormat, APictureWithTransparentPixelsLoadsAlikeFromEveryFile) {
    // Transparent or opaque, as a GIF can say it.
    Frame flat = dravotest::Pattern8(13, 9, 12, true);
    for (int32 i = 0; i < 12; ++i)
        flat.info.palette[i].a = i == 3 ? 0 : 255;
    const Frame deep = Expanded(flat);
    ExpectTheSameBuffers({Store("PNG", kDravoFormatPNG, deep), Store("PNG palette", kDravoFormatPNG, flat),
                          Store("BMP", kDravoFormatBMP, deep), Store("TGA", kDravoFormatTGA, deep),
                          Store("GIF", kDravoFormatGIF, flat), Store("FSH", kDravoFormatFSH, deep),
                          Store("BMP palette", kDravoFormatBMP, flat),
                          Store("TGA palette", kDravoFormatTGA, flat),
                          Store("FSH palette", kDravoFormatFSH, flat)});
}

TEST_F(OnePictureInEveryFormat, APictureWithEveryLevelOfAlphaLoadsAlikeFromEveryFileThatHoldsThem) {
    const Frame flat = dravotest::Pattern8(17, 10, 30, true);
    const Frame deep = Expanded(flat);
    ExpectTheSameBuffers({Store("PNG", kDravoFormatPNG, deep), Store("PNG palette", kDravoFormatPNG, flat),
                          Store("BMP", kDravoFormatBMP, deep), Store("BMP palette", kDravoFormatBMP, flat),
                          Store("TGA", kDravoFormatTGA, deep), Store("TGA palette", kDravoFormatTGA, flat),
                          Store("FSH", kDravoFormatFSH, deep), Store("FSH palette", kDravoFormatFSH, flat)});
}

} // namespace onepictureineveryformat
