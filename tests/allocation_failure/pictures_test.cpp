// A picture of every format the game reads, decoded through the image factory with one allocation
// after another failing: each load either gives the very pixels a load with memory to spare gives,
// or fails, and lets nothing out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"
#include "imagelib/dravo_test_support.h"
#include "imagelib/factory/kw_dravo_factory.h"

using namespace allocfail;

namespace {

struct PictureCase {
    const char* name;
    int32 format;
    bool palette;
};

class PicturesUnderFailingAllocations : public ::testing::TestWithParam<PictureCase> {};

std::vector<uint32> PixelsOf(cKWBuffer& buffer) {
    std::vector<uint32> pixels;
    for (int32 y = 0; y < int32(buffer.Height()); ++y)
        for (int32 x = 0; x < int32(buffer.Width()); ++x)
            pixels.push_back(buffer.GetPixel(x, y));
    return pixels;
}

TEST_P(PicturesUnderFailingAllocations, ALoadGivesThePictureOrFails) {
    const dravotest::Frame frame =
        GetParam().palette ? dravotest::Pattern8(23, 13, 40, true) : dravotest::Pattern32(23, 13, true);
    std::string why;
    const std::vector<uint8> bytes = dravotest::Encode(GetParam().format, frame, &why);
    ASSERT_FALSE(bytes.empty()) << why;
    const cJNAutoRefCount<cKWDravoFactory> factory(new cKWDravoFactory);

    const auto load = [&](cMemoryFile& in, cKWBuffer& buffer) {
        return factory->LoadFromFile(&in, uint32(GetParam().format), &buffer, 8);
    };
    std::vector<uint32> expected;
    {
        cMemoryFile in(bytes, cIKWFile::kAccessRead);
        cJNAutoRefCount<cKWBuffer> buffer(new cKWBuffer);
        ASSERT_TRUE(load(in, *buffer));
        expected = PixelsOf(*buffer);
    }
    // Each run reads the file from its start into a new buffer, made before the run.
    cMemoryFile in(bytes, cIKWFile::kAccessRead);
    cJNAutoRefCount<cKWBuffer> buffer(new cKWBuffer);
    const Tally tally = WalkAllocations([&] { return load(in, *buffer); },
                                        [&](Outcome outcome) {
                                            EXPECT_NE(outcome, Outcome::kThrew)
                                                << "std::bad_alloc left the image factory";
                                            if (outcome == Outcome::kSucceeded)
                                                EXPECT_TRUE(PixelsOf(*buffer) == expected) << "other pixels";
                                            buffer = cJNAutoRefCount<cKWBuffer>(new cKWBuffer);
                                            in.Open(cIKWFile::kAccessRead, 0, 0);
                                            in.SeekToBegin();
                                        });
    EXPECT_GT(tally.total, 0u);
    std::printf("%s: %s\n", GetParam().name, ::testing::PrintToString(tally).c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, PicturesUnderFailingAllocations,
                         ::testing::Values(PictureCase{"PNG", kDravoFormatPNG, false},
                                           PictureCase{"PNGPalette", kDravoFormatPNG, true},
                                           PictureCase{"BMP", kDravoFormatBMP, false},
                                           PictureCase{"TGA", kDravoFormatTGA, false},
                                           PictureCase{"FSH", kDravoFormatFSH, false},
                                           PictureCase{"FSHPalette", kDravoFormatFSH, true},
                                           PictureCase{"JPEG", kDravoFormatJPEG, false},
                                           PictureCase{"GIF", kDravoFormatGIF, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
