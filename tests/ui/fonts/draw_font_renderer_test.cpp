#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_draw_context_render_to_buffer.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "ui/fonts/font_fixture.h"
#include "ui/fonts/kw_draw_font_renderer.h"

namespace {

using namespace fonttest;
using Glyph = cIKWFontRenderer::sGlyphInfo;

// The software engine as an engine that draws through the 3D driver sees it: it draws, but gives
// no pixel access, so the draw font renderer draws from its glyph page.
class NoPixelsEngine : public cIKWDrawContextEngine, public cJNRefCount {
public:
    NoPixelsEngine() : inner(new cKWDrawContextRenderToBuffer) {}
    bool QueryInterface(uint32 iid, void** out) override { return inner->QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool Init(cIKWUnknown* target) override { return inner->Init(target); }
    void Shutdown() override { inner->Shutdown(); }
    void GetCanvasArea(cJNRect& area) override { inner->GetCanvasArea(area); }
    void SetClipRect(const cJNRect& clip) override { inner->SetClipRect(clip); }
    void SetColorTable(int32 first, int32 count, const uint32* colors) override {
        inner->SetColorTable(first, count, colors);
    }
    void SetAlphaBlend(int32 alpha) override { inner->SetAlphaBlend(alpha); }
    void SetBltModulate(bool modulate) override { inner->SetBltModulate(modulate); }
    void SetAntialiasing(bool antialias) override { inner->SetAntialiasing(antialias); }
    void SetLineThickness(float t) override { inner->SetLineThickness(t); }
    void SetGradientTransform(const float m[3][4], float x, float y) override {
        inner->SetGradientTransform(m, x, y);
    }
    bool SetBltSource(cIKWUnknown* source, float x, float y, float sx, float sy, cJNRect& placed) override {
        return inner->SetBltSource(source, x, y, sx, sy, placed);
    }
    void ClearBltTiling() override { inner->ClearBltTiling(); }
    void SetBltTiling(const cJNRect& tile) override { inner->SetBltTiling(tile); }
    void Flush() override { inner->Flush(); }
    void Suspend() override { inner->Suspend(); }
    void Resume() override { inner->Resume(); }
    bool LockTarget(cKWBufferSurfaceDesc&, bool) override { return false; }
    void UnlockTarget() override {}
    int32 Draw(cIKWDrawContext::eDrawingOp op, const float* points, int32 count) override {
        return inner->Draw(op, points, count);
    }
    void DrawPreclippedSpanList(const uint32* spans, int32 count) override {
        inner->DrawPreclippedSpanList(spans, count);
    }

    cJNAutoRefCount<cKWDrawContextRenderToBuffer> inner;
};

class NoPixelsFactory : public cIKWDrawContextEngineFactory, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool CreateEngine(cIKWUnknown*, cIKWDrawContextEngine** engine) override {
        if (!on)
            return false;
        *engine = new NoPixelsEngine;
        (*engine)->AddRef();
        return true;
    }
    bool on = true;
};

} // namespace

namespace fonttest {

// A framework with a draw system, a 32-bit target seen through a draw context as a buffer, and
// the choice of the software engine or one without pixel access.
class DrawTarget : public fwtest::FrameworkTest {
protected:
    DrawTarget() : screen(cKWBufferColorType::kColorTypeARGB8888) {
        system = new cKWDrawSystem;
        fw->AddSystemService(system);
        system->Init();
        system->AddEngine(factory);
    }
    ~DrawTarget() override {
        target = nullptr;
        context = nullptr;
        system->Shutdown();
    }
    void Make(bool pixels, uint32 w, uint32 h, uint32 fill) {
        factory->on = !pixels;
        buffer = MakeBuffer(9, w, h, fill);
        context = new cKWDrawContext;
        target = new cKWDrawContextAsBuffer;
        target->Init(context, buffer);
    }
    cIKWBuffer* Surface() { return target->AsIKWBuffer(); }

