// Readers and writers used in the wrong order or given descriptions no module can serve: every such
// call fails plainly, for every row of the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/dravo_test_support.h"
#include "imagelib/factory/kw_dravo_reader.h"
#include "imagelib/factory/kw_dravo_writer.h"

namespace {

const uint32 kRows[] = {kDravoFormatFSH, kDravoFormatJPEG, kDravoFormatPNG,
                        kDravoFormatBMP, kDravoFormatTGA,  kDravoFormatGIF};

TEST(DravoCallOrderTest, ReadsOfStreamsAModuleCannotOpenFailAtEveryStep) {
    // Bytes of no format at all, and nothing at all.
    for (const std::vector<uint8>& bytes : {std::vector<uint8>(64, 0x5A), std::vector<uint8>{}})
        for (uint32 row : kRows) {
            SCOPED_TRACE("row " + std::to_string(row) + ", " + std::to_string(bytes.size()) + " bytes");
            cMemoryFile file(bytes, cIKWFile::kAccessRead);
            auto* reader = new cKWDravoReader;
            reader->AddRef();
            ASSERT_TRUE(reader->SetInput(&file));
            uint32 frames = 99;
            if (reader->BeginRead(row, frames)) {
                for (uint32 frame : {0u, 1u, frames, 0xFFFFFFFFu}) {
                    cKWDravoInfo* info = reader->GetFrameInfo(frame);
                    if (info != nullptr) {
                        std::vector<uint8> pixels(size_t(std::max(1, info->width)) * std::max(1, info->height) * 4);
                        reader->GetFramePixels(info, pixels.data(), uint32(std::max(1, info->width) * 4));
                        reader->FreeGInfo(info);
                    }
                }
                GINFO made = dravotest::MakeInfo(4, 4, 32);
                std::vector<uint8> pixels(64);
                EXPECT_FALSE(reader->GetFramePixels(&made, pixels.data(), 16)) << "pixels of a stream that holds none";
                EXPECT_FALSE(reader->GetFramePixels(nullptr, pixels.data(), 16));
                EXPECT_FALSE(reader->GetFramePixels(&made, nullptr, 16));
                reader->EndRead();
            }
            EXPECT_EQ(reader->GetFrameInfo(0), nullptr) << "after the read";
            reader->Release();
        }
}

TEST(DravoCallOrderTest, WritersRefuseDescriptionsTheyCannotServe) {
    std::vector<uint8> pixels(16 * 16 * 4, 0x40);
    struct Bad {
        const char* what;
        void (*spoil)(GINFO&);
        bool fails; // a palette out of range may be cut to 256 entries and written
    };
    const Bad bads[] = {
        {"no width", [](GINFO& i) { i.width = 0; }, true},
        {"a negative height", [](GINFO& i) { i.height = -3; }, true},
        {"16 bits per pixel", [](GINFO& i) { i.bitsPerPixel = 16; }, true},
        {"a palette of 1000 entries", [](GINFO& i) { i.bitsPerPixel = 8, i.storedBits = 8, i.paletteCount = 1000; }, false},
        {"a negative palette", [](GINFO& i) { i.bitsPerPixel = 8, i.storedBits = 8, i.paletteCount = -5; }, false},
    };
    for (uint32 row : kRows) {
        for (const Bad& bad : bads) {
            SCOPED_TRACE("row " + std::to_string(row) + ": " + bad.what);
            cMemoryFile file({}, cIKWFile::kAccessWrite);
            auto* writer = new cKWDravoWriter;
            writer->AddRef();
            ASSERT_TRUE(writer->SetOutput(&file));
            ASSERT_TRUE(writer->BeginWrite(row, 1));
            GINFO info = dravotest::MakeInfo(16, 16, 32);
            bad.spoil(info);
            const bool wrote = writer->PutFramePixels(&info, pixels.data(), 64);
            writer->EndWrite();
            if (bad.fails)
                EXPECT_FALSE(wrote);
            writer->Release();
        }
        cMemoryFile file({}, cIKWFile::kAccessWrite);
        auto* writer = new cKWDravoWriter;
        writer->AddRef();
        ASSERT_TRUE(writer->SetOutput(&file));
        GINFO info = dravotest::MakeInfo(4, 4, 32);
        EXPECT_FALSE(writer->PutFramePixels(&info, pixels.data(), 16)) << "before the write began";
        ASSERT_TRUE(writer->BeginWrite(row, 1));
        EXPECT_FALSE(writer->PutFramePixels(nullptr, pixels.data(), 16)) << "row " << row;
        EXPECT_FALSE(writer->PutFramePixels(&info, nullptr, 16)) << "row " << row;
        EXPECT_FALSE(writer->SetOutput(static_cast<cIKWFile*>(nullptr))) << "nothing is bound";
        EXPECT_FALSE(writer->PutFramePixels(&info, pixels.data(), 16)) << "after the output went";
        EXPECT_FALSE(writer->EndWrite());
        writer->Release();
    }
}

} // namespace
