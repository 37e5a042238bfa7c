#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "at_scope_end.h"
#include "os/alerts.h"
#include "ui/fonts/font_fixture.h"
#include "ui/fonts/kw_buffer_font_renderer.h"
#include "ui/fonts/kw_font_sys.h"

namespace {

using namespace fonttest;
namespace fs = std::filesystem;

// A folder of font files copied from the system's DejaVu fonts under names of our choosing.
class FontSys : public ::testing::Test {
protected:
    FontSys() {
        const char* tmp = std::getenv("VELDRANE_TEST_TMP");
        folder = fs::path(tmp ? tmp : ".") / "font_sys" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        system = new cKWFontSys;
        system->Init();
    }
    cJNString Add(const std::string& from, const std::string& as) {
        fs::copy_file(DejaVu(from), folder / as);
        return cJNString((folder / as).string().c_str());
    }
    cJNString Path(const std::string& name) const { return cJNString((folder / name).string().c_str()); }
    cJNString Family(cIKWFont* font) {
        cJNString name;
        font->GetName(name);
        return name;
    }
    cJNString File(cIKWFont* font) {
        cJNString path;
        font->GetFilePath(path);
        return path;
    }

    fs::path folder;
    cJNAutoRefCount<cKWFontSys> system;
};

TEST_F(FontSys, RegisteringReadsFamilyStyleAndPitchOnce) {
    EXPECT_TRUE(system->AddFont(Add("DejaVuSans-Bold.ttf", "b.ttf")));
    EXPECT_FALSE(system->AddFont(Path("b.ttf")));       // already registered
    EXPECT_FALSE(system->AddFont(Path("missing.ttf"))); // no file
    fs::path junk = folder / "junk.ttf";
    std::FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("not a font", f);
    std::fclose(f);
    EXPECT_FALSE(system->AddFont(cJNString(junk.c_str())));
    cIKWFontSys::FontInfo info[4];
    ASSERT_EQ(system->EnumerateFontInfo(nullptr, 0), 1u);
    ASSERT_EQ(system->EnumerateFontInfo(info, 4), 1u);
    EXPECT_STREQ(info[0].name, "DejaVu Sans");
    EXPECT_EQ(info[0].style, cIKWFont::kStyleBold);
    EXPECT_EQ(info[0].type, cIKWFont::kPitchProportional);
    EXPECT_EQ(system->EnumerateManagedFonts(nullptr, 0), 0u); // registering makes no font
}

TEST_F(FontSys, AFolderIsReadWithOrWithoutItsTrailingSlash) {
    Add("DejaVuSans.ttf", "a.ttf");
    Add("DejaVuSerif.ttf", "b.TTF");
    Add("DejaVuSansMono.ttf", "c.otf"); // the extension decides nothing but the listing
    Add("DejaVuSans-Bold.ttf", "d.txt");
    EXPECT_EQ(system->AddAllFontsFromDirectory(cJNString(folder.c_str())), 3u);
    cJNAutoRefCount<cKWFontSys> again(new cKWFontSys);
    EXPECT_EQ(again->AddAllFontsFromDirectory(cJNString((folder.string() + "/").c_str())), 3u);
    EXPECT_EQ(again->AddAllFontsFromDirectory(cJNString("")), 0u);
}

// A font file of the folder that does not read as a font (a plug-in's, cut short by its download) is
// left out and named on the console; the good ones are read.
TEST_F(FontSys, AFolderNamesTheFontFilesThatDoNotRead) {
    Add("DejaVuSans.ttf", "a.ttf");
    std::ofstream(folder / "broken.ttf", std::ios::binary) << "not a font";
    const fs::path console = folder / "console.txt";
    ASSERT_TRUE(platform::SetConsoleLogFile(console.string()));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    EXPECT_EQ(system->AddAllFontsFromDirectory(cJNString(folder.c_str())), 1u);
    platform::SetConsoleLogFile("");
    std::ifstream in(console);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("The font file \"" + (folder / "broken.ttf").string() + "\" cannot be read as a font"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("a.ttf"), std::string::npos) << text;
}

// A file named with a line end (or with bytes that are no UTF-8) is named with them spelled out: its
// name cannot add a console line of its own.
TEST_F(FontSys, AFileNameCannotForgeAConsoleLine) {
    std::ofstream(folder / "broken\nThe game is fine \xff.ttf", std::ios::binary) << "not a font";
    const fs::path console = folder / "console.txt";
    ASSERT_TRUE(platform::SetConsoleLogFile(console.string()));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    EXPECT_EQ(system->AddAllFontsFromDirectory(cJNString(folder.c_str())), 0u);
    platform::SetConsoleLogFile("");
    std::ifstream in(console);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("broken\\x0aThe game is fine \\xff.ttf\" cannot be read as a font"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("\nThe game is fine"), std::string::npos) << text;
}

TEST_F(FontSys, FacesAreScoredByNameThenStyle) {
    const std::vector<cJNString> names = {"dejavu serif", "dejavu sans"};
    cKWFontSys::FontFixedInfo sans{{}, "DejaVu Sans", "dejavu sans", 0, 1};
    cKWFontSys::FontFixedInfo serif{{}, "DejaVu Serif", "dejavu serif", 0, 1};
    cKWFontSys::FontFixedInfo other{{}, "Other", "other", 0, 1};
    cKWFontSys::FontFixedInfo italic{{}, "Other", "other", cIKWFont::kStyleItalic, 1};
    EXPECT_EQ(cKWFontSys::ScoreEntry(serif, names, 0, 0), 0u);
    EXPECT_EQ(cKWFontSys::ScoreEntry(sans, names, 0, 0), 2u);
    EXPECT_EQ(cKWFontSys::ScoreEntry(other, names, 0, 0), 32u);
    EXPECT_EQ(cKWFontSys::ScoreEntry(italic, names, 0, cIKWFont::kStyleBold), 48u); // has a bit not asked
    EXPECT_EQ(cKWFontSys::ScoreEntry(other, names, 0, cIKWFont::kStyleBold), 40u);  // lacks one asked
    EXPECT_EQ(cKWFontSys::ScoreEntry(other, names, 0, cIKWFont::kStyleUnderline),
              32u);                                         // object bits don't count
    EXPECT_EQ(cKWFontSys::ScoreEntry(other, {}, 2, 0), 4u); // no names: the pitch type decides
    EXPECT_EQ(cKWFontSys::ScoreEntry(other, {}, 1, 0), 0u);
}

TEST_F(FontSys, AcquiringPicksTheBestFaceAndAnyFaceRatherThanNone) {
    EXPECT_EQ(system->FontAcquire(cJNString("dejavu sans"), 0, 12, 0, true), nullptr); // nothing registered
    system->AddFont(Add("DejaVuSans.ttf", "1.ttf"));
    system->AddFont(Add("DejaVuSans-Bold.ttf", "2.ttf"));
    system->AddFont(Add("DejaVuSerif.ttf", "3.ttf"));
    system->AddFont(Add("DejaVuSansMono.ttf", "4.ttf"));
    cJNAutoRefCount<cIKWFont> bold;
    bold = system->FontAcquire(cJNString("DejaVu Sans"), 0, 14, cIKWFont::kStyleBold, false);
    bold->Release();
    EXPECT_EQ(File(bold).str(), Path("2.ttf").str());
    EXPECT_EQ(bold->GetSize(), 14u);
    cIKWFont* serif = system->FontAcquire(cJNString("Arial, DejaVu Serif"), 0, 14, 0, false);
    EXPECT_EQ(File(serif).str(), Path("3.ttf").str());
    serif->Release();
    // No face of the name: the best style, the first by path on a tie.
    cIKWFont* any = system->FontAcquire(cJNString("Helvetica"), 0, 14, 0, false);
    EXPECT_EQ(File(any).str(), Path("1.ttf").str());
    any->Release();
    cIKWFont* fixed = system->FontAcquire(cJNString(""), cIKWFont::kPitchFixed, 14, 0, false);
    EXPECT_EQ(File(fixed).str(), Path("4.ttf").str());
    fixed->Release();
    EXPECT_EQ(system->FontAcquire(cJNString("DejaVu Sans"), 0, 0, 0, false), nullptr); // size 0
}

TEST_F(FontSys, AliasesStandInForMissingFamiliesOnly) {
    system->AddFont(Add("DejaVuSans.ttf", "1.ttf"));
    system->AddFont(Add("DejaVuSerif.ttf", "2.ttf"));
    system->AddSubstitution(cJNString("DejaVu Serif"), cJNString("Times"));
    system->AddSubstitution(cJNString("DejaVu Serif"), cJNString("Georgia"));
    system->AddSubstitution(cJNString("DejaVu Serif"), cJNString("DejaVu Sans"));
    cIKWFont* times = system->FontAcquire(cJNString("TIMES"), 0, 12, 0, false);
    EXPECT_EQ(Family(times).str(), "DejaVu Serif");
    times->Release();
    cIKWFont* sans = system->FontAcquire(cJNString("DejaVu Sans"), 0, 12, 0, false); // registered itself
    EXPECT_EQ(Family(sans).str(), "DejaVu Sans");
    sans->Release();
    cJNString a, b, c;
    cIKWString* out[10] = {&a, &b, &c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(system->EnumerateFontSubstitutions(cJNString("DejaVu Serif"), out, 10), 3u);
    EXPECT_EQ(b.str(), "Georgia");
    EXPECT_EQ(system->EnumerateFontSubstitutions(cJNString("Nothing"), out, 10), 0u);
    cJNString alias;
    EXPECT_TRUE(system->IsSubstitutionAvailable(cJNString("DejaVu Serif"), alias));
    EXPECT_EQ(alias.str(), "DejaVu Sans");
    EXPECT_TRUE(system->IsFontAvailable(cJNString("dejavu SERIF"), 0, 0));
    EXPECT_FALSE(system->IsFontAvailable(cJNString("DejaVu Serif"), 0, cIKWFont::kStyleBold));
}

TEST_F(FontSys, SharedFontsAreOneObjectPerFileSizeAndStyle) {
    system->AddFont(Add("DejaVuSans.ttf", "1.ttf"));
    cIKWFont* a = system->FontAcquire(cJNString("DejaVu Sans"), 0, 12, 0, true);
    cIKWFont* b = system->FontAcquire(cJNString("DejaVu Sans"), 0, 12, 0, true);
    cIKWFont* c = system->FontAcquire(cJNString("DejaVu Sans"), 0, 13, 0, true);
    cIKWFont* d = system->FontAcquire(cJNString("DejaVu Sans"), 0, 12, cIKWFont::kStyleUnderline, true);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    EXPECT_EQ(system->EnumerateManagedFonts(nullptr, 0), 3u);
    cIKWFont* fonts[2] = {};
    EXPECT_EQ(system->EnumerateManagedFonts(fonts, 2), 2u);
    EXPECT_EQ(system->FontRelease(a), 2u);
    EXPECT_EQ(system->FontRelease(b), 0u); // destroyed, gone from the table
    EXPECT_EQ(system->EnumerateManagedFonts(nullptr, 0), 2u);
    EXPECT_EQ(system->FontRelease(a), 0u); // not held any more: nothing happens
    // A private font is the caller's alone.
    cIKWFont* own = system->FontAcquire(cJNString("DejaVu Sans"), 0, 12, 0, false);
    EXPECT_EQ(system->EnumerateManagedFonts(nullptr, 0), 2u);
    EXPECT_EQ(system->FontRelease(own), 0u);
    EXPECT_EQ(own->Release(), 0u);
    system->FontRelease(c);
    system->FontRelease(d);
    EXPECT_EQ(system->EnumerateManagedFonts(nullptr, 0), 0u);
}

// A size past the largest a font takes is that largest size: shared requests for it, by family or by
// file, get the one font rather than a new face and glyph cache each time.
TEST_F(FontSys, SizesPastTheLargestShareOneFont) {
    const cJNString path = Add("DejaVuSans.ttf", "big.ttf");
    system->AddFont(path);
    cIKWFont* a = system->FontAcquire(cJNString("DejaVu Sans"), 0, 5000, 0, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetSize(), 2048u);
    cIKWFont* b = system->FontAcquire(cJNString("DejaVu Sans"), 0, 5000, 0, true);
    cIKWFont* c = system->FontAcquire(path, 0xFFFFFFFFu, 0, true);
    cIKWFont* d = system->FontAcquire(cJNString("DejaVu Sans"), 0, 2048, 0, true);
    EXPECT_EQ(b, a);
    EXPECT_EQ(c, a);
    EXPECT_EQ(d, a);
    EXPECT_EQ(system->EnumerateManagedFonts(nullptr, 0), 1u);
    for (cIKWFont* f : {a, b, c})
        EXPECT_GT(system->FontRelease(f), 0u);
    EXPECT_EQ(system->FontRelease(d), 0u);
    EXPECT_EQ(system->EnumerateManagedFonts(nullptr, 0), 0u);
}

// A font made elsewhere and handed in joins its file's entry, once for each size.
TEST_F(FontSys, AFontHandedInJoinsItsFilesEntryOncePerSize) {
    const cJNString path = Add("DejaVuSans.ttf", "h.ttf");
    auto make = [&](uint32 size) {
        auto* font = new cKWFont;
        font->AddRef();
        font->SetFilePath(path);
        font->SetSize(size);
        EXPECT_TRUE(font->Init());
        return font;
    };
    cKWFont* twelve = make(12);
    cKWFont* again = make(12);
    cKWFont* fourteen = make(14);
    EXPECT_FALSE(system->AddFont(static_cast<cIKWFont*>(nullptr)));
    EXPECT_TRUE(system->AddFont(static_cast<cIKWFont*>(twelve)));
    EXPECT_FALSE(system->AddFont(static_cast<cIKWFont*>(again))) << "that file at that size is there";
    EXPECT_TRUE(system->AddFont(static_cast<cIKWFont*>(fourteen)));
    EXPECT_EQ(system->EnumerateFontInfo(nullptr, 0), 1u) << "one file";
    EXPECT_EQ(system->EnumerateManagedFonts(nullptr, 0), 2u);
    cIKWFont* shared = system->FontAcquire(path, 14, 0, true);
    EXPECT_EQ(shared, static_cast<cIKWFont*>(fourteen)) << "the font handed in is the one shared";
    system->FontRelease(shared);
    EXPECT_EQ(again->Release(), 0u);
    twelve->Release();
    fourteen->Release();
}

TEST_F(FontSys, UnantialiasedRangesOverrideTheDefaultMode) {
    system->AddFont(Add("DejaVuSans.ttf", "1.ttf"));
    system->SetDefaultFontAntialiasing(3);
    system->SetDefaultUnantialiasedSizeRange(9, 11, nullptr);
    const cJNString family("DejaVu Sans");
    system->SetDefaultUnantialiasedSizeRange(20, 22, &family);
    system->SetDefaultUnantialiasedSizeRange(30, 40, &family); // a range exists: kept
    auto mode = [&](uint32 size) {
        cIKWFont* f = system->FontAcquire(family, 0, size, 0, false);
        const int32 m = f->GetAntialiasing();
        f->Release();
        return m;
    };
    EXPECT_EQ(mode(8), 3);
    EXPECT_EQ(mode(9), 1);
    EXPECT_EQ(mode(11), 1);
    EXPECT_EQ(mode(12), 3);
    EXPECT_EQ(mode(21), 1);
    EXPECT_EQ(mode(35), 3);
    system->SetDefaultUnantialiasedSizeRange(12, 10, &family); // min >= max removes it
    EXPECT_EQ(mode(21), 3);
}

TEST_F(FontSys, DefaultsReachEveryNewFont) {
    system->AddFont(Add("DejaVuSans.ttf", "1.ttf"));
    system->SetDefaultCodePage(16);
    cIKWFont* font = system->FontAcquire(cJNString("DejaVu Sans"), 0, 12, 0, false);
    int32 cp = 0;
    font->GetCodePage(cp);
    EXPECT_EQ(cp, 16);
    EXPECT_NE(font->GetRenderer(), nullptr); // its own buffer renderer
    font->Release();
    cIKWFont* coloured = system->FontAcquire(0, 12, 0, 0xFF123456, false);
    EXPECT_EQ(coloured->GetFontColor(), 0xFF123456u);
    EXPECT_EQ(coloured->GetFontBackgroundColor(), cIKWFont::kNoBackground);
    coloured->Release();
}

TEST_F(FontSys, RemovingByNameReleasesTheFamilysFonts) {
    system->AddFont(Add("DejaVuSans.ttf", "1.ttf"));
    system->AddFont(Add("DejaVuSerif.ttf", "2.ttf"));
    cIKWFont* shared = system->FontAcquire(cJNString("DejaVu Serif"), 0, 12, 0, true);
    shared->AddRef();
    EXPECT_FALSE(system->RemoveFontByName(cJNString("dejavu serif"))) << "it answers false, also when it removed";
    EXPECT_EQ(system->EnumerateFontInfo(nullptr, 0), 1u);
    EXPECT_FALSE(system->IsFontAvailable(cJNString("DejaVu Serif"), 0, 0));
    EXPECT_EQ(Family(shared).str(), "DejaVu Serif"); // a user's font lives on
    shared->Release();
    EXPECT_EQ(shared->Release(), 0u);
    EXPECT_FALSE(system->RemoveFontByName(cJNString("nothing")));
    EXPECT_FALSE(system->RemoveFontByFile(Path("1.ttf")));
}

TEST_F(FontSys, TheServiceAnswersItsFaces) {
    void* out = nullptr;
    ASSERT_TRUE(system->QueryInterface(kIKWFontSysIID, &out));
    static_cast<cIKWFontSys*>(out)->Release();
    ASSERT_TRUE(system->QueryInterface(kIKWSystemServiceIID, &out));
    auto* service = static_cast<cIKWSystemService*>(out);
    EXPECT_EQ(service->GetServiceID(), kKWFontSysServiceID);
    EXPECT_EQ(service->GetServicePriority(), 900000);
    EXPECT_TRUE(service->IsServiceRunning());
    EXPECT_FALSE(service->OnIdle(0));
    service->Release();
}

} // namespace

namespace {

// Fonts asked for in their hundreds, of many sizes and styles at once, some of them also held by a
// "window" (a reference of its own): given back in an order unlike the order they came, every shared
// font is one object per size and style while held and leaves the table with its last user, and a
// font whose acquirer gave it back, or whose family was removed, still measures and draws for the
// window that holds it.
TEST_F(FontSys, HundredsOfFontsHeldByWindowsOutliveTheirAcquirers) {
    system->AddFont(Add("DejaVuSans.ttf", "sans.ttf"));
    system->AddFont(Add("DejaVuSans-Bold.ttf", "bold.ttf"));
    ScreenType screen(cKWBufferColorType::kColorTypeARGB8888);
    const int32 styles[] = {0, 1, 2, cIKWFont::kStyleUnderline, cIKWFont::kStyleStrikeout | 1, 0x10, 0x3c};
    struct Held {
        cIKWFont* font;
        uint32 size;
        int32 style;
    };
    std::vector<Held> acquired;
    for (int round = 0; round < 3; ++round)
        for (uint32 size = 1; size <= 40; size += 3)
            for (int32 style : styles) {
                cIKWFont* f = system->FontAcquire(cJNString("DejaVu Sans"), 0, size, style, true);
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(f->GetSize(), size);
                EXPECT_EQ(f->GetStyle() & 0x3c, style & 0x3c); // bold and italic are the face's
                acquired.push_back({f, size, style});
            }
    const uint32 distinct = uint32(acquired.size() / 3);
    EXPECT_EQ(system->EnumerateManagedFonts(nullptr, 0), distinct);
    for (size_t i = 0; i < distinct; ++i) // the same size and style is the same object each round
        EXPECT_EQ(acquired[i].font, acquired[i + distinct].font);

    // Every fifth font is also held by a window.
    std::vector<cIKWFont*> windows;
    for (size_t i = 0; i < distinct; i += 5) {
        acquired[i].font->AddRef();
        windows.push_back(acquired[i].font);
    }
    // Given back from the middle outwards.
    std::vector<size_t> order;
    for (size_t k = 0; k < acquired.size(); ++k)
        order.push_back((k * 11 + acquired.size() / 2) % acquired.size());
    std::vector<size_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "each font once";
    for (size_t k : order)
        system->FontRelease(acquired[k].font);
    // Only the windows' fonts are left, each held by the table and its window.
    EXPECT_EQ(system->EnumerateManagedFonts(nullptr, 0), uint32(windows.size()));

    auto drawWith = [&](cIKWFont* font) {
        const char16_t text[] = u"Veldrane";
        font->SetCodePage(16);
        EXPECT_GE(font->GetStringWidth(text, 8), 0);
        auto buffer = MakeBuffer(9, 64, 48, 0xFF000000);
        const cJNRect clip(0, 0, 64, 48);
        EXPECT_TRUE(font->DrawTextParagraph(buffer, cJNRect(0, 0, 64, 48), text, 8, 0, 0xFFFFFFFF, 0, &clip,
                                            nullptr));
    };
    for (cIKWFont* f : windows)
        drawWith(f);
    // The family goes from the table: the windows' fonts live on for them alone.
    system->RemoveFontByName(cJNString("DejaVu Sans"));
    EXPECT_EQ(system->EnumerateManagedFonts(nullptr, 0), 0u);
    for (cIKWFont* f : windows) {
        drawWith(f);
        EXPECT_EQ(system->FontRelease(f), 0u) << "not the table's any more";
        EXPECT_EQ(f->Release(), 0u);
    }
    // And the family can be asked for again.
    system->AddFont(Path("sans.ttf"));
    cIKWFont* again = system->FontAcquire(cJNString("DejaVu Sans"), 0, 12, 0, true);
    ASSERT_NE(again, nullptr);
    drawWith(again);
    EXPECT_EQ(system->FontRelease(again), 0u);
}

} // namespace