    ScreenType screen;
    cKWDrawSystem* system;
    cJNAutoRefCount<NoPixelsFactory> factory{new NoPixelsFactory};
    cJNAutoRefCount<cKWBuffer> buffer;
    cJNAutoRefCount<cKWDrawContext> context;
    cJNAutoRefCount<cKWDrawContextAsBuffer> target;
};

} // namespace fonttest

namespace {

using fonttest::DrawTarget;

uint8 gSolid[64 * 64];

Glyph Box(uint32 code, int32 x, int32 y, uint32 w, uint32 h) {
    std::fill_n(gSolid, sizeof gSolid, 255);
    Glyph g;
    g.dest = cJNRect(x, y, x + int32(w), y + int32(h));
    g.source = gSolid;
    g.stride = 64;
    g.width = w;
    g.height = h;
    g.code = code;
    return g;
}

class DrawFontRenderer : public DrawTarget {
protected:
    bool Draw(const std::vector<Glyph>& glyphs, cIKWFont* font = nullptr) {
        const uint32 white = 0xFFFFFFFF;
        if (!renderer->DrawBegin(font ? font : Font(), Surface(), cIKWFontRenderer::kRenderAlpha))
            return false;
        renderer->DrawChars(font ? font : Font(), Surface(), glyphs.data(), uint32(glyphs.size()),
                            cIKWFontRenderer::kRenderAlpha, &white, nullptr);
        return renderer->DrawEnd(font ? font : Font(), Surface(), cIKWFontRenderer::kRenderAlpha);
    }
    cIKWFont* Font() { return reinterpret_cast<cIKWFont*>(&fontA); }
    cIKWFont* Other() { return reinterpret_cast<cIKWFont*>(&fontB); }
    cJNPoint At(uint32 code, cIKWFont* font = nullptr) {
        cKWDrawFontRenderer::cCachedGlyphImgInfo where;
        if (!renderer->FindCachedGlyph(font ? font : Font(), code, cIKWFontRenderer::kRenderAlpha, where))
            return cJNPoint(-1, -1);
        return cJNPoint(int32(where.x), int32(where.y));
    }

