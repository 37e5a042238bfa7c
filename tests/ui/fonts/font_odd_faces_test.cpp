// Font files that are not fonts or are cut short, registered with the font system and asked for at
// sizes from 0 to the top of the range: nothing registers that cannot open, and what is made
// measures text without failing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ui/fonts/font_fixture.h"
#include "ui/fonts/kw_font_sys.h"

namespace {

using namespace fonttest;
namespace fs = std::filesystem;

class FontOddFaces : public ::testing::Test {
protected:
    FontOddFaces() {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        folder = fs::path(tmp ? tmp : ".") / "font_odd_faces" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        system = new cKWFontSys;
        system->Init();
    }
    // The first `size` bytes of a DejaVu face (all of it for npos) under a name of our own.
    cJNString Write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return cJNString((folder / name).string().c_str());
    }
    static std::string Bytes(const std::string& path, size_t size = std::string::npos) {
        std::ifstream in(path, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.substr(0, size);
    }

    fs::path folder;
    cJNAutoRefCount<cKWFontSys> system;
};

TEST_F(FontOddFaces, FilesThatAreNoFontsAreNotRegistered) {
    const std::string sans = Bytes(Sans());
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"empty.ttf", ""},
             {"text.ttf", "this is not a font\n"},
             {"nine.ttf", sans.substr(0, 9)},
             {"header.ttf", sans.substr(0, 12)},
         })
        EXPECT_FALSE(system->AddFont(Write(name, bytes))) << name;
    EXPECT_FALSE(system->AddFont(cJNString((folder / "missing.ttf").string().c_str())));
    EXPECT_FALSE(system->AddFont(cJNString(folder.string().c_str()))) << "a folder";
    EXPECT_EQ(system->FontAcquire(cJNString("DejaVu Sans"), 0, 12, 0, false), nullptr);
}

TEST_F(FontOddFaces, FacesCutShortAndSizesAtTheEndsMeasureWithoutFailing) {
    const std::string sans = Bytes(Sans());
    ASSERT_GT(sans.size(), 4096u);
    // A face whose tables were read at registration but whose glyph data is missing.
    for (size_t keep : {sans.size() / 2, sans.size() - 1000}) {
        const cJNString path = Write("cut" + std::to_string(keep) + ".ttf", sans.substr(0, keep));
        if (!system->AddFont(path))
            continue;
        cIKWFont* font = system->FontAcquire(path, 14, 0, false);
        if (font == nullptr)
            continue;
        font->GetStringWidth("Hello, world \xe2\x82\xac", 16);
        font->CalculateWordsToFitInWidth("Hello world again", 17, 40, nullptr, cIKWFont::kWrapNothing);
        font->Release();
    }
    ASSERT_TRUE(system->AddFont(Write("whole.ttf", sans)));
    for (uint32 size : {1u, 2u, 2048u, 2049u, 0x7fffffffu, 0xffffffffu}) {
        cIKWFont* font = system->FontAcquire(cJNString("DejaVu Sans"), 0, size, 0, true);
        ASSERT_NE(font, nullptr) << size;
        EXPECT_LE(font->GetSize(), cKWFont::kMaxSize) << size;
        EXPECT_GE(font->GetStringWidth("Wide", 4), 0) << size;
        EXPECT_GE(font->GetLineHeight(), 0) << size;
        font->Release();
    }
}

} // namespace
