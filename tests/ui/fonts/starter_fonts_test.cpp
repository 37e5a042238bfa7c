// The starter fonts and font styles of the data folder the build packs: the font records open
// through the font system, and every font style of "FontStyle.ini" gives a font of the family it
// names (or of the family its alias stands for) at its size and id.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ui/fonts/font_fixture.h"
#include "ui/fonts/font_style_spec.h"
#include "ui/fonts/kw_font_sys.h"
#include "util/io/jn_ini_file.h"

namespace {

using namespace fonttest;

const std::filesystem::path kDataFolder = VELDRANE_DATA_FOLDER;

class StarterFonts : public fwtest::FrameworkTest {
protected:
    StarterFonts() {
        fonts = new cKWFontSys;
        fw->AddSystemService(fonts);
        fonts->Init();
    }
    ~StarterFonts() override { fonts->Shutdown(); }

    std::map<std::string, std::string> Section(const char* name) {
        std::map<std::string, std::string> entries;
        cJNIniFile ini(cJNString((kDataFolder / "FontStyle.ini").c_str()));
        ini.EnumEntries(
            cJNString(name),
            [](const cJNString& key, const cJNString& value, void* out) {
                (*static_cast<std::map<std::string, std::string>*>(out))[key.str()] = value.str();
            },
            &entries);
        return entries;
    }

    cKWFontSys* fonts;
};

TEST_F(StarterFonts, TheRecordsRegisterAsTheDejaVuFamilies) {
    EXPECT_EQ(fonts->AddAllFontsFromDirectory(cJNString((kDataFolder / "Fonts").c_str())), 6u);
    std::map<std::string, int> families;
    cIKWFontSys::FontInfo info[8];
    const uint32 n = fonts->EnumerateFontInfo(info, 8);
    for (uint32 i = 0; i < n; ++i)
        families[info[i].name] |= 1 << info[i].style;
    EXPECT_EQ(families,
              (std::map<std::string, int>{{"DejaVu Sans", 3}, {"DejaVu Sans Mono", 3}, {"DejaVu Serif", 3}}));
    // Drawn from a record, text measures as from the plain file.
    cIKWFont* font = fonts->FontAcquire(cJNString("DejaVu Serif"), 0, 15, 0, false);
    ASSERT_NE(font, nullptr);
    ReferenceFace face(Serif(), 15);
    EXPECT_EQ(font->GetStringWidth("Bridge tolls", 12), face.Width(u"Bridge tolls"));
    font->Release();
}

TEST_F(StarterFonts, EveryFontStyleGivesAFontOfItsFamily) {
    fonts->AddAllFontsFromDirectory(cJNString((kDataFolder / "Fonts").c_str()));
    const auto aliases = Section("Font Aliases");
    ASSERT_FALSE(aliases.empty());
    for (const auto& [alias, family] : aliases)
        fonts->AddSubstitution(cJNString(family.c_str()), cJNString(alias.c_str()));
    const auto styles = Section("Font Styles");
    for (const char* name : {"StandardControl", "OptionGroup", "DialogCaption", "main9", "comic9"})
        EXPECT_TRUE(styles.count(name)) << name;
    std::map<uint32, std::string> ids;
    for (const auto& [name, line] : styles) {
        const tFontStyleSpec spec = ParseFontStyleSpecification(cJNString(line.c_str()));
        uint32 id = 0;
        cIKWFont* font = CreateFontStyleFromSpecification(cJNString(line.c_str()), id);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(id, spec.id) << name;
        EXPECT_TRUE(ids.emplace(id, name).second) << name << " shares its id with " << ids[id];
        EXPECT_EQ(font->GetSize(), spec.size) << name;
        EXPECT_EQ(font->GetStyle() & cIKWFont::kStyleBold, spec.style & cIKWFont::kStyleBold) << name;
        cJNString family;
        font->GetName(family);
        const std::string face = spec.face.str();
        const std::string expected = aliases.count(face) ? aliases.at(face) : face;
        EXPECT_EQ(family.str(), expected) << name;
        fonts->FontRelease(font);
    }
    EXPECT_TRUE(ids.count(0x68963C4C));
    EXPECT_TRUE(ids.count(0x28963C70));
}

} // namespace
