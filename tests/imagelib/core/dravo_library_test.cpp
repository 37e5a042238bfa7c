// The format table, the choice of a module by extension and by probing, the host callbacks and the
// checks the dispatch makes before a module sees a frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "imagelib/dravo_test_support.h"

namespace {

using dravotest::Frame;

struct ExtensionCase {
    const char* text;
    int32 row;
    int32 slot;
};

TEST(DravoLibraryTest, TheTableHas48ModulesAndOutOfRangeSelectionsFallToTheNullRow) {
    EXPECT_EQ(DRAVO_modulecount(), 48);
    for (int32 index : {48, 49, -1, 1000}) {
        DRAVO_setmodule(3);
        DRAVO_setmodule(index);
        EXPECT_EQ(DRAVO_getmodule(), 0) << index;
    }
    DRAVO_setmodule(0);
    GMODULEDESC* desc = DRAVO_about();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(std::memcmp(desc->code, "NULL", 4), 0);
    EXPECT_EQ(desc->flags, 0x00080000u);
    EXPECT_STREQ(desc->longName, "Not Dravo");
    gfree(desc);
}

TEST(DravoLibraryTest, EachModuleDescribesItself) {
    struct Row {
        int32 row;
        const char code[4];
        uint32 flags;
        int32 quality;
        const char* firstExtension;
        const char* longName;
    };
    const Row rows[] = {
        {2, {'J', 'P', 'E', 'G'}, 0xD7CD0000, 80, ".jpg", "JPeg"},
        {3, {'G', 'N', 'P', '\0'}, 0xD7C50000, 100, ".png", "Portable Network Graphics"},
        {4, {'.', 'B', 'M', 'P'}, 0xD7C90000, 100, ".bmp", "Windows BMP"},
        {5, {'.', 'T', 'G', 'A'}, 0xD7C90000, 100, ".tga", "Targa"},
        {6, {'.', 'G', 'I', 'F'}, 0xD72D8040, 100, ".gif", "Compuserve GIF"},
    };
    for (const Row& r : rows) {
        DRAVO_setmodule(r.row);
        GMODULEDESC* desc = DRAVO_about();
        ASSERT_NE(desc, nullptr) << r.row;
        EXPECT_EQ(std::memcmp(desc->code, r.code, 4), 0) << r.row;
        EXPECT_EQ(desc->size, 256u);
        EXPECT_EQ(desc->version, 345);
        EXPECT_EQ(desc->flags, r.flags) << r.row;
        EXPECT_EQ(desc->defaultQuality, r.quality) << r.row;
        EXPECT_STREQ(desc->extensions[0], r.firstExtension) << r.row;
        EXPECT_STREQ(desc->longName, r.longName) << r.row;
        gfree(desc);
    }
}

TEST(DravoLibraryTest, ExtensionsChooseTheirModule) {
    const ExtensionCase cases[] = {
        {".JPG", kDravoFormatJPEG, 0},  {"jfif", kDravoFormatJPEG, 2}, {".vst", kDravoFormatTGA, 3},
        {"-png", kDravoFormatPNG, 0},   {"+Gif", kDravoFormatGIF, 0},  {".bmp?x=1", kDravoFormatBMP, 0},
        {".xyz", 0, -1},                {". png", 0, -1},              {"", 0, -1},
        {".FSH", kDravoFormatFSH, 0},
    };
    for (const ExtensionCase& c : cases) {
        DRAVO_setmodule(4);
        int32 slot = -1;
        EXPECT_EQ(DRAVO_findbyextension(c.text, &slot), c.row) << c.text;
        EXPECT_EQ(DRAVO_getmodule(), c.row) << c.text;
        EXPECT_EQ(slot, c.slot) << c.text;
    }
}

TEST(DravoLibraryTest, ProbingPicksTheBestScoreAndChecksTheName) {
    const Frame picture = dravotest::Pattern32(4, 3, false);
    const std::vector<uint8> bmp = dravotest::Encode(kDravoFormatBMP, picture);
    ASSERT_FALSE(bmp.empty());
    cMemoryFile file(bmp, cIKWFile::kAccessRead);
    EXPECT_EQ(DRAVO_gopenstream("picture.bmp", &file), 1);
    EXPECT_EQ(DRAVO_getmodule(), kDravoFormatBMP);
    // A name whose extension is not the module's costs 10 points, but BMP still scores highest.
    EXPECT_EQ(DRAVO_gopenstream("picture.dat", &file), 1);
    EXPECT_EQ(DRAVO_getmodule(), kDravoFormatBMP);

    // Bytes no module recognises choose nothing; the null row's name scores only by name.
    cMemoryFile noise(std::vector<uint8>(64, 0x11), cIKWFile::kAccessRead);
    EXPECT_EQ(DRAVO_gopenstream("noise.bin", &noise), 0);
    EXPECT_EQ(DRAVO_getmodule(), 0);
}

TEST(DravoLibraryTest, LittleEndianFieldsAreOneToFourBytesWide) {
    const uint8 bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_EQ(ggeti(bytes, 1), 0x12u);
    EXPECT_EQ(ggeti(bytes, 3), 0x563412u);
    EXPECT_EQ(ggeti(bytes, 4), 0x78563412u);
    for (int n : {0, -1, 5, 8})
        EXPECT_EQ(ggeti(bytes, n), 0u) << n;
    uint8 out[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    gputi(out, 0xAABBCCDD, 2);
    for (int n : {0, -1, 5, 6})
        gputi(out, 0x01020304, n);
    EXPECT_EQ(std::vector<uint8>(out, out + 6), (std::vector<uint8>{0xDD, 0xCC, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(DravoLibraryTest, StreamsAreNeverOpenedByName) {
    EXPECT_EQ(gopen("/etc/passwd"), nullptr);
    char name[1024] = "";
    EXPECT_EQ(DRAVO_gopenfile("picture", name), nullptr);
    DRAVO_setmodule(5);
    EXPECT_EQ(DRAVO_loadfile("picture.bmp", 0), nullptr);
    EXPECT_EQ(DRAVO_getmodule(), 5) << "the loader restores the module it found";
}

TEST(DravoLibraryTest, HostCallbacksReportShortAndRefusedTransfers) {
    cMemoryFile file({1, 2, 3, 4, 5}, cIKWFile::kAccessReadWrite);
    uint8 buffer[8] = {};
    EXPECT_EQ(gread(&file, buffer, -1), 0);
    EXPECT_EQ(gread(&file, buffer, 8), 5);
    EXPECT_EQ(gtell(&file), 5);
    EXPECT_EQ(gseek(&file, 6), 0) << "a position past a short stream";
    EXPECT_EQ(gseek(&file, int64(1) << 33), 0) << "a position the file interface cannot reach";
    EXPECT_EQ(gseek(&file, 2), 1);
    EXPECT_EQ(gwrite(&file, buffer, -3), 0);
    file.SetWriteLimit(4);
    EXPECT_EQ(gwrite(&file, buffer, 3), 2);
    EXPECT_EQ(glen(&file), 5);
    EXPECT_EQ(glen(nullptr), -1);
    EXPECT_EQ(galloc(0), nullptr);
    EXPECT_EQ(galloc(-5), nullptr);
}

TEST(DravoLibraryTest, ReadAndWriteRefuseFramesTheirRowsCannotHold) {
    const Frame picture = dravotest::Pattern32(8, 2, false);
    const std::vector<uint8> bmp = dravotest::Encode(kDravoFormatBMP, picture);
    cMemoryFile file(bmp, cIKWFile::kAccessRead);
    DRAVO_setmodule(kDravoFormatBMP);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(DRAVO_open(&instance, &file, nullptr, 1), 1);
    GINFO* info = DRAVO_info(instance, 0);
    ASSERT_NE(info, nullptr);
    std::vector<uint8> pixels(64 * 4);
    EXPECT_EQ(DRAVO_read(instance, info, pixels.data(), 31), 0) << "rows shorter than 8 pixels";
    EXPECT_NE(std::string(DRAVO_lasterror()).find("shorter"), std::string::npos) << DRAVO_lasterror();
    info->bitsPerPixel = 16;
    EXPECT_EQ(DRAVO_read(instance, info, pixels.data(), 64), 0);
    info->bitsPerPixel = 32;
    info->width = 9;
    EXPECT_EQ(DRAVO_read(instance, info, pixels.data(), 64), 0) << "a description of another picture";
    EXPECT_NE(std::string(DRAVO_lasterror()).find("does not match"), std::string::npos) << DRAVO_lasterror();
    info->width = 8;
    EXPECT_EQ(DRAVO_read(instance, info, pixels.data(), 32), 1);
    gfree(info);
    EXPECT_EQ(DRAVO_close(instance), 1);
}

TEST(DravoLibraryTest, SizeLimitsAreExplained) {
    EXPECT_TRUE(DravoCheckFrameSize("T", 16384, 4096));
    EXPECT_FALSE(DravoCheckFrameSize("T", 16385, 1));
    EXPECT_NE(std::string(DRAVO_lasterror()).find("16384 pixels a side"), std::string::npos);
    EXPECT_FALSE(DravoCheckFrameSize("T", 16384, 16384));
    EXPECT_NE(std::string(DRAVO_lasterror()).find("256 MiB"), std::string::npos);
    EXPECT_FALSE(DravoCheckFrameSize("T", 0, 5));
    EXPECT_TRUE(DravoCheckFrameSize("T", 8192, 8192));
}

// A stream that takes only the first bytes of a file (a full disk) fails the write, wherever it
// stops taking them: no module reports a file it could not write in full as written.
TEST(DravoLibraryTest, EveryWriterFailsAFileTheStreamCannotTakeInFull) {
    const Frame truecolour = dravotest::Pattern32(40, 24, true);
    const Frame paletted = dravotest::Pattern8(40, 24, 16);
    const struct {
        int32 format;
        const Frame* frame;
    } cases[] = {{kDravoFormatBMP, &truecolour}, {kDravoFormatJPEG, &truecolour}, {kDravoFormatPNG, &truecolour},
                 {kDravoFormatPNG, &paletted},   {kDravoFormatTGA, &truecolour},  {kDravoFormatGIF, &paletted},
                 {kDravoFormatFSH, &truecolour}, {kDravoFormatFSH, &paletted}};
    for (const auto& c : cases) {
        const size_t whole = dravotest::Encode(c.format, *c.frame).size();
        ASSERT_GT(whole, 16u) << c.format;
        for (const size_t limit : {size_t(0), size_t(1), size_t(6), size_t(13), whole / 2, whole - 1}) {
            SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << limit << " of " << whole << " bytes");
            cMemoryFile file({}, cIKWFile::kAccessWrite);
            file.SetWriteLimit(limit);
            DRAVO_setmodule(c.format);
            GINSTANCE* instance = nullptr;
            bool ok = DRAVO_wopen(&instance, &file, nullptr, 1) != 0;
            ok = ok && DRAVO_write(instance, &c.frame->info, c.frame->pixels.data(), c.frame->rowBytes) != 0;
            ok = (instance != nullptr && DRAVO_wclose(instance) != 0) && ok;
            EXPECT_FALSE(ok);
            EXPECT_LE(file.Bytes().size(), limit);
        }
    }
}

} // namespace

namespace {

// A stream that stops taking bytes part way but says each write went well (it reports only the
// count taken), or one that cannot move from where it stands: every writer's result says whether
// the file it left is the whole file, for single pictures and for the two formats of several.
class cStoppingFile : public cMemoryFile {
public:
    cStoppingFile(uint64 takes, bool seeks) : cMemoryFile({}, kAccessWrite), mTakes(takes), mSeeks(seeks) {}
    bool WriteWithCount(const void* data, uint32& count) override {
        if (Position() + uint64(count) > mTakes)
            count = Position() >= mTakes ? 0 : uint32(mTakes - Position());
        cMemoryFile::WriteWithCount(data, count);
        return true;
    }
    uint32 SeekToPosition(uint32 position) override {
        return mSeeks || position == Position() ? cMemoryFile::SeekToPosition(position) : kJNInvalidSize;
    }

private:
    uint64 mTakes;
    bool mSeeks;
};

TEST(DravoLibraryTest, AWriteReportsSuccessOnlyForTheWholeFile) {
    Frame first = dravotest::Pattern8(13, 7, 200);
    Frame second = dravotest::Pattern8(17, 9, 100);
    std::snprintf(second.info.name, sizeof second.info.name, "next");
    const Frame deep = dravotest::Pattern32(9, 5, true);
    const struct {
        int32 format;
        std::vector<const Frame*> frames;
    } cases[] = {{kDravoFormatBMP, {&first}}, {kDravoFormatBMP, {&deep}}, {kDravoFormatTGA, {&first}},
                 {kDravoFormatPNG, {&deep}},  {kDravoFormatJPEG, {&deep}}, {kDravoFormatGIF, {&first, &second}},
                 {kDravoFormatFSH, {&first, &second}}, {kDravoFormatFSH, {&deep}}};
    for (const auto& c : cases) {
        const std::vector<uint8> whole = dravotest::EncodeFrames(c.format, c.frames);
        ASSERT_FALSE(whole.empty()) << c.format;
        for (uint64 takes = 0; takes <= whole.size() + 1; ++takes)
            for (const bool seeks : {true, false}) {
                if (!seeks && takes <= whole.size())
                    continue; // a stream that cannot seek, taking everything
                cStoppingFile file(takes, seeks);
                DRAVO_setmodule(c.format);
                GINSTANCE* instance = nullptr;
                bool ok = DRAVO_wopen(&instance, &file, nullptr, int32(c.frames.size())) != 0;
                for (const Frame* f : c.frames)
                    ok = ok && DRAVO_write(instance, &f->info, f->pixels.data(), f->rowBytes) != 0;
                ok = (instance != nullptr && DRAVO_wclose(instance) != 0) && ok;
                ASSERT_EQ(ok, file.Bytes() == whole)
                    << "format " << c.format << ", " << takes << " of " << whole.size() << " bytes taken"
                    << (seeks ? "" : ", no seeks");
            }
    }
}

// A file of one picture holds nothing a reader can open until that picture is written: closed
// with none, or after its write was refused, the write reports failure, and the reason of a
// refused write is the one kept.
TEST(DravoLibraryTest, AOnePictureFileClosedWithoutItsPictureFails) {
    const Frame picture = dravotest::Pattern32(8, 8, false);
    GINFO noWidth = picture.info;
    noWidth.width = 0;
    for (const int32 format : {kDravoFormatBMP, kDravoFormatTGA, kDravoFormatJPEG, kDravoFormatPNG}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        cMemoryFile file({}, cIKWFile::kAccessWrite);
        DRAVO_setmodule(format);
        GINSTANCE* instance = nullptr;
        ASSERT_EQ(DRAVO_wopen(&instance, &file, nullptr, 1), 1);
        EXPECT_EQ(DRAVO_wclose(instance), 0);
        EXPECT_TRUE(file.Bytes().empty());
        EXPECT_NE(std::string(DRAVO_lasterror()).find("no picture was written"), std::string::npos)
            << DRAVO_lasterror();

        ASSERT_EQ(DRAVO_wopen(&instance, &file, nullptr, 1), 1);
        EXPECT_EQ(DRAVO_write(instance, &noWidth, picture.pixels.data(), picture.rowBytes), 0);
        const std::string refused = DRAVO_lasterror();
        EXPECT_FALSE(refused.empty());
        EXPECT_EQ(DRAVO_wclose(instance), 0);
        EXPECT_EQ(DRAVO_lasterror(), refused);

        EXPECT_FALSE(dravotest::Encode(format, picture).empty()) << "a written picture still closes well";
    }
}

} // namespace
