#include <gtest/gtest.h>

#include <string>

#include "ui/fonts/font_fixture.h"
#include "ui/fonts/font_style_spec.h"
#include "ui/fonts/kw_font_sys.h"

namespace {

using namespace fonttest;

TEST(FontStyleSpec, LinesReadTheirFourFieldsAndAttributes) {
    struct Case {
        const char* line;
        const char* face;
        uint32 size;
        uint32 id;
        int32 style;
        bool colour;
        uint8 red, green, blue;
    } cases[] = {
        {"Arial, 12, \"bold|color=255,255,0\", 0x1000", "Arial", 12, 0x1000, 1, true, 255, 255, 0},
        // Without quotes the colour's commas split the fields: red text, the id read from "255".
        {"Arial, 12, bold|color=255,255,0, 0x1000", "Arial", 12, 0x255, 1, true, 255, 0, 0},
        {"\"DejaVu Sans, Arial\", 0x10, italic|under|strike|shadow, 2a", "DejaVu Sans, Arial", 16, 0x2a, 0x1E,
         false, 0, 0, 0},
        {"Face, 9, \"color=300,,7\", 1", "Face", 9, 1, 0, true, 44, 0, 7},
        {"Face, 9, BOLD|Underline|strikethrough|unknown|=bold, 1", "Face", 9, 1, 0xD, false, 0, 0, 0},
        {"Face", "Face", 0, 0, 0, false, 0, 0, 0},
        {"", "", 0, 0, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const tFontStyleSpec spec = ParseFontStyleSpecification(cJNString(c.line));
        EXPECT_EQ(spec.face.str(), c.face) << c.line;
        EXPECT_EQ(spec.size, c.size) << c.line;
        EXPECT_EQ(spec.id, c.id) << c.line;
        EXPECT_EQ(spec.style, c.style) << c.line;
        EXPECT_EQ(spec.colourGiven, c.colour) << c.line;
        EXPECT_EQ(spec.colour[0], c.red) << c.line;
        EXPECT_EQ(spec.colour[1], c.green) << c.line;
        EXPECT_EQ(spec.colour[2], c.blue) << c.line;
    }
}

TEST(FontStyleSpec, TuningWordsAndTheirDefaults) {
    const tFontStyleSpec none = ParseFontStyleSpecification(cJNString("F, 10, , 1"));
    EXPECT_EQ(none.antialiasing, 0);
    EXPECT_EQ(none.gamma, 0.0f);
    EXPECT_EQ(none.xScale, 1.0f);
    EXPECT_EQ(none.xAdvanceScale, 1.0f);
    const tFontStyleSpec spec = ParseFontStyleSpecification(cJNString(
        "F, 10, \"aa=None|gamma=1.5|sharpness=-0.25|xscale=2|yscale=0.5|xadvancescale=1.1|charspacing=-2x|"
        "linespacing=+3|gamma=|bgcolor=1,2,3\", 1"));
    EXPECT_EQ(spec.antialiasing, cIKWFont::kAntialiasNone); // word and value are lower-cased
    EXPECT_EQ(spec.gamma, 1.5f);                            // an empty value is not read
    EXPECT_EQ(spec.sharpness, -0.25f);
    EXPECT_EQ(spec.xScale, 2.0f);
    EXPECT_EQ(spec.yScale, 0.5f);
    EXPECT_EQ(spec.xAdvanceScale, 1.1f);
    EXPECT_EQ(spec.charSpacing, -2);
    EXPECT_EQ(spec.lineSpacing, 3);
    EXPECT_TRUE(spec.backgroundGiven);
    EXPECT_EQ(spec.background[2], 3);
    EXPECT_EQ(ParseFontStyleSpecification(cJNString("F, 1, aa=color, 1")).antialiasing, 2);
    EXPECT_EQ(ParseFontStyleSpecification(cJNString("F, 1, aa=Background, 1")).antialiasing, 3);
    EXPECT_EQ(ParseFontStyleSpecification(cJNString("F, 1, aa=bg|aa=blurry, 1")).antialiasing, 3);
    // Fourteen attributes: the last two are ignored.
    const tFontStyleSpec many =
        ParseFontStyleSpecification(cJNString("F, 1, \"a|b|c|d|e|f|g|h|i|j|k|l|bold|italic\", 1"));
    EXPECT_EQ(many.style, 0);
}

// A spacing past the 32 bits of the setting is refused, the value before it kept: cut to its low
// bits, 4294967298 pixels would be 2, and a number past 64 bits wrapped twice.
TEST(FontStyleSpec, SpacingsPastTheirRangeAreRefused) {
    const struct {
        const char* attributes;
        int32 charSpacing, lineSpacing;
    } cases[] = {
        {"charspacing=2147483647|linespacing=-2147483648", INT32_MAX, INT32_MIN},
        {"charspacing=4294967298|linespacing=-4294967295", 0, 0},
        {"charspacing=2147483648|linespacing=-2147483649", 0, 0},
        {"charspacing=5|charspacing=18446744073709551617", 5, 0},
        {"linespacing=-3|linespacing=99999999999999999999999999", 0, -3},
        {"charspacing=  +7px|linespacing=-0", 7, 0},
        {"charspacing=x|linespacing=+-1", 0, 0},
    };
    for (const auto& c : cases) {
        const std::string line = std::string("F, 10, \"") + c.attributes + "\", 1";
        const tFontStyleSpec spec = ParseFontStyleSpecification(cJNString(line.c_str()));
        EXPECT_EQ(spec.charSpacing, c.charSpacing) << c.attributes;
        EXPECT_EQ(spec.lineSpacing, c.lineSpacing) << c.attributes;
    }
}

TEST(FontStyleSpec, ApplyingSetsTheFontUpInOrder) {
    ScreenType screen(cKWBufferColorType::kColorTypeARGB8888);
    auto font = MakeFont(Sans(), 12, 1);
    ApplyFontStyle(
        font, ParseFontStyleSpecification(cJNString(
                  "F, 12, \"aa=bg|color=255,255,0|gamma=2|xscale=1.5|charspacing=1|xadvancescale=2\", 1")));
    EXPECT_EQ(font->GetAntialiasing(), 3);
    EXPECT_EQ(font->GetFontColor(), 0xFFFFFF00u);
    EXPECT_EQ(font->GetFontBackgroundColor(), 0u); // the colour not given is 0
    EXPECT_EQ(font->GetAntialiasingGammaCorrection(), 2.0f);
    float x = 0, y = 0;
    font->GetScaling(x, y);
    EXPECT_EQ(x, 1.5f);
    int32 c = 0, l = 0;
    font->GetSpacingAdjustment(c, l);
    EXPECT_EQ(c, 1);
    font->GetAdvanceScaling(x, y);
    EXPECT_EQ(x, 2.0f);
    // Gamma 0 cannot be set from a line: it means "not given".
    ApplyFontStyle(font, ParseFontStyleSpecification(cJNString("F, 12, gamma=0, 1")));
    EXPECT_EQ(font->GetAntialiasingGammaCorrection(), 2.0f);
    EXPECT_EQ(font->GetFontColor(), 0xFF000000u); // no colour: black, no background
    EXPECT_EQ(font->GetFontBackgroundColor(), cIKWFont::kNoBackground);
}

class FontStyleService : public fwtest::FrameworkTest {};

TEST_F(FontStyleService, ALineBecomesASharedFontOfTheFontSystem) {
    uint32 id = 7;
    EXPECT_EQ(CreateFontStyleFromSpecification(cJNString("DejaVu Sans, 12, bold, 0x1000"), id), nullptr);
    EXPECT_EQ(id, 7u); // no font system: nothing is read
    auto* fonts = new cKWFontSys;
    fw->AddSystemService(fonts);
    fonts->Init();
    EXPECT_EQ(CreateFontStyleFromSpecification(cJNString("DejaVu Sans, 12, bold, 0x1000"), id), nullptr);
    EXPECT_EQ(id, 0x1000u); // an empty font system has no font
    fonts->AddFont(cJNString(Sans().c_str()));
    fonts->AddFont(cJNString(DejaVu("DejaVuSans-Bold.ttf").c_str()));
    cIKWFont* font = CreateFontStyleFromSpecification(cJNString("Arial, 14, \"bold|under\", 0x2000"), id);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(id, 0x2000u);
    EXPECT_EQ(font->GetSize(), 14u);
    EXPECT_EQ(font->GetStyle(), cIKWFont::kStyleBold | cIKWFont::kStyleUnderline);
    EXPECT_EQ(
        fonts->FontAcquire(cJNString("Arial"), 0, 14, cIKWFont::kStyleBold | cIKWFont::kStyleUnderline, true),
        font);
    EXPECT_EQ(fonts->FontRelease(font), 2u);
    EXPECT_EQ(fonts->FontRelease(font), 0u);
    EXPECT_EQ(CreateFontStyleFromSpecification(cJNString("Arial, 0, bold, 1"), id), nullptr); // size 0
    fonts->Shutdown();
}

} // namespace
