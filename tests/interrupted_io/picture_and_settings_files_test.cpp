// Pictures (a screenshot is one), the game's preferences and the platform's settings written and
// read back while their reads and writes are cut short or interrupted, or while signals rain on the
// process: each file holds the bytes an undisturbed write gives, and reads back as it was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/preferences_file.h"
#include "app_interface/vx9_preferences.h"
#include "at_scope_end.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "imagelib/factory/kw_dravo_factory.h"
#include "interrupted_io/disturbances.h"
#include "os/preferences_store.h"
#include "persist/packed/dbpf_store.h"
#include "util/io/io_test_folder.h"
#include "util/text/jn_string.h"

namespace {

namespace fs = std::filesystem;

class InterruptedFiles : public ::testing::TestWithParam<iofaults::Disturbance> {
protected:
    const TestFolder scratch{"interrupted_files"};
    fs::path folder = scratch.Path();
};

// Lets go of a reference-counted object.
struct Released {
    template <typename T>
    void operator()(T* object) const {
        object->Release();
    }
};
template <typename T>
using Held = std::unique_ptr<T, Released>;

// A picture big enough that its file takes many buffers' worth of writes and reads.
cKWBuffer* Picture() {
    auto* buffer = new cKWBuffer;
    buffer->AddRef();
    EXPECT_TRUE(buffer->Init(300, 200, cKWDravoFactory::ColorTypeOf(9)));
    for (int32 y = 0; y < 200; ++y)
        for (int32 x = 0; x < 300; ++x)
            buffer->SetPixel(
                x, y, buffer->ConvertRGBAValueToNative(uint8(x * 7), uint8(y * 5), uint8(x ^ y), 0xFF));
    return buffer;
}

std::vector<uint32> PixelsOf(cIKWBuffer* buffer) {
    std::vector<uint32> pixels;
    const cJNRect& area = *buffer->GetBufferArea();
    for (int32 y = area.top; y < area.bottom; ++y)
        for (int32 x = area.left; x < area.right; ++x)
            pixels.push_back(buffer->GetPixel(x, y));
    return pixels;
}

TEST_P(InterruptedFiles, PicturesSaveAndLoadAsUndisturbed) {
    Held<cKWDravoFactory> factory(new cKWDravoFactory);
    factory->AddRef();
    const Held<cKWBuffer> picture(Picture());
    const uint64 before = GetParam().count();
    for (const char* name : {"shot.png", "shot.jpg", "shot.bmp", "shot.tga"}) {
        SCOPED_TRACE(name);
        const fs::path plain = folder / (std::string("plain-") + name);
        const fs::path disturbed = folder / name;
        ASSERT_TRUE(factory->SaveToFile(cJNString(plain.c_str()), picture.get(), 100));
        {
            const auto on = GetParam().start();
            ASSERT_TRUE(factory->SaveToFile(cJNString(disturbed.c_str()), picture.get(), 100));
        }
        EXPECT_TRUE(iofaults::FileBytes(disturbed) == iofaults::FileBytes(plain))
            << "the disturbed save wrote other bytes";

        cIKWBuffer* made = nullptr;
        ASSERT_TRUE(factory->LoadFromFile(cJNString(plain.c_str()), &made, 9));
        const Held<cIKWBuffer> expected(made);
        made = nullptr;
        {
            const auto on = GetParam().start();
            ASSERT_TRUE(factory->LoadFromFile(cJNString(disturbed.c_str()), &made, 9));
        }
        const Held<cIKWBuffer> loaded(made);
        EXPECT_EQ(PixelsOf(loaded.get()), PixelsOf(expected.get()));
    }
    EXPECT_GT(GetParam().count(), before) << "the disturbance never reached the pictures' files";
}

TEST_P(InterruptedFiles, PreferencesSaveAndLoadAsUndisturbed) {
    // A fixed time in the packed file's header, so that two saves compare byte by byte.
    cKWDBPFStore::SetClock([]() -> uint32 { return 1234567; });
    const AtScopeEnd realClock([] { cKWDBPFStore::SetClock(nullptr); });
    VX9Preferences prefs;
    prefs.video.width = 1600;
    std::snprintf(prefs.newCity.lastCityName.data(), prefs.newCity.lastCityName.size(), "%s", "Port Ellis");
    const fs::path plain = folder / "plain.cfg";
    const fs::path disturbed = folder / "Veldrane 4.cfg";
    ASSERT_TRUE(WritePreferencesFile(cJNString(plain.c_str()), prefs));
    const uint64 before = GetParam().count();
    VX9Preferences read;
    std::string why;
    {
        const auto on = GetParam().start();
        EXPECT_TRUE(WritePreferencesFile(cJNString(disturbed.c_str()), prefs));
        EXPECT_TRUE(ReadPreferencesFile(cJNString(disturbed.c_str()), read, why)) << why;
    }
    EXPECT_TRUE(iofaults::FileBytes(disturbed) == iofaults::FileBytes(plain))
        << "the disturbed save wrote other bytes";
    EXPECT_EQ(read.video.width, 1600u);
    EXPECT_STREQ(read.newCity.lastCityName.data(), "Port Ellis");
    EXPECT_GT(GetParam().count(), before);
}

TEST_P(InterruptedFiles, PlatformSettingsSaveAndLoadAsUndisturbed) {
    const std::string path = (folder / "platform.conf").string();
    platform::SetPreferencesFilePath(path);
    // Enough text that the file takes more than one write.
    const std::string long_value(20000, 'x');
    MacPreferences::PutString("long", long_value.c_str());
    MacPreferences::PutInteger("width", 1600);
    const uint64 before = GetParam().count();
    {
        const auto on = GetParam().start();
        EXPECT_TRUE(MacPreferences::Synchronize());
        platform::SetPreferencesFilePath(path); // forgets the values: the next read is the file's
        EXPECT_EQ(MacPreferences::GetText("long", ""), long_value);
        EXPECT_EQ(MacPreferences::GetInteger("width", 0), 1600);
    }
    EXPECT_GT(GetParam().count(), before);
    platform::SetPreferencesFilePath("");
}

INSTANTIATE_TEST_SUITE_P(Disturbances, InterruptedFiles, VD_EACH_DISTURBANCE);

} // namespace