    int fontA = 0, fontB = 0; // identities only: the renderer never calls the font
    cJNAutoRefCount<cKWDrawFontRenderer> renderer{new cKWDrawFontRenderer};
};

TEST_F(DrawFontRenderer, GlyphsAreShelfPackedIntoThePage) {
    Make(false, 64, 64, 0xFF000000);
    std::vector<Glyph> glyphs;
    for (uint32 i = 0; i < 26; ++i)
        glyphs.push_back(Box(100 + i, 0, 0, 10, 20));
    ASSERT_TRUE(Draw(glyphs));
    ASSERT_NE(renderer->GetPage(), nullptr);
    EXPECT_EQ(renderer->GetPage()->Width(), 256u);
    EXPECT_EQ(renderer->GetPage()->GetColorType().type, cKWBufferColorType::kColorTypeARGB4444);
    for (uint32 i = 0; i < 25; ++i)
        EXPECT_EQ(At(100 + i), cJNPoint(int32(10 * i), 0));
    EXPECT_EQ(At(125), cJNPoint(0, 20));
    // Drawing the same glyphs again places nothing new.
    const uint32 x = renderer->CursorX(), y = renderer->CursorY();
    ASSERT_TRUE(Draw(glyphs));
    EXPECT_EQ(renderer->CursorX(), x);
    EXPECT_EQ(renderer->CursorY(), y);
    EXPECT_EQ(renderer->CachedGlyphCount(Font()), 26u);
}

TEST_F(DrawFontRenderer, AFullPageIsEmptiedOnlyWhenNothingElseCanBeDrawn) {
    Make(false, 64, 64, 0xFF000000);
    renderer->SetGlyphCacheDimensionsHint(30, 40);
    std::vector<Glyph> six;
    for (uint32 i = 0; i < 6; ++i)
        six.push_back(Box(100 + i, 0, 0, 10, 20));
    ASSERT_TRUE(Draw(six));
    EXPECT_EQ(At(105), cJNPoint(20, 20));
    // One glyph too many: cached glyphs first, then the page is emptied for the new one.
    std::vector<Glyph> seven = six;
    seven.push_back(Box(200, 0, 0, 10, 20));
    ASSERT_TRUE(Draw(seven));
    EXPECT_NE(At(200), cJNPoint(-1, -1));
    // A glyph larger than the page is not drawn, and drawing ends.
    ASSERT_TRUE(Draw({Box(300, 0, 0, 40, 10)}));
    EXPECT_EQ(At(300), cJNPoint(-1, -1));
    // Alone after a flush, a new glyph goes to the corner.
    renderer->SetGlyphCacheDimensionsHint(30, 40);
    ASSERT_TRUE(Draw({Box(201, 0, 0, 10, 20)}));
    EXPECT_EQ(At(201), cJNPoint(0, 0));
}

// A line of more glyphs than one batch holds: every glyph is drawn at its place, the first ones
// and the ones after a batch alike.
TEST_F(DrawFontRenderer, LinesLongerThanABatchDrawEveryGlyph) {
    Make(false, 64, 64, 0xFF000000);
    constexpr uint32 kCount = cKWDrawFontRenderer::kBatchSize + 36;
    std::vector<Glyph> glyphs;
    for (uint32 i = 0; i < kCount; ++i)
        glyphs.push_back(Box(i % 2 == 0 ? 100 + i : 100 + i - 1, int32(i % 20) * 3, int32(i / 20) * 3, 2, 2));
    ASSERT_TRUE(Draw(glyphs));
    for (uint32 i = 0; i < kCount; ++i) {
        const int32 x = int32(i % 20) * 3, y = int32(i / 20) * 3;
        uint8 r = 0, g = 0, b = 0;
        buffer->ConvertNativeValueToRGB(buffer->GetPixel(x + 1, y + 1), r, g, b);
        EXPECT_GE(r, 0xF0) << i; // white, as the modulated blend rounds it
        EXPECT_EQ(buffer->GetPixel(x + 2, y + 2), 0xFF000000u) << i;
    }
    EXPECT_EQ(renderer->CachedGlyphCount(Font()), kCount / 2) << "each code placed once";
}

TEST_F(DrawFontRenderer, ShutdownForgetsOneFontAndAFlushForgetsAll) {
    Make(false, 64, 64, 0xFF000000);
    ASSERT_TRUE(Draw({Box(100, 0, 0, 10, 20)}, Font()));
    ASSERT_TRUE(Draw({Box(100, 0, 0, 10, 20)}, Other()));
    EXPECT_EQ(At(100, Other()), cJNPoint(10, 0)); // the same code of another font is another glyph
    renderer->Shutdown(Font());
    EXPECT_EQ(renderer->CachedGlyphCount(Font()), 0u);
    EXPECT_EQ(renderer->CachedGlyphCount(Other()), 1u);
    renderer->SetGlyphCacheDimensionsHint(256, 256);
    EXPECT_EQ(renderer->CachedGlyphCount(Other()), 0u);
}

TEST_F(DrawFontRenderer, CoverageBecomesAlphaOnWhite) {
    Make(false, 64, 64, 0xFF000000);
    renderer->SetGlyphCacheDimensionsHint(256, 256);
    EXPECT_EQ(renderer->CoverageTable()[0x7F], 0x7FFFu);
    EXPECT_EQ(renderer->CoverageTable()[0xFF], 0xFFFFu);
    EXPECT_EQ(renderer->CoverageTable()[0x0F], 0x0FFFu);
    static uint8 ramp[4] = {0x00, 0x7F, 0x80, 0xFF};
    Glyph g = Box(100, 0, 0, 4, 1);
    g.source = ramp;
    ASSERT_TRUE(Draw({g}));
    cIKWBuffer* page = renderer->GetPage();
    EXPECT_EQ(page->GetPixel(0, 0), 0x0FFFu);
    EXPECT_EQ(page->GetPixel(1, 0), 0x7FFFu);
    EXPECT_EQ(page->GetPixel(2, 0), 0x8FFFu);
    EXPECT_EQ(page->GetPixel(3, 0), 0xFFFFu);
    // Drawn from the page onto black: white scaled by the page's 4-bit alpha, as the software
    // renderer's modulated blend rounds it.
    EXPECT_EQ(buffer->GetPixel(0, 0), 0xFF000000u);
    const uint8 expected[4] = {0x00, 0x77, 0x88, 0xFF};
    for (int32 x = 0; x < 4; ++x) {
        uint8 r = 0, gr = 0, b = 0;
        buffer->ConvertNativeValueToRGB(buffer->GetPixel(x, 0), r, gr, b);
        EXPECT_NEAR(r, expected[x], 4) << x;
        EXPECT_EQ(r, gr);
        EXPECT_EQ(r, b);
    }
}

TEST_F(DrawFontRenderer, SoftwareTargetsGoToTheBufferRendererMovedByTheOrigin) {
    Make(true, 64, 64, 0xFF000000);
    ASSERT_NE(target->GetContext(), nullptr);
    target->GetContext()->OffsetAbsolute(cJNPoint(5, 3));
    std::vector<Glyph> glyphs = {Box('A', 0, 0, 2, 2)};
    const std::vector<Glyph> before = glyphs;
    ASSERT_TRUE(Draw(glyphs));
    EXPECT_EQ(renderer->GetPage(), nullptr); // no page was needed
    // Full coverage keeps 1/256 of the target: (255 x 255 + 0 x 1 + 128) / 256 = 254.
    EXPECT_EQ(buffer->GetPixel(5, 3), 0xFFFEFEFEu);
    EXPECT_EQ(buffer->GetPixel(6, 4), 0xFFFEFEFEu);
    EXPECT_EQ(buffer->GetPixel(7, 3), 0xFF000000u);
    EXPECT_EQ(buffer->GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(glyphs[0].dest, before[0].dest); // the caller's list is left as it was
    EXPECT_FALSE(buffer->IsLocked() && !context->IsTargetAttached());
}

// Text keeps inside the context's clip as every other drawing does: a window redrawn through a
// partial plot must not blend its glyphs again over pixels outside the damaged box.
TEST_F(DrawFontRenderer, SoftwareTargetsKeepToTheContextsClip) {
    Make(true, 64, 64, 0xFF000000);
    ASSERT_NE(target->GetContext(), nullptr);
    target->GetContext()->OffsetAbsolute(cJNPoint(5, 3));
    target->GetContext()->Clip(cJNRect(1, 0, 10, 10)); // from x 6 in the target's pixels
    std::vector<Glyph> glyphs = {Box('A', 0, 0, 3, 2)};
    ASSERT_TRUE(Draw(glyphs));
    EXPECT_EQ(buffer->GetPixel(5, 3), 0xFF000000u); // clipped away
    EXPECT_EQ(buffer->GetPixel(6, 3), 0xFFFEFEFEu);
    EXPECT_EQ(buffer->GetPixel(7, 4), 0xFFFEFEFEu);

    Make(true, 64, 64, 0xFF000000);
    target->GetContext()->Clip(cJNRect(40, 40, 50, 50)); // the glyph lies wholly outside
    glyphs = {Box('A', 0, 0, 3, 2)};
    ASSERT_TRUE(Draw(glyphs));
    EXPECT_EQ(buffer->GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(buffer->GetPixel(1, 1), 0xFF000000u);
}

// No glyphs, one glyph, and a glyph reaching past every edge of a small target, through the glyph
// page and through the software engine alike: the target is covered exactly where the glyphs lie.
TEST_F(DrawFontRenderer, EmptyLinesAndGlyphsWiderThanTheTargetStayOnTheTarget) {
    for (const bool pixels : {false, true}) {
        SCOPED_TRACE(pixels ? "software engine" : "glyph page");
        Make(pixels, 8, 6, 0xFF000000);
        ASSERT_TRUE(Draw({}));
        for (int32 y = 0; y < 6; ++y)
            for (int32 x = 0; x < 8; ++x)
                ASSERT_EQ(buffer->GetPixel(x, y), 0xFF000000u) << x << "," << y;
        ASSERT_TRUE(Draw({Box('i', 2, 1, 1, 3)}));
        uint8 r = 0, g = 0, b = 0;
        buffer->ConvertNativeValueToRGB(buffer->GetPixel(2, 3), r, g, b);
        EXPECT_GE(r, 0xF0);
        EXPECT_EQ(buffer->GetPixel(3, 3), 0xFF000000u);
        EXPECT_EQ(buffer->GetPixel(2, 4), 0xFF000000u);
        ASSERT_TRUE(Draw({Box('W', -10, -5, 40, 20), Box('W', 5, 4, 40, 20)}));
        for (int32 y = 0; y < 6; ++y)
            for (int32 x = 0; x < 8; ++x) {
                buffer->ConvertNativeValueToRGB(buffer->GetPixel(x, y), r, g, b);
                ASSERT_GE(r, 0xF0) << x << "," << y;
            }
    }
}

} // namespace

namespace {

const char kSpecimen[] = "Veldrane grows along the ferry road: rails, parks & bridge tolls (\xC2\xA7"
                         "12) for Zo\xC3\xAB.";

// A paragraph in two faces and three sizes, black and blue, left-aligned and centred (one of them
// underlined), drawn through one draw font renderer.
void DrawSpecimen(cIKWBuffer* surface) {
    cJNAutoRefCount<cKWDrawFontRenderer> renderer(new cKWDrawFontRenderer);
    const std::string faces[2] = {fonttest::Sans(), fonttest::Serif()};
    const uint32 sizes[3] = {11, 14, 20};
    const int32 tops[4] = {4, 64, 144, 300};
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row) {
            auto font = fonttest::MakeFont(faces[column], sizes[row], cIKWFont::kAntialiasBlend,
                                           row == 1 && column == 1 ? cIKWFont::kStyleUnderline : 0);
            font->SetRenderer(renderer);
            font->SetFontColor(row == 2 ? 0xFF1F4E8C : 0xFF000000, cIKWFont::kNoBackground);
            const cJNRect box(6 + 180 * column, tops[row], 174 + 180 * column, tops[row + 1] - 4);
            ASSERT_TRUE(font->DrawTextParagraph(surface, box, kSpecimen, uint32(sizeof kSpecimen - 1),
                                                row == 1 ? cIKWFont::kAlignCentre : cIKWFont::kAlignLeft,
                                                cIKWFont::kFontColor, cIKWFont::kNoBackground, nullptr,
                                                nullptr));
            font->SetRenderer(nullptr);
        }
}

using FontPicture = DrawTarget;

TEST_F(FontPicture, AParagraphInTwoFacesAndThreeSizesThroughTheSoftwareEngine) {
    Make(true, 360, 300, 0xFFFFFFFF);
    DrawSpecimen(Surface());
    EXPECT_EQ(fonttest::CompareWithExpected(fonttest::PictureOf(buffer), "paragraph_software_engine.png"),
              "");
}

TEST_F(FontPicture, AParagraphInTwoFacesAndThreeSizesFromTheGlyphPage) {
    Make(false, 360, 300, 0xFFFFFFFF);
    DrawSpecimen(Surface());
    EXPECT_EQ(fonttest::CompareWithExpected(fonttest::PictureOf(buffer), "paragraph_glyph_page.png"), "");
}

} // namespace

namespace {

// Coverage of whole pixels only (the page keeps four bits of it), in a pattern that shows a glyph
// drawn from the wrong place.
uint8 gPattern[64 * 64];

Glyph Patterned(uint32 code, int32 x, int32 y, uint32 w, uint32 h) {
    Glyph g;
    g.dest = cJNRect(x, y, x + int32(w), y + int32(h));
    g.source = gPattern + code % 7 + 64 * (code % 5);
    g.stride = 64;
    g.width = w;
    g.height = h;
    g.code = code;
    return g;
}

// A block of glyphs over every edge of the target, drawn from the glyph page and through the
// software engine, with the context moved and clipped and a clip given to the text (one at the
// ends of the 32-bit range, meaning everything): both give the same picture.
TEST_F(DrawFontRenderer, TextClippedAtEveryEdgeIsTheSameFromThePageAndThroughTheSoftwareEngine) {
    for (int i = 0; i < 64 * 64; ++i)
        gPattern[i] = ((i * 7919) >> 3) % 3 == 0 ? 255 : 0;
    struct Case {
        cJNPoint origin;
        std::optional<cJNRect> contextClip, textClip;
    };
    const cJNRect everything(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    const Case cases[] = {
        {{0, 0}, {}, {}},
        {{0, 0}, {}, cJNRect(3, 2, 20, 15)},
        {{5, 3}, {}, cJNRect(-4, -2, 10, 9)},
        {{-6, -4}, {}, cJNRect(8, 6, 30, 30)},
        {{5, 3}, cJNRect(1, 0, 10, 10), {}},
        {{-3, 7}, cJNRect(2, -3, 19, 12), cJNRect(4, 1, 15, 40)},
        {{0, 0}, {}, cJNRect(30, 20, 10, 5)},
        {{4, 4}, {}, everything},
        {{-4, -4}, {}, everything},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& k = cases[n];
        std::vector<uint32> got[2];
        for (const bool pixels : {false, true}) {
            Make(pixels, 24, 18, 0xFF000000);
            renderer = new cKWDrawFontRenderer;
            cIKWDrawContext* c = target->GetContext();
            ASSERT_NE(c, nullptr);
            c->OffsetAbsolute(k.origin);
            if (k.contextClip)
                c->Clip(*k.contextClip);
            std::vector<Glyph> glyphs;
            uint32 code = 40;
            for (int32 y = -6; y < 22; y += 7)
                for (int32 x = -5; x < 28; x += 6, ++code)
                    glyphs.push_back(Patterned(code, x, y, 6 + code % 3, 7 + code % 2));
            const uint32 white = 0xFFFFFFFF;
            ASSERT_TRUE(renderer->DrawBegin(Font(), Surface(), cIKWFontRenderer::kRenderAlpha));
            renderer->DrawChars(Font(), Surface(), glyphs.data(), uint32(glyphs.size()),
                                cIKWFontRenderer::kRenderAlpha, &white, k.textClip ? &*k.textClip : nullptr);
            ASSERT_TRUE(renderer->DrawEnd(Font(), Surface(), cIKWFontRenderer::kRenderAlpha));
            for (int32 y = 0; y < 18; ++y)
                for (int32 x = 0; x < 24; ++x)
                    got[pixels].push_back(buffer->GetPixel(x, y));
        }
        size_t lit = 0;
        for (size_t i = 0; i < got[0].size(); ++i) {
            // Full coverage keeps 1/256 of the target through the software engine.
            ASSERT_LE(std::abs(int(got[0][i] & 0xFF) - int(got[1][i] & 0xFF)), 2)
                << "case " << n << " at " << i % 24 << "," << i / 24 << ": page " << std::hex << got[0][i]
                << ", software " << got[1][i];
            lit += (got[0][i] & 0xFF) != 0;
        }
        if (n != 6) // the text clip of case 6 is inverted: nothing is drawn
            EXPECT_GT(lit, 0u) << "case " << n;
        else
            EXPECT_EQ(lit, 0u);
    }
}

} // namespace
