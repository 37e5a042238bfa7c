#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "at_scope_end.h"
#include "framework/core/qp_pointers.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/cursors/cursor_file.h"
#include "gfx2d/cursors/cursor_file_builder.h"
#include "gfx2d/cursors/cursor_manager.h"
#include "gfx2d/cursors/cursor_resource.h"
#include "gfx2d/cursors/jn_cursor.h"
#include "gfx2d/cursors/platform_cursor_flag.h"
#include "gfx2d/holders/qp_cursor.h"
#include "gfx2d/system/graphic_world.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "pipe_reader_wait.h"

namespace {

using namespace gfx2dtest;

uint32 PixelOf(cJNCursor& c, int32 x, int32 y) {
    return c.GetCursorBuffer()->GetPixel(x, y);
}

TEST(CursorFile, BrokenDirectoriesAndImagesAreRefused) {
    const struct {
        const char* what;
        std::function<void(CursorFileSpec&)> change;
        std::function<void(std::vector<uint8>&)> damage;
    } cases[] = {
        {"width 16", [](CursorFileSpec& s) { s.width = 16; }, nullptr},
        {"height 48", [](CursorFileSpec& s) { s.height = 48; }, nullptr},
        {"file type 3", [](CursorFileSpec& s) { s.type = 3; }, nullptr},
        {"reserved word", [](CursorFileSpec& s) { s.reserved = 1; }, nullptr},
        {"no images", [](CursorFileSpec& s) { s.count = 0; }, nullptr},
        {"4 colours", [](CursorFileSpec& s) { s.colors = 4; }, nullptr},
        {"8 colours",
         [](CursorFileSpec& s) {
             s.colors = 8;
             s.bits = 3;
         },
         nullptr},
        {"16 colours in 1 bit", [](CursorFileSpec& s) { s.colors = 16; }, nullptr},
        {"24 bits without a palette",
         [](CursorFileSpec& s) {
             s.colors = 0;
             s.bits = 24;
             s.palette.clear();
         },
         nullptr},
        {"cut short", nullptr, [](std::vector<uint8>& f) { f.resize(f.size() - 1); }},
        {"image offset past the end", nullptr,
         [](std::vector<uint8>& f) {
             f[18] = 0xFF;
             f[19] = 0xFF;
         }},
        {"image offset at the end", nullptr,
         [](std::vector<uint8>& f) {
             const uint32 n = uint32(f.size());
             f[18] = uint8(n);
             f[19] = uint8(n >> 8);
         }},
        {"shorter than the directory", nullptr, [](std::vector<uint8>& f) { f.resize(21); }},
    };
    for (const auto& c : cases) {
        CursorFileSpec spec;
        if (c.change)
            c.change(spec);
        std::vector<uint8> file = BuildCursorFile(spec);
        if (c.damage)
            c.damage(file);
        gfx2d::tCursorImage image;
        std::string why;
        EXPECT_FALSE(gfx2d::ReadCursorFile(file.data(), file.size(), image, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    gfx2d::tCursorImage image;
    std::string why;
    EXPECT_FALSE(gfx2d::ReadCursorFile(nullptr, 100, image, why));
}

TEST(CursorFile, PixelsMaskAndClickPointOfEveryLayout) {
    struct Case {
        uint8 colors;
        uint16 bits;
        std::vector<uint32> palette;
        uint32 (*pixel)(uint32, uint32);
        uint32 atX, atY, expected;
    };
    std::vector<uint32> grey(256);
    for (uint32 i = 0; i < 256; ++i)
        grey[i] = i * 0x010101;
    const Case cases[] = {
        {2, 1, {0x000000, 0x00FF80}, [](uint32 x, uint32) { return x & 1; }, 1, 5, 0xFF00FF80},
        {16, 4, std::vector<uint32>(16, 0x102030), [](uint32, uint32) { return 3u; }, 7, 0, 0xFF102030},
        {0, 8, grey, [](uint32 x, uint32 y) { return (x + y * 2) & 0xFF; }, 3, 10, 0xFF171717},
        {0, 32, {}, [](uint32 x, uint32 y) { return 0x80000000u | x << 16 | y; }, 9, 30, 0x8009001E},
    };
    for (const Case& c : cases) {
        CursorFileSpec spec;
        spec.colors = c.colors;
        spec.bits = c.bits;
        spec.palette = c.palette;
        spec.pixel = c.pixel;
        spec.masked = [](uint32 x, uint32 y) { return x == 31 && y == 31; };
        const std::vector<uint8> file = BuildCursorFile(spec);
        gfx2d::tCursorImage image;
        std::string why;
        ASSERT_TRUE(gfx2d::ReadCursorFile(file.data(), file.size(), image, why)) << why;
        EXPECT_EQ(image.pixels[c.atY * 32 + c.atX], c.expected) << int(c.bits);
        EXPECT_EQ(image.pixels[31 * 32 + 31], gfx2d::kCursorKeyColor) << "the mask marks the key";
        EXPECT_EQ(image.clickX, 3);
        EXPECT_EQ(image.clickY, 4);
    }
    // A click point outside the picture becomes 0, each coordinate apart; an icon clicks at (0, 0).
    const struct {
        uint16 type, x, y;
        int16 clickX, clickY;
    } clicks[] = {{2, 40, 10, 0, 10}, {2, 32, 31, 0, 31}, {2, 5, 32, 5, 0}, {1, 5, 6, 0, 0}};
    for (const auto& k : clicks) {
        CursorFileSpec spec;
        spec.type = k.type;
        spec.clickX = k.x;
        spec.clickY = k.y;
        const std::vector<uint8> file = BuildCursorFile(spec);
        gfx2d::tCursorImage image;
        std::string why;
        ASSERT_TRUE(gfx2d::ReadCursorFile(file.data(), file.size(), image, why));
        EXPECT_EQ(image.clickX, k.clickX) << k.x;
        EXPECT_EQ(image.clickY, k.clickY) << k.y;
        EXPECT_EQ(image.isCursor, k.type == 2);
    }
}

class Cursors : public GraphicWorld {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start());
        gs->EnableCursorEmulation(true);
    }
};

TEST_F(Cursors, ALoadedCursorIsKeyedMagentaWithTheKeyTransparent) {
    CursorFileSpec spec;
    spec.palette = {0xFF00FF, 0x2040A0}; // index 0 is magenta itself
    spec.pixel = [](uint32 x, uint32) { return x < 16 ? 1u : 0u; };
    spec.masked = [](uint32 x, uint32 y) { return x == 0 && y == 0; };
    const std::vector<uint8> file = BuildCursorFile(spec);
    cJNAutoRefCount<cJNCursor> cursor(new cJNCursor);
    ASSERT_TRUE(cursor->LoadFromMemory(file.data(), file.size())) << cursor->LoadError();
    EXPECT_TRUE(cursor->IsLoaded());
    ASSERT_NE(cursor->GetCursorBuffer(), nullptr);
    EXPECT_EQ(cursor->GetCursorBuffer()->GetColorType().type, cKWBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(PixelOf(*cursor, 5, 5), 0xFF2040A0u);
    EXPECT_EQ(PixelOf(*cursor, 0, 0), 0x00FF00FFu) << "the mask's pixel: the key with alpha 0";
    EXPECT_EQ(PixelOf(*cursor, 20, 5), 0x00FF00FFu) << "magenta of the picture is transparent too";
    uint32 key = 0;
    ASSERT_TRUE(cursor->GetCursorBuffer()->GetTransparentColor(key));
    EXPECT_EQ(key & 0xFFFFFF, 0xFF00FFu);
    int32 x = 0, y = 0;
    cursor->GetCursorHotSpot(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    // Each load names the cursor with the count of loads so far and "-VX9".
    const std::string name = cursor->Name();
    const size_t dash = name.find_first_not_of("0123456789");
    ASSERT_GT(dash, 0u) << name;
    ASSERT_EQ(name.substr(std::min(dash, name.size())), "-VX9") << name;
    const unsigned long loads = std::stoul(name);

    // A broken file leaves the picture it had.
    const uint8 junk[30] = {};
    EXPECT_TRUE(cursor->LoadFromMemory(junk, sizeof junk));
    EXPECT_EQ(cursor->Name(), std::to_string(loads + 1) + "-VX9");
    EXPECT_FALSE(cursor->LoadError().empty());
    cJNAutoRefCount<cJNCursor> empty(new cJNCursor);
    EXPECT_FALSE(empty->LoadFromMemory(junk, sizeof junk));
    EXPECT_FALSE(empty->LoadCursorA(cJNString("/no/such/cursor.cur")));
    EXPECT_FALSE(empty->IsLoaded());
}

// A cursor file is read only when it is a regular file: a named pipe of its name (a blocking open
// would hold the start until some writer came) or a device is refused at once.
TEST_F(Cursors, ACursorNamedByAPipeOrADeviceIsRefusedAtOnce) {
    const std::string pipe = testing::TempDir() + "cursor-pipe-" + std::to_string(::getpid()) + ".cur";
    ::unlink(pipe.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const AtScopeEnd removePipe([&] { ::unlink(pipe.c_str()); });
    cJNAutoRefCount<cJNCursor> cursor(new cJNCursor);
    bool loaded = true;
    EXPECT_FALSE(ReaderWaitedOnPipe(pipe, [&] { loaded = cursor->LoadCursorA(cJNString(pipe.c_str())); }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(cursor->LoadError(), "the file does not open");
    EXPECT_FALSE(cursor->LoadCursorA(cJNString("/dev/zero")));
    EXPECT_EQ(cursor->LoadError(), "the file does not open");
    EXPECT_FALSE(cursor->IsLoaded());
}

TEST_F(Cursors, ACursorWithoutAPlatformPictureIsDrawnByTheGraphicSystem) {
    // No video driver here: the platform makes no colour cursor and shows no system cursor.
    cJNAutoRefCount<cKWBuffer> picture(new cKWBuffer);
    ASSERT_TRUE(picture->Init(32, 32, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    cJNAutoRefCount<cJNCursor> cursor(new cJNCursor);
    cursor->SetCursorBuffer(picture);
    cursor->SetCursorHotSpot(2, 3);
    EXPECT_FALSE(cursor->SystemHasCursorSupport());
    const bool shownBefore = gfx2d::IsPlatformCursorShown();
    const AtScopeEnd restoreShown([shownBefore] { gfx2d::SetPlatformCursorShown(shownBefore); });
    gfx2d::SetPlatformCursorShown(true);
    cursor->SetCursor(true);
    EXPECT_FALSE(gfx2d::IsPlatformCursorShown());
    EXPECT_FALSE(canvas->IsHardwareCursorSet());
    // The graphic system draws it at the next frame.
    gs->Draw();
    driver().Forget();
    canvas->SetLastCursorPosition(50, 60);
    gs->Draw();
    ASSERT_EQ(driver().vertices.size(), 4u);
    EXPECT_EQ(driver().vertices[0].x, 48.0f);
    EXPECT_EQ(driver().vertices[0].y, 57.0f);

    // A system cursor of a standard cursor with no theme cursor (4) shows the arrow: the graphic
    // system stops drawing.
    cJNAutoRefCount<cJNSystemCursorW95> system(new cJNSystemCursorW95(4));
    EXPECT_EQ(system->GetThemeHandle(), 0u);
    EXPECT_FALSE(system->LoadCursorA(cJNString("whatever.cur")));
    system->SetCursor(true);
    EXPECT_TRUE(gfx2d::IsPlatformCursorShown());
    driver().Forget();
    canvas->SetLastCursorPosition(70, 80);
    gs->Draw();
    EXPECT_TRUE(driver().vertices.empty());
}

TEST_F(Cursors, ACursorReleasedWhileTheGraphicSystemDrawsItLeavesAPictureThatStillExists) {
    // The cursor holds the only reference to its picture; the graphic system draws it.
    auto* picture = new cKWBuffer;
    picture->AddRef();
    ASSERT_TRUE(picture->Init(32, 32, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    picture->Fill(0xFF336699u, nullptr);
    auto* cursor = new cJNCursor;
    cursor->AddRef();
    cursor->SetCursorBuffer(picture);
    picture->Release();
    cursor->SetCursor(true);
    gs->Draw();

    // Released while shown (a cursor set replaced, the manager shut down): the next frame draws a
    // picture that is still alive, and a cursor set afterwards replaces it.
    cursor->Release();
    driver().Forget();
    canvas->SetLastCursorPosition(40, 40);
    gs->Draw();
    EXPECT_EQ(driver().vertices.size(), 4u);
    gs->SetCursorBuffer(nullptr, 0, 0);
    driver().Forget();
    canvas->SetLastCursorPosition(60, 60);
    gs->Draw();
    EXPECT_TRUE(driver().vertices.empty());
}

TEST_F(Cursors, TheManagerKeepsCursorsByIdAndAStackOfBusyCursors) {
    const struct {
        uint32 standard, theme;
    } themes[] = {{1, 1},  {2, 6},  {3, 5},  {4, 0},   {5, 19}, {9, 1},
                  {12, 0}, {15, 8}, {16, 1}, {17, 11}, {18, 0}};
    for (const auto& t : themes)
        EXPECT_EQ(cJNSystemCursorW95::ThemeHandleOf(t.standard), t.theme) << t.standard;

    cJNAutoRefCount<cJNCursorManager> manager(new cJNCursorManager);
    EXPECT_EQ(GetActiveCursorManager(), nullptr);
    ASSERT_TRUE(manager->Init());
    EXPECT_EQ(GetActiveCursorManager(), manager.get());
    for (uint32 id : {1u, 3u, 15u, 16u, 17u})
        EXPECT_NE(manager->GetCursor(id), nullptr) << id;
    cIKWCursor* arrow = manager->GetCursor(1);
    EXPECT_EQ(manager->GetCursor(), arrow);

    {
        cJNAutoCursor busy; // the watch
        EXPECT_TRUE(busy.Pushed());
        EXPECT_EQ(manager->GetCursor(), manager->GetCursor(15));
        {
            cJNAutoCursor text(3);
            EXPECT_EQ(manager->GetCursor(), manager->GetCursor(3));
            cJNAutoCursor unknown(99);
            EXPECT_FALSE(unknown.Pushed());
            EXPECT_EQ(manager->AutoCursorDepth(), 2u);
        }
        EXPECT_EQ(manager->GetCursor(), manager->GetCursor(15));
    }
    EXPECT_EQ(manager->GetCursor(), arrow);
    EXPECT_FALSE(manager->PopAutoCursor());

    // A new cursor takes the id's place; null removes it.
    cJNAutoRefCount<cJNCursor> mine(new cJNCursor);
    EXPECT_TRUE(manager->AddCursor(mine, 3));
    EXPECT_EQ(manager->GetCursor(3), mine.get());
    EXPECT_TRUE(manager->AddCursor(static_cast<cIKWCursor*>(nullptr), 3));
    EXPECT_EQ(manager->GetCursor(3), nullptr);
    EXPECT_FALSE(manager->RemoveCursor(3));
    EXPECT_FALSE(manager->SetCursor(3u));
    EXPECT_TRUE(manager->AddCursor(cJNString("/no/such.cur"), 7)) << "kept even when it did not load";
    ASSERT_NE(manager->GetCursor(7), nullptr);
    EXPECT_FALSE(manager->GetCursor(7)->IsLoaded());
    manager->Shutdown();
    EXPECT_EQ(GetActiveCursorManager(), nullptr);
    EXPECT_EQ(manager->GetCursor(1), nullptr);
    cJNAutoCursor nobody;
    EXPECT_FALSE(nobody.Pushed());
}

TEST_F(Cursors, HoldersLoadCursorRecordsFromMemoryAndResourcesHoldCursors) {
    CursorFileSpec spec;
    const std::vector<uint8> file = BuildCursorFile(spec);
    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    cJNAutoRefCount<cRamSegment> segment(new cRamSegment);
    segment->mRecords[cKWPersistResourceKey(kQPCursorRecordType, 8, 0x123)] = file;
    segment->mRecords[cKWPersistResourceKey(kQPCursorRecordType, 8, 0x124)] = {1, 2, 3};
    rm->RegisterDBSegment(*segment);
    QP::spRM = rm;
    {
        cQPCursor held(8, 0x123);
        ASSERT_NE(held.Cursor(), nullptr);
        EXPECT_TRUE(held.Cursor()->IsLoaded());
        cQPCursor broken(8, 0x124);
        EXPECT_EQ(broken.Cursor(), nullptr) << "a record that is no cursor leaves the holder empty";
        cQPCursor missing(cKWPersistResourceKey(0, 8, 0x999));
        EXPECT_EQ(missing.Cursor(), nullptr);
        EXPECT_FALSE(missing.Load());
    }
    QP::spRM = nullptr;
    cQPCursor none(8, 0x123);
    EXPECT_FALSE(none.Load()) << "no resource manager";

    cJNAutoRefCount<cJNCursorResourceFactory> factory(new cJNCursorResourceFactory);
    cJNAutoRefCount<cIKWCursorResource> resource;
    EXPECT_FALSE(factory->CreateInstance(0x1234, kIKWCursorResourceIID, resource.AsPPVoidParam()));
    ASSERT_TRUE(
        factory->CreateInstance(kJNCursorResourceType, kIKWCursorResourceIID, resource.AsPPVoidParam()));
    cJNAutoRefCount<cIKWCursor> cursor;
    ASSERT_TRUE(resource->GetCursor(cursor.AsPPTypeParam()));
    EXPECT_FALSE(cursor->IsLoaded()) << "a fresh resource holds an empty cursor";
    cJNAutoRefCount<cIKWCursor> viaResource;
    EXPECT_TRUE(resource->QueryInterface(kIKWCursorIID, viaResource.AsPPVoidParam()));
    EXPECT_EQ(viaResource.get(), cursor.get());
    resource->SetCursor(nullptr);
    EXPECT_FALSE(resource->GetCursor(cursor.AsPPTypeParam()));
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    EXPECT_FALSE(factory->LoadFromSerialRecord(cursor.AsPPTypeParam(), record)) << "not read from records";
}

} // namespace
