#include "gdriver/standard_vertex_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace nJNKorGL;

namespace {

TEST(StandardVertexFormats, EveryStandardCodePacksAndStridesAsBothForms) {
    struct Case {
        uint32 code;
        uint32 packed;
        uint32 stride;
    };
    const Case cases[] = {
        {1, 0x80000101, 16},  {2, 0x80004001, 20},  {3, 0x80008001, 28},  {10, 0x80004101, 24},
        {11, 0x80008101, 32}, {32, 0x80000001, 12}, {33, 0x80000041, 24}, {34, 0x80000141, 28},
        {35, 0x80004041, 32}, {36, 0x80008041, 40}, {37, 0x80004141, 36}, {38, 0x80008141, 44},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackStandardVertexFormat(eGDVertexFormat(c.code)), c.packed) << c.code;
        EXPECT_EQ(PackStandardVertexFormat(eGDVertexFormat(c.packed)), c.packed) << c.code;
        EXPECT_EQ(StandardVFStride(eGDVertexFormat(c.code)), c.stride) << c.code;
        EXPECT_EQ(StandardVFStride(eGDVertexFormat(c.packed)), c.stride) << "packed " << c.code;
    }
    for (uint32 none : {0u, 4u, 9u, 12u, 31u, 39u, 1000u}) {
        EXPECT_EQ(PackStandardVertexFormat(eGDVertexFormat(none)), 0u) << none;
        EXPECT_EQ(StandardVFStride(eGDVertexFormat(none)), 0u) << none;
    }
}

TEST(StandardVertexFormats, ElementListsPackByKind) {
    const eGDElementType full[] = {kGDElementPosition, kGDElementColor, kGDElementTexCoord, kGDElementTexCoord};
    EXPECT_EQ(MakeStandardVertexFormat(4, full), 0x80008101u);
    // The order of the list does not matter, only the counts.
    const eGDElementType shuffled[] = {kGDElementTexCoord, kGDElementNormal, kGDElementPosition};
    EXPECT_EQ(MakeStandardVertexFormat(3, shuffled), 0x80004041u);
    EXPECT_EQ(MakeStandardVertexFormat(0, nullptr), 0x80000000u);
}

TEST(StandardVertexFormats, OffsetsAndCountsOfElements) {
    struct Case {
        uint32 format;
        eGDElementType kind;
        uint32 index;
        uint32 offset;
    };
    const Case offsets[] = {
        {11, kGDElementTexCoord, 1, 24}, {38, kGDElementColor, 0, 24}, {38, kGDElementTexCoord, 0, 28},
        {38, kGDElementNormal, 0, 12},   {10, kGDElementPosition, 0, 0}, {2, kGDElementTexCoord, 0, 12},
    };
    for (const Case& c : offsets)
        EXPECT_EQ(StandardVFElementOffset(eGDVertexFormat(c.format), c.kind, c.index), c.offset)
            << c.format << " kind " << c.kind;
    EXPECT_EQ(StandardVFNumElements(kGDVertexFormatV3F_2T2F, kGDElementTexCoord), 2u);
    EXPECT_EQ(StandardVFNumElements(kGDVertexFormatV3F, kGDElementNormal), 0u);
    EXPECT_EQ(StandardVFNumElements(kGDVertexFormatV3F_C4UB, eGDElementType(12)), 0u);
    EXPECT_EQ(StandardVFElementSize(kGDElementTexCoord), 8u);
    EXPECT_EQ(StandardVFElementSize(eGDElementType(10)), 0u);
}

TEST(StandardVertexFormats, ExtractElementsReadsEveryStrideIntoAPackedArray) {
    std::vector<sVF_V3F_C4UB_T2F> vertices(17);
    for (uint32 i = 0; i < vertices.size(); ++i)
        vertices[i] = {float(i), float(i) + 0.5f, -float(i), 0xFF000000u | i, float(i) * 2, 7.0f};
    std::vector<float> positions(17 * 3 + 1, -99.0f);
    ExtractElements(17, vertices.data(), positions.data(), kGDVertexFormatV3F_C4UB_T2F, kGDElementPosition, 0);
    for (uint32 i = 0; i < 17; ++i) {
        EXPECT_EQ(positions[i * 3], float(i));
        EXPECT_EQ(positions[i * 3 + 1], float(i) + 0.5f);
        EXPECT_EQ(positions[i * 3 + 2], -float(i));
    }
    EXPECT_EQ(positions[51], -99.0f) << "nothing past the last element";

    std::vector<uint32> colors(17);
    ExtractElements(17, vertices.data(), colors.data(), kGDVertexFormatV3F_C4UB_T2F, kGDElementColor, 0);
    EXPECT_EQ(colors[16], 0xFF000010u);

    // A second texture pair the format does not have is not read.
    std::vector<float> none(4, 1.0f);
    ExtractElements(2, vertices.data(), none.data(), kGDVertexFormatV3F_C4UB_T2F, kGDElementTexCoord, 1);
    EXPECT_EQ(none, std::vector<float>(4, 1.0f));
}

} // namespace
